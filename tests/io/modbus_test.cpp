// The Modbus servers against libmodbus's own client: over loopback TCP on a
// port the system picks, and over a pseudo-terminal for RTU (the client
// holds the master side; a pseudo-terminal ignores speed and parity). Raw
// sockets and raw bytes play the clients that misbehave. A thread of the
// test serves, as link/'s serving thread does.
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "banco.h"
#include "io/error.h"
#include "io/modbus_mapa.h"
#include "io/modbus_servidor.h"
#include "io/modbus_tramas.h"
#include "io/tramas_observadas.h"
#include "tests/apoyo/cliente_modbus.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Cliente = prueba::ClienteModbus;
using prueba::Pty;

// Polls `condicion` until it holds or `limite` passes.
bool Esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite = 3s) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!condicion()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Up to `n` bytes from `fd`, whatever came within `ms`.
Bytes Leer(int fd, std::size_t n, int ms) {
  Bytes leidos;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (leidos.size() < n) {
    const auto resta =
        std::chrono::ceil<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (resta.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(resta.count())) <= 0) break;
    std::uint8_t trozo[512];
    const ssize_t r = ::read(fd, trozo, std::min(sizeof trozo, n - leidos.size()));
    if (r <= 0) break;
    leidos.insert(leidos.end(), trozo, trozo + r);
  }
  return leidos;
}

// Calls Atender in a loop on a thread of its own until destroyed, or until
// it raises: Error() then has the message.
class Sirviente {
 public:
  explicit Sirviente(io::ServidorModbus& servidor)
      : hilo_([this, &servidor] {
          while (!parar_) {
            try {
              servidor.Atender(5ms);
            } catch (const io::ErrorMaqueta& e) {
              std::lock_guard cerrojo(mutex_);
              error_ = e.what();
              return;
            }
          }
        }) {}
  ~Sirviente() {
    parar_ = true;
    hilo_.join();
  }
  std::optional<std::string> Error() const {
    std::lock_guard cerrojo(mutex_);
    return error_;
  }

 private:
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
  std::thread hilo_;
};

void Escribir(int fd, const Bytes& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A raw TCP connection, for the clients libmodbus would not play.
class Enchufe {
 public:
  explicit Enchufe(int puerto) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~Enchufe() { Cerrar(); }
  void Enviar(const Bytes& bytes) { ASSERT_TRUE(Enviado(bytes)); }
  // Whether the bytes went: false once the server has closed the connection.
  bool Enviado(const Bytes& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  Bytes Recibir(std::size_t n, int ms = 1000) { return Leer(fd_, n, ms); }
  // True when the server closes the connection within `ms`.
  bool CerradoPorElServidor(int ms = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    std::uint8_t b;
    return ::recv(fd_, &b, 1, 0) <= 0;
  }
  // Says it will send nothing more, as `nc -N` does, and keeps reading.
  void TerminarEnvio() { ::shutdown(fd_, SHUT_WR); }
  void Cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A Modbus TCP frame: the MBAP header, with the length it should have unless
// told otherwise, then the PDU.
Bytes TramaTcp(std::uint16_t transaccion, std::uint8_t unidad, const Bytes& pdu,
               int longitud = -1) {
  if (longitud < 0) longitud = static_cast<int>(pdu.size()) + 1;
  Bytes t = {
      static_cast<std::uint8_t>(transaccion >> 8), static_cast<std::uint8_t>(transaccion), 0,     0,
      static_cast<std::uint8_t>(longitud >> 8),    static_cast<std::uint8_t>(longitud),    unidad};
  t.insert(t.end(), pdu.begin(), pdu.end());
  return t;
}

// The frame with its Modbus CRC (low byte first).
Bytes ConCrc(Bytes trama) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : trama) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  trama.push_back(static_cast<std::uint8_t>(crc));
  trama.push_back(static_cast<std::uint8_t>(crc >> 8));
  return trama;
}

const Bytes kLeerBobinas = {0x01, 0x00, 0x00, 0x00, 0x0A};  // PDU: coils 0 to 9

std::uint16_t Palabra(const io::SalidasModbus& salidas) {
  std::uint16_t p = 0;
  for (int k = 0; k < io::kSalidasModbus; ++k) p |= salidas[k] ? (1u << k) : 0u;
  return p;
}

// ---------------------------------------------------------------------------
// The map, the same over both transports.

enum class Via { kTcp, kRtu };

void PrintTo(Via via, std::ostream* os) {
  *os << (via == Via::kTcp ? "TCP" : "RTU");
}

class ConServidor : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    if (GetParam() == Via::kTcp) {
      auto tcp = std::make_unique<io::ServidorModbusTcp>(io::OpcionesModbusTcp{.puerto = 0});
      cliente_ = std::make_unique<Cliente>(Cliente::Tcp(tcp->Puerto()));
      servidor_ = std::move(tcp);
    } else {
      pty_ = std::make_unique<Pty>();
      io::OpcionesModbusRtu opciones;
      opciones.linea.dispositivo = pty_->nombre;
      servidor_ = std::make_unique<io::ServidorModbusRtu>(opciones);
      cliente_ = std::make_unique<Cliente>(Cliente::Rtu(pty_->maestro));
    }
    sirviente_ = std::make_unique<Sirviente>(*servidor_);
  }

  // The outputs as the PLC reads them through both views, which must agree.
  std::uint16_t SalidasLeidas() {
    std::uint8_t bits[io::kSalidasModbus] = {};
    std::uint16_t registro = 0xFFFF;
    EXPECT_EQ(modbus_read_bits(**cliente_, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
    EXPECT_EQ(modbus_read_registers(**cliente_, 0, 1, &registro), 1);
    std::uint16_t palabra = 0;
    for (int k = 0; k < io::kSalidasModbus; ++k) palabra |= bits[k] ? (1u << k) : 0u;
    EXPECT_EQ(palabra, registro) << "las bobinas y el registro no coinciden";
    EXPECT_EQ(Palabra(servidor_->Salidas()), registro) << "Salidas() no es lo escrito";
    return registro;
  }

  std::unique_ptr<Pty> pty_;
  std::unique_ptr<io::ServidorModbus> servidor_;
  std::unique_ptr<Sirviente> sirviente_;
  std::unique_ptr<Cliente> cliente_;
};

TEST_P(ConServidor, BobinasYRegistroSonDosVistasDeLasSalidas) {
  modbus_t* c = **cliente_;
  EXPECT_EQ(SalidasLeidas(), 0) << "todas apagadas al empezar";
  const struct {
    const char* escritura;
    std::function<int()> escribir;
    std::uint16_t salidas;
  } casos[] = {
      {"diez bobinas",
       [&] {
         const std::uint8_t v[10] = {1, 0, 1, 0, 0, 1, 1, 0, 0, 1};
         return modbus_write_bits(c, 0, 10, v);
       },
       0x0265},
      {"una bobina", [&] { return modbus_write_bit(c, 9, 0); }, 0x0065},
      {"bobinas 3 y 4",
       [&] {
         const std::uint8_t v[2] = {1, 1};
         return modbus_write_bits(c, 3, 2, v);
       },
       0x007D},
      {"el registro", [&] { return modbus_write_register(c, 0, 0x0155); }, 0x0155},
      {"bits 10-15 se descartan", [&] { return modbus_write_register(c, 0, 0xFC02); }, 0x0002},
      {"varios registros",
       [&] {
         const std::uint16_t v = 0x0300;
         return modbus_write_registers(c, 0, 1, &v);
       },
       0x0300},
      {"máscara", [&] { return modbus_mask_write_register(c, 0, 0x0100, 0xF00F); }, 0x010F},
  };
  for (const auto& caso : casos) {
    EXPECT_GT(caso.escribir(), 0) << caso.escritura << ": " << modbus_strerror(errno);
    EXPECT_EQ(SalidasLeidas(), caso.salidas) << caso.escritura;
  }
  // Write and read: the read half already shows what the map keeps.
  const std::uint16_t todo = 0xFFFF;
  std::uint16_t leido = 0;
  EXPECT_EQ(modbus_write_and_read_registers(c, 0, 1, &todo, 0, 1, &leido), 1);
  EXPECT_EQ(leido, 0x03FF);
  EXPECT_EQ(SalidasLeidas(), 0x03FF);
}

TEST_P(ConServidor, DetectoresComoEntradasYComoRegistro) {
  const io::DetectoresModbus casos[] = {
      {true, false, false, false, false, false, false, false},
      {false, true, true, false, true, false, false, true},
      {true, true, true, true, true, true, true, true},
      {},
  };
  for (const auto& detectores : casos) {
    servidor_->PonerDetectores(detectores);
    std::uint8_t bits[io::kDetectoresModbus] = {};
    std::uint16_t registro = 0xFFFF;
    ASSERT_EQ(modbus_read_input_bits(**cliente_, 0, io::kDetectoresModbus, bits),
              io::kDetectoresModbus);
    ASSERT_EQ(modbus_read_input_registers(**cliente_, 0, 1, &registro), 1);
    std::uint16_t palabra = 0;
    for (int k = 0; k < io::kDetectoresModbus; ++k) {
      EXPECT_EQ(bits[k] != 0, detectores[k]) << "D" << k;
      palabra |= detectores[k] ? (1u << k) : 0u;
    }
    EXPECT_EQ(registro, palabra);
  }
}

TEST_P(ConServidor, FueraDelMapaExcepcion02YNadaCambia) {
  modbus_t* c = **cliente_;
  ASSERT_EQ(modbus_write_register(c, 0, 0x0281), 1);
  std::uint8_t bits[16] = {};
  std::uint16_t regs[4] = {};
  const std::uint8_t unos[4] = {1, 1, 1, 1};
  const std::uint16_t palabras[2] = {0x3FF, 0x3FF};
  const struct {
    const char* peticion;
    std::function<int()> hacer;
  } casos[] = {
      {"leer bobina 10", [&] { return modbus_read_bits(c, 10, 1, bits); }},
      {"leer bobinas 0-10", [&] { return modbus_read_bits(c, 0, 11, bits); }},
      {"leer bobina 65535", [&] { return modbus_read_bits(c, 0xFFFF, 1, bits); }},
      {"leer entrada 8", [&] { return modbus_read_input_bits(c, 8, 1, bits); }},
      {"leer entradas 0-8", [&] { return modbus_read_input_bits(c, 0, 9, bits); }},
      {"leer bobinas 9-16", [&] { return modbus_read_bits(c, 9, 8, bits); }},
      {"leer bobina 15", [&] { return modbus_read_bits(c, 15, 1, bits); }},
      {"leer bobinas 16-32", [&] { return modbus_read_bits(c, 16, 17, bits); }},
      {"leer entradas 12-16", [&] { return modbus_read_input_bits(c, 12, 5, bits); }},
      {"leer entrada 32", [&] { return modbus_read_input_bits(c, 32, 1, bits); }},
      {"leer registro 2", [&] { return modbus_read_registers(c, 2, 1, regs); }},
      {"leer registros 0-2", [&] { return modbus_read_registers(c, 0, 3, regs); }},
      {"leer registro de entrada 2", [&] { return modbus_read_input_registers(c, 2, 1, regs); }},
      {"leer registros de entrada 1-2", [&] { return modbus_read_input_registers(c, 1, 2, regs); }},
      {"escribir bobina 10", [&] { return modbus_write_bit(c, 10, 1); }},
      {"escribir bobina 15", [&] { return modbus_write_bit(c, 15, 1); }},
      {"escribir bobina 32", [&] { return modbus_write_bit(c, 32, 1); }},
      {"escribir bobinas 8-11", [&] { return modbus_write_bits(c, 8, 4, unos); }},
      {"escribir bobinas 14-17", [&] { return modbus_write_bits(c, 14, 4, unos); }},
      {"escribir registro 2", [&] { return modbus_write_register(c, 2, 0x3FF); }},
      {"escribir registros 1-2", [&] { return modbus_write_registers(c, 1, 2, palabras); }},
      {"máscara en el registro 2", [&] { return modbus_mask_write_register(c, 2, 0, 0x3FF); }},
      {"escribir 0 y leer 2",
       [&] { return modbus_write_and_read_registers(c, 0, 1, palabras, 2, 1, regs); }},
      {"escribir 1-2 y leer 0",
       [&] { return modbus_write_and_read_registers(c, 1, 2, palabras, 0, 1, regs); }},
  };
  for (const auto& caso : casos) {
    errno = 0;
    EXPECT_EQ(caso.hacer(), -1) << caso.peticion;
    EXPECT_EQ(errno, EMBXILADD) << caso.peticion << ": " << modbus_strerror(errno);
  }
  EXPECT_EQ(SalidasLeidas(), 0x0281);
  EXPECT_EQ(servidor_->Pilotos(), 0) << "ninguna escritura rechazada llegó a los pilotos";
}

// The operator panel's block: the PLC reads the panel's inputs from
// discrete input 16 and input register 1, and lights its lamps through
// coils 16-31 or holding register 1, two views of one word; the rig's
// outputs do not move.
TEST_P(ConServidor, PanelDesdeLaDireccion16YEnElRegistro1) {
  modbus_t* c = **cliente_;
  ASSERT_EQ(modbus_write_register(c, 0, 0x0155), 1);
  for (const std::uint16_t entradas : {0x0001, 0x0006, 0x8000, 0xFFFF, 0x0000}) {
    servidor_->PonerPanel(entradas);
    std::uint8_t bits[16] = {};
    ASSERT_EQ(modbus_read_input_bits(c, 16, 16, bits), 16);
    std::uint16_t registros[2] = {};
    ASSERT_EQ(modbus_read_input_registers(c, 0, 2, registros), 2);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(bits[k] != 0, ((entradas >> k) & 1) != 0) << k;
    EXPECT_EQ(registros[1], entradas);
    EXPECT_EQ(registros[0], 0) << "los detectores no cambian";
  }
  const struct {
    const char* escritura;
    std::function<int()> escribir;
    std::uint16_t pilotos;
  } casos[] = {
      {"bobina 16", [&] { return modbus_write_bit(c, 16, 1); }, 0x0001},
      {"bobina 31", [&] { return modbus_write_bit(c, 31, 1); }, 0x8001},
      {"bobinas 20-22",
       [&] {
         const std::uint8_t v[3] = {1, 0, 1};
         return modbus_write_bits(c, 20, 3, v);
       },
       0x8051},
      {"el registro 1", [&] { return modbus_write_register(c, 1, 0xFC02); }, 0xFC02},
      {"los registros 0 y 1",
       [&] {
         const std::uint16_t v[2] = {0x0155, 0x003F};
         return modbus_write_registers(c, 0, 2, v);
       },
       0x003F},
      {"máscara en el registro 1", [&] { return modbus_mask_write_register(c, 1, 0x000F, 0x0100); },
       0x010F},
  };
  for (const auto& caso : casos) {
    EXPECT_GT(caso.escribir(), 0) << caso.escritura << ": " << modbus_strerror(errno);
    std::uint8_t bits[16] = {};
    std::uint16_t registro = 0;
    ASSERT_EQ(modbus_read_bits(c, 16, 16, bits), 16);
    ASSERT_EQ(modbus_read_registers(c, 1, 1, &registro), 1);
    std::uint16_t palabra = 0;
    for (int k = 0; k < 16; ++k) palabra |= bits[k] ? (1u << k) : 0u;
    EXPECT_EQ(palabra, caso.pilotos) << caso.escritura;
    EXPECT_EQ(registro, caso.pilotos) << caso.escritura;
    EXPECT_EQ(servidor_->Pilotos(), caso.pilotos) << caso.escritura;
    EXPECT_EQ(SalidasLeidas(), 0x0155) << caso.escritura << ": las salidas no cambian";
  }
}

TEST_P(ConServidor, FuncionesYValoresNoAdmitidos) {
  modbus_t* c = **cliente_;
  const int cabecera = modbus_get_header_length(c);
  const struct {
    const char* peticion;
    Bytes cruda;  // unit and PDU
    std::uint8_t excepcion;
  } casos[] = {
      {"leer estado de excepción (07)", {0x01, 0x07}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
      // Codes that name no function: the reply keeps the code, top bit set.
      {"código 00", {0x01, 0x00}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
      {"código 80", {0x01, 0x80}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
      {"código 81", {0x01, 0x81}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
      {"código FF", {0x01, 0xFF}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
      {"leer 0 bobinas", {0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE},
      {"bobina a 0x1234",
       {0x01, 0x05, 0x00, 0x00, 0x12, 0x34},
       MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE},
      {"recuento que no cuadra",
       {0x01, 0x0F, 0x00, 0x00, 0x00, 0x0A, 0x01, 0xFF},
       MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE},
  };
  for (const auto& caso : casos) {
    ASSERT_GT(modbus_send_raw_request(c, caso.cruda.data(), static_cast<int>(caso.cruda.size())),
              0);
    std::uint8_t respuesta[MODBUS_MAX_ADU_LENGTH] = {};
    ASSERT_GT(modbus_receive_confirmation(c, respuesta), 0) << caso.peticion;
    EXPECT_EQ(respuesta[cabecera], caso.cruda[1] | 0x80) << caso.peticion;
    EXPECT_EQ(respuesta[cabecera + 1], caso.excepcion) << caso.peticion;
  }
  EXPECT_EQ(SalidasLeidas(), 0);
}

TEST_P(ConServidor, EstadoCuentaLasPeticionesYElTiempoSinEllas) {
  ASSERT_TRUE(Esperar([&] { return servidor_->SinPeticiones() >= 30ms; }));
  const io::EstadoModbus antes = servidor_->Estado();
  EXPECT_FALSE(sirviente_->Error());
  EXPECT_EQ(antes.peticiones, 0u);
  std::uint8_t bits[io::kSalidasModbus];
  ASSERT_EQ(modbus_read_bits(**cliente_, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
  ASSERT_EQ(modbus_read_bits(**cliente_, 10, 1, bits), -1);  // an exception is a request too
  const io::EstadoModbus despues = servidor_->Estado();
  EXPECT_EQ(despues.peticiones, 2u);
  EXPECT_LT(despues.sin_peticiones, antes.sin_peticiones);
  EXPECT_EQ(despues.defectuosas, 0u);
}

// ---------------------------------------------------------------------------
// The request path beside libmodbus's own modbus_reply: the same requests,
// the same replies byte for byte, the same map afterwards.

// The rig's map as libmodbus keeps it, with the rules the rig adds: coils
// 0-9 and holding register 0 two views of the same ten outputs, the bits
// of the register beyond them dropped; coils 16-31 and holding register 1
// two views of the panel's lamps. libmodbus keeps one range per table, so
// the rig's bits and the panel's are two mappings (the second from
// address 16), a request for bits goes to the one its address falls in,
// and the registers live in the first. modbus_reply writes each reply to
// a socket pair, whence it is read.
class MapaLibmodbus {
 public:
  explicit MapaLibmodbus(Via via)
      : ctx_(via == Via::kTcp ? modbus_new_tcp("127.0.0.1", 502)
                              : modbus_new_rtu("/dev/null", 9600, 'N', 8, 1)),
        mapa_(modbus_mapping_new(io::kSalidasModbus, io::kDetectoresModbus, io::kRegistrosModbus,
                                 io::kRegistrosModbus)),
        panel_(modbus_mapping_new_start_address(io::kPrimeraDireccionPanel, io::kBitsPanelModbus,
                                                io::kPrimeraDireccionPanel, io::kBitsPanelModbus, 0,
                                                0, 0, 0)) {
    modbus_set_response_timeout(ctx_, 0, 1);  // what it sleeps before some exceptions
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par_);
    modbus_set_socket(ctx_, par_[0]);
  }
  ~MapaLibmodbus() {
    modbus_free(ctx_);
    modbus_mapping_free(mapa_);
    modbus_mapping_free(panel_);
    ::close(par_[0]);
    ::close(par_[1]);
  }

  void PonerDetectores(std::uint8_t palabra) {
    for (int k = 0; k < io::kDetectoresModbus; ++k) mapa_->tab_input_bits[k] = (palabra >> k) & 1;
    mapa_->tab_input_registers[0] = palabra;
  }
  void PonerPanel(std::uint16_t palabra) {
    for (int k = 0; k < io::kBitsPanelModbus; ++k) panel_->tab_input_bits[k] = (palabra >> k) & 1;
    mapa_->tab_input_registers[1] = palabra;
  }
  std::uint16_t Salidas() const { return mapa_->tab_registers[0]; }
  std::uint16_t Pilotos() const { return mapa_->tab_registers[1]; }

  Bytes Responder(Bytes peticion) {
    const int cabecera = modbus_get_header_length(ctx_);
    const int funcion = peticion[cabecera];
    const int direccion = peticion.size() > cabecera + 2u
                              ? (peticion[cabecera + 1] << 8) | peticion[cabecera + 2]
                              : 0;
    constexpr std::uint16_t kMascara = (1u << io::kSalidasModbus) - 1;
    if (funcion == MODBUS_FC_WRITE_AND_READ_REGISTERS && peticion.size() > cabecera + 10u &&
        peticion[cabecera + 5] == 0 && peticion[cabecera + 6] == 0) {
      peticion[cabecera + 10] &= kMascara >> 8;  // the read half shows what is kept
    }
    const bool bits =
        funcion == MODBUS_FC_READ_COILS || funcion == MODBUS_FC_READ_DISCRETE_INPUTS ||
        funcion == MODBUS_FC_WRITE_SINGLE_COIL || funcion == MODBUS_FC_WRITE_MULTIPLE_COILS;
    const bool del_panel = bits && direccion >= io::kPrimeraDireccionPanel;
    modbus_reply(ctx_, peticion.data(), static_cast<int>(peticion.size()),
                 del_panel ? panel_ : mapa_);
    if (funcion == MODBUS_FC_WRITE_SINGLE_COIL || funcion == MODBUS_FC_WRITE_MULTIPLE_COILS) {
      if (del_panel) {
        mapa_->tab_registers[1] = Palabra(panel_->tab_bits, io::kBitsPanelModbus);
      } else {
        mapa_->tab_registers[0] = Palabra(mapa_->tab_bits, io::kSalidasModbus);
      }
    } else {
      mapa_->tab_registers[0] &= kMascara;
      for (int k = 0; k < io::kSalidasModbus; ++k) {
        mapa_->tab_bits[k] = (mapa_->tab_registers[0] >> k) & 1;
      }
      for (int k = 0; k < io::kBitsPanelModbus; ++k) {
        panel_->tab_bits[k] = (mapa_->tab_registers[1] >> k) & 1;
      }
    }
    std::uint8_t respuesta[MODBUS_MAX_ADU_LENGTH];
    const ssize_t n = ::recv(par_[1], respuesta, sizeof respuesta, MSG_DONTWAIT);
    return n > 0 ? Bytes(respuesta, respuesta + n) : Bytes{};
  }

 private:
  static std::uint16_t Palabra(const std::uint8_t* bits, int n) {
    std::uint16_t palabra = 0;
    for (int k = 0; k < n; ++k) palabra |= bits[k] << k;
    return palabra;
  }

  modbus_t* ctx_;
  modbus_mapping_t* mapa_;
  modbus_mapping_t* panel_;
  int par_[2] = {-1, -1};
};

// A request of a function the map answers. Each field is, half the time,
// one the map accepts (an address inside it, a quantity that fits), and
// otherwise one near the edges of the map and of the protocol's limits;
// the byte counts of the writes are mostly right.
Bytes PduAlAzar(std::mt19937& azar) {
  const auto a_medias = [&azar] { return (azar() & 1) != 0; };
  // One of the values, or now and then any 16-bit value.
  const auto de = [&azar](std::initializer_list<int> valores) {
    const int i = std::uniform_int_distribution<int>(0, static_cast<int>(valores.size()))(azar);
    if (i == static_cast<int>(valores.size())) return static_cast<int>(azar() & 0xFFFF);
    return *(valores.begin() + i);
  };
  const auto entre = [&azar](int desde, int hasta) {
    return std::uniform_int_distribution<int>(desde, hasta)(azar);
  };
  const auto palabra = [](Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  const auto datos = [&](Bytes& b, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(azar()));
  };
  const auto cuenta = [&](int correcta) {
    const int desvio = a_medias() || a_medias() ? 0 : entre(-1, 1);
    return static_cast<std::uint8_t>(std::clamp(correcta + desvio, 0, 240));
  };
  constexpr std::uint8_t kFunciones[] = {1, 2, 3, 4, 5, 6, 15, 16, 17, 22, 23};
  Bytes pdu = {kFunciones[azar() % std::size(kFunciones)]};
  const bool bits = pdu[0] == 1 || pdu[0] == 5 || pdu[0] == 15 || pdu[0] == 2;
  // The rig's block, the panel's, or (registers) the two registers.
  const bool panel = bits && a_medias();
  const int base = panel ? io::kPrimeraDireccionPanel : 0;
  const int tamano = !bits         ? io::kRegistrosModbus
                     : panel       ? io::kBitsPanelModbus
                     : pdu[0] == 2 ? io::kDetectoresModbus
                                   : io::kSalidasModbus;
  const int direccion = a_medias() ? base + entre(0, tamano - 1)
                                   : de({0, 1, 2, 7, 8, 9, 10, 11, 15, 16, 17, 31, 32, 0xFFFF});
  const int cantidad =
      a_medias()
          ? entre(1, std::max(1, tamano - direccion))
          : de({0, 1, 2, 8, 9, 10, 11, 121, 122, 123, 124, 125, 126, 1968, 1969, 2000, 2001});
  switch (pdu[0]) {
    case MODBUS_FC_WRITE_SINGLE_COIL:
      palabra(pdu, direccion);
      palabra(pdu, de({0xFF00, 0xFF00, 0x0000, 0x0000, 0x0001, 0xFFFF}));
      break;
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
      palabra(pdu, direccion);
      palabra(pdu, cantidad);
      pdu.push_back(
          cuenta(pdu[0] == MODBUS_FC_WRITE_MULTIPLE_COILS ? (cantidad + 7) / 8 : 2 * cantidad));
      datos(pdu, pdu.back());
      break;
    case MODBUS_FC_REPORT_SLAVE_ID:
      break;
    case MODBUS_FC_MASK_WRITE_REGISTER:
      palabra(pdu, direccion);
      datos(pdu, 4);
      break;
    case MODBUS_FC_WRITE_AND_READ_REGISTERS: {
      palabra(pdu, direccion);
      palabra(pdu, cantidad);
      palabra(pdu, a_medias() ? entre(0, 1) : de({1, 2}));
      const int escritos = a_medias() ? entre(1, 2) : de({0, 2, 3, 121, 122});
      palabra(pdu, escritos);
      pdu.push_back(cuenta(2 * escritos));
      datos(pdu, pdu.back());
      break;
    }
    default:  // the reads and the single register
      palabra(pdu, direccion);
      palabra(pdu, pdu[0] == MODBUS_FC_WRITE_SINGLE_REGISTER ? de({}) : cantidad);
  }
  return pdu;
}

class ContraLibmodbus : public ::testing::TestWithParam<Via> {};

TEST_P(ContraLibmodbus, LasMismasRespuestasYElMismoMapa) {
  io::MapaModbus mapa;
  const io::TraductorModbus traductor(
      GetParam() == Via::kTcp ? io::TransporteModbus::kTcp : io::TransporteModbus::kRtu, 1);
  MapaLibmodbus referencia(GetParam());
  std::mt19937 azar(20240611);
  for (int i = 0; i < 4000; ++i) {
    if (i % 50 == 0) {
      const std::uint8_t detectores = static_cast<std::uint8_t>(azar());
      io::DetectoresModbus d;
      for (int k = 0; k < io::kDetectoresModbus; ++k) d[k] = (detectores >> k) & 1;
      mapa.PonerDetectores(d);
      referencia.PonerDetectores(detectores);
      const auto panel = static_cast<std::uint16_t>(azar());
      mapa.PonerPanel(panel);
      referencia.PonerPanel(panel);
    }
    const Bytes pdu = PduAlAzar(azar);
    Bytes trama;
    if (GetParam() == Via::kTcp) {
      trama = TramaTcp(static_cast<std::uint16_t>(i), 1, pdu);
    } else {
      trama = {1};
      trama.insert(trama.end(), pdu.begin(), pdu.end());
      trama = ConCrc(trama);
    }
    const io::Tramitacion t = traductor.Tramitar(mapa, trama.data(), trama.size());
    const Bytes esperada = referencia.Responder(trama);
    ASSERT_EQ(Bytes(t.respuesta.begin(), t.respuesta.end()), esperada)
        << "petición " << i << ", función " << int{pdu[0]};
    ASSERT_EQ(Palabra(mapa.Salidas()), referencia.Salidas()) << "petición " << i;
    ASSERT_EQ(mapa.Pilotos(), referencia.Pilotos()) << "petición " << i;
  }
}

// ---------------------------------------------------------------------------
// The frames read back into Spanish for the frame monitor, and the server
// telling the monitor's queue every request and reply.

// The frame of `pdu` (hexadecimal, "01 00 00 00 0A") for unit 1, as bytes.
std::string Trama(Via via, const std::string& pdu, std::uint8_t unidad = 1) {
  Bytes p;
  for (std::size_t i = 0; i + 1 < pdu.size(); i += 3) {
    p.push_back(static_cast<std::uint8_t>(std::stoi(pdu.substr(i, 2), nullptr, 16)));
  }
  Bytes b;
  if (via == Via::kTcp) {
    b = TramaTcp(0x0102, unidad, p);
  } else {
    b = {unidad};
    b.insert(b.end(), p.begin(), p.end());
    b = ConCrc(b);
  }
  return std::string(b.begin(), b.end());
}

io::TransporteModbus Transporte(Via via) {
  return via == Via::kTcp ? io::TransporteModbus::kTcp : io::TransporteModbus::kRtu;
}

TEST(TramasModbus, CadaFuncionYSuRespuesta) {
  const std::string dir02 =
      "02: dirección fuera del mapa; el simulador tiene las bobinas 0 a 9 y 16 a 31, las "
      "entradas discretas 0 a 7 y 16 a 31, los registros 0 y 1 y los registros de entrada 0 y 1";
  const std::string fun01 =
      "01: función no admitida; el simulador admite las funciones 1, 2, 3, 4, 5, 6, 15, 16, 17, 22 "
      "y 23";
  const struct {
    std::string peticion;  // PDU
    std::string significado;
    std::string respuesta;  // PDU; "" when none is tried
    std::string contestacion;
    bool error_respuesta;
  } casos[] = {
      {"01 00 00 00 0A", "Leer las bobinas 0 a 9 (S0 a S9)", "01 02 05 02",
       "Leer las bobinas 0 a 9: S0, S2 y S9 activas", false},
      {"01 00 03 00 01", "Leer la bobina 3 (S3)", "01 01 00", "Leer la bobina 3: ninguna activa",
       false},
      {"01 00 0A 00 02", "Leer las bobinas 10 a 11", "81 02",
       "Leer las bobinas 10 a 11: rechazada. " + dir02, true},
      {"01 00 00 00 00", "Leer 0 bobinas desde la 0", "81 03",
       "Leer 0 bobinas desde la 0: rechazada. 03: cantidad o valor no válidos", true},
      {"02 00 00 00 08", "Leer las entradas discretas 0 a 7 (D0 a D7)", "02 01 12",
       "Leer las entradas discretas 0 a 7: D1 y D4 activas", false},
      {"03 00 00 00 01", "Leer el registro 0 (S0 a S9)", "03 02 00 03",
       "Leer el registro 0: 0003 → S0 y S1 activas", false},
      {"03 00 00 00 02", "Leer los registros 0 a 1", "83 02",
       "Leer los registros 0 a 1: rechazada. " + dir02, true},
      {"04 00 00 00 01", "Leer el registro de entrada 0 (D0 a D7)", "04 02 00 12",
       "Leer el registro de entrada 0: 0012 → D1 y D4 activas", false},
      {"05 00 03 FF 00", "Poner a 1 la bobina 3 (S3)", "05 00 03 FF 00",
       "Poner a 1 la bobina 3: hecho", false},
      {"05 00 09 00 00", "Poner a 0 la bobina 9 (S9)", "", "", false},
      {"05 00 03 12 34", "Poner la bobina 3 a 1234, que no es un valor válido (FF00 o 0000)",
       "85 03", "Poner la bobina 3 a 1234: rechazada. 03: cantidad o valor no válidos", true},
      {"06 00 00 00 03", "Escribir el registro 0: 0003 → S0 y S1 activas", "06 00 00 00 03",
       "Escribir el registro 0: hecho", false},
      {"06 00 00 FC 02", "Escribir el registro 0: FC02 → S1 activa (los bits 10 a 15 no se usan)",
       "", "", false},
      {"06 00 05 00 03", "Escribir el registro 5: 0003", "", "", false},
      {"0F 00 00 00 0A 02 05 02", "Escribir las bobinas 0 a 9: S0, S2 y S9 activas",
       "0F 00 00 00 0A", "Escribir las bobinas 0 a 9: hecho", false},
      {"10 00 00 00 01 02 00 03", "Escribir el registro 0: 0003 → S0 y S1 activas",
       "10 00 00 00 01", "Escribir el registro 0: hecho", false},
      {"10 00 00 00 02 04 00 03 00 00", "Escribir los registros 0 a 1: 0003 0000", "", "", false},
      {"11", "Pedir la identificación del servidor", "11 0A B4 FF 4C 4D 42 33 2E 31 2E 36",
       "Pedir la identificación del servidor: servidor B4, en marcha, «LMB3.1.6»", false},
      {"16 00 00 F0 0F 01 00", "Aplicar una máscara al registro 0: Y F00F, O 0100",
       "16 00 00 F0 0F 01 00", "Aplicar una máscara al registro 0: hecho", false},
      {"17 00 00 00 01 00 00 00 01 02 03 FF",
       "Escribir el registro 0 y leer el registro 0: escribe 03FF", "17 02 03 FF",
       "Escribir el registro 0 y leer el registro 0: 03FF → S0, S1, S2, S3, S4, S5, S6, S7, S8 y "
       "S9 activas",
       false},
      {"07", "Leer el estado de excepción: el simulador no la admite", "87 01",
       "Leer el estado de excepción: rechazada. " + fun01, true},
      {"2B 0E 01 00", "Identificación del dispositivo: el simulador no la admite", "", "", false},
      {"41", "Función 41: el simulador no la admite", "", "", false},
      {"00", "Código 00 (no es una función)", "80 01",
       "Código 00 (no es una función): rechazada. " + fun01, true},
      {"81", "Código 81 (no es una función)", "81 01",
       "Código 81 (no es una función): rechazada. " + fun01, true},
      // A reply that does not answer its request, and one whose request is
      // not known.
      {"01 00 00 00 0A", "Leer las bobinas 0 a 9 (S0 a S9)", "03 02 00 03",
       "No contesta a la petición: función 03 para la 01", true},
      {"", "", "01 02 05 02", "Leer bobinas: 05 02", false},
  };
  for (Via via : {Via::kTcp, Via::kRtu}) {
    for (const auto& caso : casos) {
      SCOPED_TRACE(caso.peticion + " / " + caso.respuesta + (via == Via::kTcp ? " TCP" : " RTU"));
      const std::string peticion = caso.peticion.empty() ? "" : Trama(via, caso.peticion);
      if (!peticion.empty()) {
        const io::TramaModbusDecodificada d =
            io::DecodificarPeticionModbus(peticion, Transporte(via));
        EXPECT_EQ(d.significado, caso.significado);
        EXPECT_FALSE(d.error);
        EXPECT_EQ(d.crc, via == Via::kRtu ? "correcto" : "");
      }
      if (caso.respuesta.empty()) continue;
      const io::TramaModbusDecodificada r =
          io::DecodificarRespuestaModbus(Trama(via, caso.respuesta), peticion, Transporte(via));
      EXPECT_EQ(r.significado, caso.contestacion);
      EXPECT_EQ(r.error, caso.error_respuesta);
    }
  }
  // The bytes as they travelled; the client named over TCP.
  const io::TramaModbusDecodificada d = io::DecodificarModbus(
      false, Trama(Via::kTcp, "01 00 00 00 0A"), "", io::TransporteModbus::kTcp, "127.0.0.1:40512");
  EXPECT_EQ(d.visible, "01 02 00 00 00 06 01 01 00 00 00 0A");
  EXPECT_EQ(d.significado, "127.0.0.1:40512: Leer las bobinas 0 a 9 (S0 a S9)");
}

TEST(TramasModbus, TramasQueNoSonPeticiones) {
  std::string crc_malo = Trama(Via::kRtu, "01 00 00 00 0A");
  crc_malo.back() ^= 0x55;
  const struct {
    Via via;
    std::string bytes;
    std::string significado;
    std::string crc;
  } casos[] = {
      {Via::kRtu, crc_malo, "CRC incorrecto", "incorrecto"},
      {Via::kRtu, std::string("\x01\x01\x00", 3), "Trama incompleta: 3 bytes", ""},
      {Via::kRtu, Trama(Via::kRtu, "05 00 03 FF 00", 0),
       "Poner a 1 la bobina 3 (S3) (difusión: sin respuesta)", "correcto"},
      {Via::kTcp, std::string("\x00\x01\x00\x01\x00\x06\x01\x01\x00\x00\x00\x0A", 12),
       "Cabecera MBAP no válida: protocolo 0001 en vez de 0000", ""},
      {Via::kTcp, std::string("\x00\x01\x00\x00\x00\x06\x01\x01\x00\x00\x00", 11),
       "Cabecera MBAP no válida: anuncia 6 bytes tras ella y hay 5", ""},
      {Via::kTcp, Trama(Via::kTcp, "01 00 00"), "Leer bobinas: petición cortada", ""},
      {Via::kTcp, Trama(Via::kTcp, "01 00 00 00 0A 00"),
       "Leer las bobinas 0 a 9 (S0 a S9) (la longitud no cuadra con la función)", ""},
  };
  for (const auto& caso : casos) {
    const io::TramaModbusDecodificada d =
        io::DecodificarPeticionModbus(caso.bytes, Transporte(caso.via));
    EXPECT_EQ(d.significado, caso.significado);
    EXPECT_EQ(d.crc, caso.crc) << caso.significado;
    EXPECT_EQ(d.error, caso.significado.find("difusión") == std::string::npos) << caso.significado;
  }
}

TEST(TramasModbus, CadaExcepcionConLoQueSignifica) {
  const struct {
    int codigo;
    const char* texto;
  } casos[] = {
      {0x01,
       "01: función no admitida; el simulador admite las funciones 1, 2, 3, 4, 5, 6, 15, 16, 17, "
       "22 y 23"},
      {0x02,
       "02: dirección fuera del mapa; el simulador tiene las bobinas 0 a 9 y 16 a 31, las "
       "entradas discretas 0 a 7 y 16 a 31, los registros 0 y 1 y los registros de entrada 0 y 1"},
      {0x03, "03: cantidad o valor no válidos"},
      {0x04, "04: fallo del servidor"},
      {0x05, "05: petición aceptada; la respuesta tardará"},
      {0x06, "06: servidor ocupado; repite la petición más tarde"},
      {0x07, "07: el servidor no pudo hacer lo pedido"},
      {0x08, "08: error de paridad en la memoria del servidor"},
      {0x09, "09: excepción desconocida"},
      {0x0A, "0A: la pasarela no tiene camino hasta el destino"},
      {0x0B, "0B: el destino no contestó a la pasarela"},
      {0x0C, "0C: excepción desconocida"},
      {0xFF, "FF: excepción desconocida"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(io::ExplicarExcepcionModbus(caso.codigo), caso.texto);
  }
}

// The monitor reads whatever a client sends: arbitrary bytes, and every
// cut of real frames, as requests and as replies to one another, show
// every byte and say something. Each frame is read from a buffer of its
// own size, so that a sanitized build catches a read beyond it.
TEST(TramasModbus, CualquierSecuenciaDeBytes) {
  std::mt19937 azar(7);
  std::vector<std::string> tramas;
  for (int i = 0; i < 1500; ++i) {
    std::string t(azar() % 24, '\0');
    for (char& c : t) c = static_cast<char>(azar() % 4 == 0 ? azar() % 3 : azar());
    tramas.push_back(t);
  }
  for (Via via : {Via::kTcp, Via::kRtu}) {
    for (int i = 0; i < 150; ++i) {
      Bytes pdu = PduAlAzar(azar);
      if (i % 3 == 0) pdu[0] |= 0x80;  // as an exception would come
      const std::string t = Trama(via, [&] {
        std::string hex;
        for (std::uint8_t b : pdu) {
          char octeto[4];
          std::snprintf(octeto, sizeof octeto, "%02X ", b);
          hex += octeto;
        }
        return hex;
      }());
      for (std::size_t n = 0; n <= t.size(); n += 1 + n / 8) tramas.push_back(t.substr(0, n));
    }
  }
  for (Via via : {Via::kTcp, Via::kRtu}) {
    for (std::size_t i = 0; i < tramas.size(); ++i) {
      const auto propio = [](const std::string& b) {
        auto copia = std::make_unique<char[]>(b.size());
        std::copy(b.begin(), b.end(), copia.get());
        return copia;
      };
      const auto bytes = propio(tramas[i]);
      const auto bytes_otra = propio(tramas[(i * 7919) % tramas.size()]);
      const std::string_view t(bytes.get(), tramas[i].size());
      const std::string_view otra(bytes_otra.get(), tramas[(i * 7919) % tramas.size()].size());
      for (const io::TramaModbusDecodificada& d :
           {io::DecodificarPeticionModbus(t, Transporte(via)),
            io::DecodificarRespuestaModbus(t, otra, Transporte(via)),
            io::DecodificarRespuestaModbus(t, "", Transporte(via))}) {
        ASSERT_EQ(d.visible.size(), t.empty() ? 0 : 3 * t.size() - 1) << i;
        ASSERT_FALSE(d.significado.empty()) << i;
      }
    }
  }
}

// What a client does reaches the monitor's queue: each request and its
// reply, with the client's address over TCP.
TEST_P(ConServidor, CadaPeticionYSuRespuestaLleganAlMonitor) {
  io::ColaTramas cola;
  sirviente_.reset();  // the observer is set before serving
  servidor_->Observar(&cola);
  sirviente_ = std::make_unique<Sirviente>(*servidor_);
  ASSERT_EQ(modbus_write_bit(**cliente_, 3, 1), 1);
  std::uint8_t bits[2];
  ASSERT_EQ(modbus_read_bits(**cliente_, 10, 2, bits), -1);
  std::vector<io::EventoTrama> eventos;
  ASSERT_TRUE(Esperar([&] {
    cola.Sacar(eventos);
    return eventos.size() >= 4;
  }));
  ASSERT_EQ(eventos.size(), 4u);
  std::string cliente;
  if (GetParam() == Via::kTcp) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ASSERT_EQ(::getsockname(modbus_get_socket(**cliente_), reinterpret_cast<sockaddr*>(&a), &n), 0);
    cliente = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  const std::string esperados[] = {
      "← Poner a 1 la bobina 3 (S3)",
      "→ Poner a 1 la bobina 3: hecho",
      "← Leer las bobinas 10 a 11",
      "→ Leer las bobinas 10 a 11: rechazada. 02: dirección fuera del mapa; el simulador tiene "
      "las bobinas 0 a 9 y 16 a 31, las entradas discretas 0 a 7 y 16 a 31, los registros 0 y 1 "
      "y los registros de entrada 0 y 1",
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const io::EventoTrama& e = eventos[i];
    ASSERT_EQ(e.tipo, io::EventoTrama::Tipo::kModbus);
    EXPECT_EQ(e.cliente, cliente);
    const bool enviada = e.sentido == io::Sentido::kEnviada;
    const io::TramaModbusDecodificada d =
        io::DecodificarModbus(enviada, e.texto, e.peticion, e.transporte, "");
    EXPECT_EQ((enviada ? "→ " : "← ") + d.significado, esperados[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Modbus, ConServidor, ::testing::Values(Via::kTcp, Via::kRtu),
                         [](const auto& info) { return info.param == Via::kTcp ? "Tcp" : "Rtu"; });
INSTANTIATE_TEST_SUITE_P(Modbus, ContraLibmodbus, ::testing::Values(Via::kTcp, Via::kRtu),
                         [](const auto& info) { return info.param == Via::kTcp ? "Tcp" : "Rtu"; });

// ---------------------------------------------------------------------------
// Modbus TCP: clients, frames, listening.

class ModbusTcp : public ::testing::Test {
 protected:
  io::ServidorModbusTcp servidor_{io::OpcionesModbusTcp{.puerto = 0}};
  Sirviente sirviente_{servidor_};

  bool Lee(Cliente& c) {
    std::uint8_t bits[io::kSalidasModbus];
    return modbus_read_bits(*c, 0, io::kSalidasModbus, bits) == io::kSalidasModbus;
  }
  bool Clientes(int n) {
    return Esperar([&] { return servidor_.Estado().clientes == n; });
  }
};

// Four places; a fifth client takes the place of the one that has gone
// longest without a request, however early the others came.
TEST_F(ModbusTcp, ElQuintoClienteDesalojaAlQueLlevaMasSinPedir) {
  std::vector<Cliente> clientes;
  for (int i = 0; i < io::kClientesModbusTcp; ++i) {
    clientes.push_back(Cliente::Tcp(servidor_.Puerto()));
    ASSERT_TRUE(Clientes(i + 1));
  }
  for (int i : {0, 2, 3}) EXPECT_TRUE(Lee(clientes[i])) << i;  // the second stays silent
  Enchufe callado_antes(servidor_.Puerto());  // now the fifth: evicts the second at once
  ASSERT_TRUE(Esperar([&] { return servidor_.Estado().desalojados == 1; }));
  EXPECT_FALSE(Lee(clientes[1])) << "the silent one made room";
  for (int i : {0, 2, 3}) EXPECT_TRUE(Lee(clientes[i])) << i;

  // Four silent raw clients cannot keep the next one out either.
  std::vector<std::unique_ptr<Enchufe>> callados;
  for (int i = 0; i < io::kClientesModbusTcp; ++i) {
    callados.push_back(std::make_unique<Enchufe>(servidor_.Puerto()));
  }
  ASSERT_TRUE(Esperar([&] { return servidor_.Estado().desalojados == 5; }));
  EXPECT_TRUE(callado_antes.CerradoPorElServidor());
  Cliente quinto = Cliente::Tcp(servidor_.Puerto());
  EXPECT_TRUE(Lee(quinto));
  EXPECT_TRUE(callados[0]->CerradoPorElServidor()) << "the longest silent one made room";
  EXPECT_EQ(servidor_.Estado().clientes, 4);
}

// The PLC at a fixed address keeps its place whoever else connects: four
// newcomers from another address make room among themselves, where without
// the fixed address the PLC, silent the longest, is closed for them.
TEST(ModbusTcpFijos, LosRecienLlegadosNoDesalojanAlAutomataFijo) {
  const struct {
    const char* caso;
    std::vector<std::string> fijos;
    bool automata_sigue;
  } casos[] = {{"sin direcciones fijas", {}, false}, {"127.0.0.1 fija", {"127.0.0.1"}, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    io::ServidorModbusTcp servidor({.puerto = 0, .fijos = caso.fijos});
    Sirviente sirviente(servidor);
    Cliente automata = Cliente::Tcp(servidor.Puerto());
    std::uint8_t bits[io::kSalidasModbus];
    ASSERT_EQ(modbus_read_bits(*automata, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
    std::vector<Cliente> otros;
    for (int i = 0; i < io::kClientesModbusTcp; ++i) {
      otros.push_back(Cliente::TcpDesde("127.0.0.2", servidor.Puerto()));
      ASSERT_TRUE(otros.back().Conectado());
      ASSERT_EQ(modbus_read_bits(*otros.back(), 0, io::kSalidasModbus, bits), io::kSalidasModbus)
          << i;
    }
    ASSERT_TRUE(Esperar([&] { return servidor.Estado().desalojados == 1; }));
    automata.Paciencia(300ms);
    EXPECT_EQ(modbus_read_bits(*automata, 0, io::kSalidasModbus, bits) == io::kSalidasModbus,
              caso.automata_sigue);
    EXPECT_EQ(modbus_read_bits(*otros[0], 0, io::kSalidasModbus, bits) == io::kSalidasModbus,
              !caso.automata_sigue)
        << "the first newcomer made room instead";
  }
}

// A flood of new connections from other addresses, each sending one
// request and staying, while the fixed PLC polls ten times a second: every
// poll of the PLC is answered on its one connection.
TEST(ModbusTcpFijos, UnaRiadaDeConexionesNoEchaAlAutomataQueConsulta) {
  io::ServidorModbusTcp servidor({.puerto = 0, .fijos = {"127.0.0.1"}});
  Sirviente sirviente(servidor);
  constexpr int kConsultas = 20, kRiada = 200;
  std::atomic<bool> riada_acabada{false};
  std::atomic<int> respondidas{0}, consultas{0};
  std::jthread automata([&] {
    Cliente c = Cliente::Tcp(servidor.Puerto());
    if (!c.Conectado()) return;
    c.Paciencia(5s);
    while (consultas < kConsultas || !riada_acabada) {
      std::uint8_t bits[io::kSalidasModbus];
      ++consultas;
      if (modbus_read_bits(*c, 0, io::kSalidasModbus, bits) == io::kSalidasModbus) ++respondidas;
      std::this_thread::sleep_for(100ms);
    }
  });
  ASSERT_TRUE(Esperar([&] { return consultas >= 1; }));
  std::vector<Cliente> riada;
  const char* const origenes[] = {"127.0.0.2", "127.0.0.3"};
  for (int i = 0; i < kRiada; ++i) {
    Cliente c = Cliente::TcpDesde(origenes[i % 2], servidor.Puerto());
    c.Paciencia(5s);
    std::uint8_t bits[io::kSalidasModbus];
    if (c.Conectado()) modbus_read_bits(*c, 0, io::kSalidasModbus, bits);
    riada.push_back(std::move(c));
    std::this_thread::sleep_for(5ms);
  }
  riada_acabada = true;
  automata.join();
  EXPECT_EQ(respondidas.load(), consultas.load()) << "every poll of the PLC answered";
  EXPECT_GE(consultas.load(), kConsultas);
  const io::EstadoModbus estado = servidor.Estado();
  EXPECT_GE(estado.desalojados, static_cast<std::uint64_t>(kRiada - io::kClientesModbusTcp));
  EXPECT_EQ(estado.rechazados, 0u);
  EXPECT_FALSE(sirviente.Error());
}

// With every place held by a fixed client a newcomer from elsewhere is
// refused; one more from the fixed address takes the place of the longest
// silent connection from there (the PLC connecting again). An address that
// is no address is refused with a message.
TEST(ModbusTcpFijos, TodosLosPuestosFijos) {
  io::ServidorModbusTcp servidor({.puerto = 0, .fijos = {"127.0.0.1"}});
  io::ColaTramas cola;
  servidor.Observar(&cola);
  Sirviente sirviente(servidor);
  std::uint8_t bits[io::kSalidasModbus];
  std::vector<Cliente> fijos;
  for (int i = 0; i < io::kClientesModbusTcp; ++i) {
    fijos.push_back(Cliente::Tcp(servidor.Puerto()));
    ASSERT_EQ(modbus_read_bits(*fijos.back(), 0, io::kSalidasModbus, bits), io::kSalidasModbus);
  }
  Cliente ajeno = Cliente::TcpDesde("127.0.0.2", servidor.Puerto());
  ajeno.Paciencia(300ms);
  EXPECT_NE(modbus_read_bits(*ajeno, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
  ASSERT_TRUE(Esperar([&] { return servidor.Estado().rechazados == 1; }));
  for (Cliente& c : fijos) {
    EXPECT_EQ(modbus_read_bits(*c, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
  }
  Cliente otra_vez = Cliente::Tcp(servidor.Puerto());
  EXPECT_EQ(modbus_read_bits(*otra_vez, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
  fijos[0].Paciencia(300ms);
  EXPECT_NE(modbus_read_bits(*fijos[0], 0, io::kSalidasModbus, bits), io::kSalidasModbus)
      << "the longest silent fixed one made room";
  EXPECT_EQ(servidor.Estado().desalojados, 1u);
  std::vector<io::EventoTrama> eventos;
  cola.Sacar(eventos);
  EXPECT_TRUE(std::any_of(eventos.begin(), eventos.end(), [](const io::EventoTrama& e) {
    return e.texto.starts_with("127.0.0.2:") &&
           e.texto.ends_with(": se rechaza la conexión: los cuatro puestos son de clientes fijos");
  }));

  try {
    io::ServidorModbusTcp malo({.puerto = 0, .fijos = {"192.168.1"}});
    ADD_FAILURE() << "an address that is no address was taken";
  } catch (const io::ErrorMaqueta& e) {
    EXPECT_STREQ(e.what(),
                 "La dirección fija '192.168.1' no es una dirección IPv4 como 192.168.1.10");
  }
}

// A client that trickles a frame one byte at a time, each byte well in
// time for the last, is closed once the frame has taken longer than the
// frame's time-out; with no frame time-out to speak of, the idle time-out
// closes it as it closes a client that says nothing, since only whole
// requests count. One that keeps asking stays. The monitor is told why
// each was closed.
TEST(ModbusTcpPlazos, QuienGoteaOCallaNoRetieneSuSitio) {
  using Reloj = std::chrono::steady_clock;
  const struct {
    const char* caso;
    io::OpcionesModbusTcp opciones;
    bool callado_cerrado;
    std::chrono::milliseconds antes_no;  // nothing closed before this
    const char* motivo;
  } casos[] = {
      {"plazo de trama",
       {.puerto = 0, .inactividad = 0ms, .plazo_trama = 150ms},
       false,
       150ms,
       ": una trama sin terminar durante 0,15 s: se cierra la conexión"},
      {"inactividad",
       {.puerto = 0, .inactividad = 250ms, .plazo_trama = 10s},
       true,
       250ms,
       ": ninguna petición en 0,25 s: se cierra la conexión"},
  };
  const Bytes peticion = TramaTcp(1, 1, kLeerBobinas);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    io::ServidorModbusTcp servidor(caso.opciones);
    io::ColaTramas cola;
    servidor.Observar(&cola);
    Sirviente sirviente(servidor);
    std::vector<std::unique_ptr<Enchufe>> enchufes;  // two trickle, the last says nothing
    for (int i = 0; i < 3; ++i) enchufes.push_back(std::make_unique<Enchufe>(servidor.Puerto()));
    Cliente fiel = Cliente::Tcp(servidor.Puerto());
    const auto inicio = Reloj::now();
    std::vector<std::optional<Reloj::duration>> cierre(enchufes.size());
    for (std::size_t byte = 0; byte < 8; ++byte) {
      for (std::size_t i = 0; i < enchufes.size(); ++i) {
        if (cierre[i]) continue;
        const bool gotea = i < 2;
        if (enchufes[i]->CerradoPorElServidor(0) ||
            (gotea && !enchufes[i]->Enviado({peticion[byte]}))) {
          cierre[i] = Reloj::now() - inicio;
        }
      }
      std::uint8_t bits[io::kSalidasModbus];
      ASSERT_EQ(modbus_read_bits(*fiel, 0, io::kSalidasModbus, bits), io::kSalidasModbus);
      std::this_thread::sleep_for(60ms);
    }
    for (std::size_t i = 0; i < enchufes.size(); ++i) {
      const bool debe = i < 2 || caso.callado_cerrado;
      EXPECT_EQ(cierre[i].has_value(), debe) << i;
      if (cierre[i]) {
        EXPECT_GE(*cierre[i], caso.antes_no - 20ms) << i;
      }
    }
    EXPECT_EQ(servidor.Estado().clientes, caso.callado_cerrado ? 1 : 2);
    EXPECT_FALSE(sirviente.Error());
    std::vector<io::EventoTrama> eventos;
    cola.Sacar(eventos);
    const auto cerradas = std::count_if(eventos.begin(), eventos.end(), [&](const auto& e) {
      return e.tipo == io::EventoTrama::Tipo::kFallo && e.texto.ends_with(caso.motivo) &&
             e.texto.starts_with("127.0.0.1:");
    });
    EXPECT_EQ(cerradas, caso.callado_cerrado ? 3 : 2);
  }
}

TEST_F(ModbusTcp, ClientesQueDesaparecenYVuelven) {
  Cliente fiel = Cliente::Tcp(servidor_.Puerto());
  const Bytes peticion = TramaTcp(1, 1, kLeerBobinas);
  const Bytes media(peticion.begin(), peticion.begin() + 5);
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    {
      Cliente efimero = Cliente::Tcp(servidor_.Puerto());  // comes, asks, goes without a word
      EXPECT_TRUE(Lee(efimero));
    }
    {
      Enchufe cortado(servidor_.Puerto());  // goes in the middle of a frame
      cortado.Enviar(media);
    }
    EXPECT_TRUE(Lee(fiel)) << vuelta;
  }
  ASSERT_TRUE(Clientes(1));
  // One that stops in the middle of a frame and stays is dropped, and its
  // place is free again.
  Enchufe colgado(servidor_.Puerto());
  colgado.Enviar(media);
  ASSERT_TRUE(Clientes(2));
  EXPECT_TRUE(colgado.CerradoPorElServidor());
  EXPECT_TRUE(Clientes(1));
  EXPECT_TRUE(Lee(fiel));
}

TEST_F(ModbusTcp, TramasMalformadas) {
  Cliente vecino = Cliente::Tcp(servidor_.Puerto());
  const Bytes buena = TramaTcp(0x4242, 1, kLeerBobinas);
  const Bytes respuesta_buena = {0x42, 0x42, 0, 0, 0, 5, 1, 0x01, 0x02, 0x00, 0x00};
  const struct {
    const char* trama;
    Bytes bytes;
    Bytes respuesta;  // nothing: no answer
    bool cierra;
  } casos[] = {
      {"protocolo 1", {0, 1, 0, 1, 0, 6, 1, 0x01, 0, 0, 0, 10}, {}, true},
      {"longitud 0", TramaTcp(2, 1, {}, 0), {}, true},
      {"longitud 1", TramaTcp(2, 1, {}, 1), {}, true},
      {"longitud 300", TramaTcp(2, 1, kLeerBobinas, 300), {}, true},
      {"función 2B con datos",
       TramaTcp(3, 1, {0x2B, 0x0E, 0x01, 0x00}),
       {0, 3, 0, 0, 0, 3, 1, 0xAB, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
       false},
      {"un byte de más",
       TramaTcp(4, 1, {0x01, 0x00, 0x00, 0x00, 0x0A, 0x00}),
       {0, 4, 0, 0, 0, 3, 1, 0x81, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE},
       false},
      {"cortada",
       TramaTcp(5, 1, {0x01, 0x00, 0x00}),
       {0, 5, 0, 0, 0, 3, 1, 0x81, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE},
       false},
      {"otra unidad", TramaTcp(6, 7, kLeerBobinas), {}, false},
      {"código 81",
       TramaTcp(7, 1, {0x81, 0x02}),
       {0, 7, 0, 0, 0, 3, 1, 0x81, MODBUS_EXCEPTION_ILLEGAL_FUNCTION},
       false},
  };
  for (const auto& caso : casos) {
    Enchufe e(servidor_.Puerto());
    e.Enviar(caso.bytes);
    if (caso.cierra) {
      EXPECT_TRUE(e.CerradoPorElServidor()) << caso.trama;
    } else {
      const std::size_t esperados = caso.respuesta.size() + respuesta_buena.size();
      e.Enviar(buena);  // the stream is still in step
      Bytes esperada = caso.respuesta;
      esperada.insert(esperada.end(), respuesta_buena.begin(), respuesta_buena.end());
      EXPECT_EQ(e.Recibir(esperados), esperada) << caso.trama;
    }
    EXPECT_TRUE(Lee(vecino)) << caso.trama;
  }
  EXPECT_EQ(servidor_.Estado().ajenas, 1u);
}

TEST_F(ModbusTcp, PeticionesSeguidasSinEsperar) {
  Enchufe e(servidor_.Puerto());
  Bytes tres;
  for (std::uint16_t t : {7, 8, 9}) {
    const Bytes trama = TramaTcp(t, 1, kLeerBobinas);
    tres.insert(tres.end(), trama.begin(), trama.end());
  }
  e.Enviar(tres);
  const Bytes respuestas = e.Recibir(33);
  ASSERT_EQ(respuestas.size(), 33u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(respuestas[11 * i + 1], 7 + i);
}

TEST_F(ModbusTcp, QuienTerminaDeEnviarRecibeSusRespuestas) {
  Enchufe e(servidor_.Puerto());
  e.Enviar(TramaTcp(1, 1, kLeerBobinas));
  const Bytes segunda = TramaTcp(2, 1, kLeerBobinas);
  e.Enviar(Bytes(segunda.begin(), segunda.begin() + 9));  // never completed, never answered
  e.TerminarEnvio();
  const Bytes respuesta = e.Recibir(12);
  EXPECT_EQ(respuesta, (Bytes{0, 1, 0, 0, 0, 5, 1, 0x01, 0x02, 0x00, 0x00}));
  EXPECT_TRUE(e.CerradoPorElServidor());
}

TEST_F(ModbusTcp, UnidadesQueAtiende) {
  Cliente c = Cliente::Tcp(servidor_.Puerto());
  for (int unidad : {1, 0, 255}) {
    modbus_set_slave(*c, unidad);
    EXPECT_TRUE(Lee(c)) << unidad;
  }
  c.Paciencia(200ms);
  modbus_set_slave(*c, 7);
  errno = 0;
  EXPECT_FALSE(Lee(c));
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_EQ(servidor_.Estado().ajenas, 1u);
}

TEST_F(ModbusTcp, ParaSinEsperarALosClientes) {
  auto servidor = std::make_unique<io::ServidorModbusTcp>(io::OpcionesModbusTcp{.puerto = 0});
  auto sirviente = std::make_unique<Sirviente>(*servidor);
  Cliente c = Cliente::Tcp(servidor->Puerto());
  ASSERT_TRUE(Lee(c));
  Enchufe colgado(servidor->Puerto());
  colgado.Enviar({0, 1, 0});
  Enchufe callado(servidor->Puerto());
  sirviente.reset();
  servidor.reset();
  EXPECT_FALSE(Lee(c));
  EXPECT_TRUE(colgado.CerradoPorElServidor(100));
  EXPECT_TRUE(callado.CerradoPorElServidor(100));
}

TEST(ModbusTcpEscucha, TodasLasInterfacesSoloSiSePide) {
  io::ServidorModbusTcp todas(io::OpcionesModbusTcp{.direccion = "0.0.0.0", .puerto = 0});
  Sirviente sirviente(todas);
  Cliente c = Cliente::Tcp(todas.Puerto());
  std::uint16_t r;
  EXPECT_EQ(modbus_read_registers(*c, 0, 1, &r), 1);
  EXPECT_EQ(io::OpcionesModbusTcp{}.direccion, "127.0.0.1");
  EXPECT_EQ(io::OpcionesModbusTcp{}.puerto, 5020);
}

TEST(ModbusTcpEscucha, MensajesDeError) {
  io::ServidorModbusTcp ocupante(io::OpcionesModbusTcp{.puerto = 0});
  const int ocupado = ocupante.Puerto();
  const std::string no_ipv4 = "' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)";
  const struct {
    io::OpcionesModbusTcp opciones;
    std::string mensaje;
  } casos[] = {
      {{.puerto = ocupado}, "El puerto " + std::to_string(ocupado) + " ya está en uso"},
      {{.direccion = "0.0.0.0", .puerto = ocupado},
       "El puerto " + std::to_string(ocupado) + " ya está en uso"},
      {{.direccion = "192.0.2.1", .puerto = 0}, "La dirección 192.0.2.1 no es de este equipo"},
      {{.direccion = "localhost"}, "La dirección 'localhost" + no_ipv4},
      {{.direccion = "300.1.2.3"}, "La dirección '300.1.2.3" + no_ipv4},
      {{.direccion = "0.1.2.3"}, "La dirección '0.1.2.3" + no_ipv4},
      {{.direccion = ""}, "La dirección '" + no_ipv4},
      {{.direccion = std::string("127.0.0.1\n", 10)}, "La dirección '127.0.0.1?" + no_ipv4},
      {{.puerto = 70000}, "El puerto 70000 no es válido: debe estar entre 1 y 65535"},
      {{.puerto = -1}, "El puerto -1 no es válido: debe estar entre 1 y 65535"},
      {{.unidad = 0}, "La unidad Modbus debe estar entre 1 y 247"},
      {{.unidad = 248}, "La unidad Modbus debe estar entre 1 y 247"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Mensaje([&] { io::ServidorModbusTcp s(caso.opciones); }), caso.mensaje);
  }
}

// Below 1024 an unprivileged user needs the capability; the message says
// how to grant it. Run in a child that gives up root, when it can.
TEST(ModbusTcpEscucha, PuertoPrivilegiadoSinPermiso) {
  int inicio = 1024;
  std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> inicio;
  if (inicio <= 1) GTEST_SKIP() << "este sistema deja a cualquiera usar el puerto 1";
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    ::close(tubo[0]);
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string m =
        Mensaje([] { io::ServidorModbusTcp s(io::OpcionesModbusTcp{.puerto = 1}); });
    const bool escrito = ::write(tubo[1], m.data(), m.size()) == static_cast<ssize_t>(m.size());
    ::_exit(escrito ? 0 : 3);
  }
  ::close(tubo[1]);
  const Bytes leido = Leer(tubo[0], 1000, 5000);
  ::close(tubo[0]);
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  if (WEXITSTATUS(estado) == 2) GTEST_SKIP() << "no se pudo dejar de ser root";
  const std::string mensaje(leido.begin(), leido.end());
  const std::string esperado =
      "No hay permiso para escuchar en el puerto 1: los puertos por debajo de 1024 necesitan la "
      "capacidad cap_net_bind_service (sudo setcap 'cap_net_bind_service=+ep' /";
  EXPECT_EQ(mensaje.substr(0, esperado.size()), esperado);
  EXPECT_EQ(mensaje.back(), ')');
}

// ---------------------------------------------------------------------------
// Modbus RTU: slave addresses, noise on the line, the line itself.

class ModbusRtu : public ::testing::Test {
 protected:
  void SetUp() override {
    io::OpcionesModbusRtu opciones;
    opciones.linea.dispositivo = pty_.nombre;
    servidor_ = std::make_unique<io::ServidorModbusRtu>(opciones);
    sirviente_ = std::make_unique<Sirviente>(*servidor_);
  }
  bool Lee(modbus_t* c) {
    std::uint8_t bits[io::kSalidasModbus];
    return modbus_read_bits(c, 0, io::kSalidasModbus, bits) == io::kSalidasModbus;
  }

  Pty pty_;
  std::unique_ptr<io::ServidorModbusRtu> servidor_;
  std::unique_ptr<Sirviente> sirviente_;
  Cliente cliente_ = Cliente::Rtu(pty_.maestro);
};

TEST_F(ModbusRtu, OtroEsclavoNoRecibeRespuestaYElSiguienteSi) {
  cliente_.Paciencia(200ms);
  for (int esclavo : {2, 247}) {
    modbus_set_slave(*cliente_, esclavo);
    errno = 0;
    EXPECT_FALSE(Lee(*cliente_)) << esclavo;
    EXPECT_EQ(errno, ETIMEDOUT);
    // The request right after one for another slave is a request, not
    // that slave's reply.
    modbus_set_slave(*cliente_, 1);
    EXPECT_TRUE(Lee(*cliente_)) << "después de " << esclavo;
  }
  EXPECT_EQ(servidor_->Estado().ajenas, 2u);
}

TEST_F(ModbusRtu, DifusionSeAplicaSinRespuesta) {
  cliente_.Paciencia(200ms);
  modbus_set_slave(*cliente_, MODBUS_BROADCAST_ADDRESS);
  errno = 0;
  EXPECT_EQ(modbus_write_bit(*cliente_, 3, 1), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  std::uint8_t bit;
  EXPECT_EQ(modbus_read_bits(*cliente_, 10, 1, &bit), -1);  // not even an exception
  EXPECT_EQ(errno, ETIMEDOUT);
  modbus_set_slave(*cliente_, 1);
  std::uint16_t palabra = 0;
  ASSERT_EQ(modbus_read_registers(*cliente_, 0, 1, &palabra), 1);
  EXPECT_EQ(palabra, 1u << 3);
  EXPECT_TRUE(servidor_->Salidas()[3]);
}

TEST_F(ModbusRtu, RuidoEnLaLineaSeDescarta) {
  const Bytes peticion = ConCrc({0x01, 0x01, 0x00, 0x00, 0x00, 0x0A});
  const Bytes respuesta = ConCrc({0x01, 0x01, 0x02, 0x00, 0x00});
  Bytes crc_malo = peticion;
  crc_malo.back() ^= 0x55;
  const struct {
    const char* ruido;
    Bytes bytes;
  } casos[] = {
      {"CRC erróneo", crc_malo},
      {"dirección reservada", {0xFF, 0xFF, 0x01, 0x02}},
      {"trama cortada", Bytes(peticion.begin(), peticion.begin() + 5)},
      {"longitud imposible", ConCrc({0x01, 0x10, 0x00, 0x00, 0x00, 0x7B, 0xFF})},
      {"código 81 con datos", ConCrc({0x01, 0x81, 0x02})},
  };
  std::uint64_t defectuosas = 0;
  for (const auto& caso : casos) {
    Escribir(pty_.maestro, caso.bytes);
    EXPECT_EQ(Leer(pty_.maestro, 1, 150), Bytes{}) << caso.ruido << ": nada responde";
    EXPECT_TRUE(Esperar([&] { return servidor_->Estado().defectuosas > defectuosas; }))
        << caso.ruido;
    defectuosas = servidor_->Estado().defectuosas;
    Escribir(pty_.maestro, peticion);
    EXPECT_EQ(Leer(pty_.maestro, respuesta.size(), 1000), respuesta) << "después de " << caso.ruido;
  }
}

TEST_F(ModbusRtu, OpcionesDelCOM) {
  ::setenv("MAQUETA_COM3", "/dev/ttyUSB7", 1);
  const io::OpcionesModbusRtu o = io::OpcionesModbusRtuEn(io::psCom3);
  ::unsetenv("MAQUETA_COM3");
  EXPECT_EQ(o.linea.dispositivo, "/dev/ttyUSB7");
  EXPECT_EQ(o.linea.baudios, 9600);
  EXPECT_EQ(o.linea.bits_datos, 8);
  EXPECT_EQ(o.linea.paridad, io::ParidadLinea::kPar);
  EXPECT_EQ(o.linea.bits_stop, 1);
  EXPECT_EQ(o.esclavo, 1);
}

TEST_F(ModbusRtu, LineaPerdidaDetieneElServidorConSuMensaje) {
  ASSERT_TRUE(Lee(*cliente_));
  pty_.Cerrar();
  EXPECT_TRUE(Esperar([&] { return sirviente_->Error().has_value(); }));
  EXPECT_EQ(sirviente_->Error(), io::kMensajeLineaPerdida);
  // Raised again at every later call.
  EXPECT_EQ(Mensaje([&] { servidor_->Atender(0ms); }), io::kMensajeLineaPerdida);
}

TEST(ModbusRtuApertura, MensajesDeError) {
  Pty pty;
  io::OpcionesModbusRtu opciones;
  opciones.linea.dispositivo = "/dev/no-existe-este-puerto";
  EXPECT_EQ(Mensaje([&] { io::ServidorModbusRtu s(opciones); }),
            io::MensajeApertura("/dev/no-existe-este-puerto", ENOENT));
  opciones.linea.dispositivo = pty.nombre;
  for (int esclavo : {0, 248}) {
    opciones.esclavo = esclavo;
    EXPECT_EQ(Mensaje([&] { io::ServidorModbusRtu s(opciones); }),
              "El número de esclavo Modbus debe estar entre 1 y 247");
  }
  // The line is held exclusively while the server runs.
  opciones.esclavo = 1;
  io::ServidorModbusRtu primero(opciones);
  EXPECT_EQ(Mensaje([&] { io::ServidorModbusRtu s(opciones); }),
            io::MensajeApertura(pty.nombre, EBUSY));
}

}  // namespace
