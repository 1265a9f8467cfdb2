#include "io/modbus_mapa.h"

#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/error.h"

namespace io {

namespace {

constexpr std::uint16_t kMascaraSalidas = (1u << kSalidasModbus) - 1;

std::uint16_t Palabra(const std::uint8_t* bits, int n) {
  std::uint16_t palabra = 0;
  for (int k = 0; k < n; ++k) {
    if (bits[k] != 0) palabra |= static_cast<std::uint16_t>(1u << k);
  }
  return palabra;
}

// Write and read (17) reads back after writing: the bits that are no
// output are dropped from the request, so that the reply shows what the
// map keeps.
void LimitarEscrituraYLectura(std::uint8_t* peticion, int cabecera, int longitud) {
  if (peticion[cabecera] != MODBUS_FC_WRITE_AND_READ_REGISTERS) return;
  const int escritos = (peticion[cabecera + 7] << 8) | peticion[cabecera + 8];
  for (int i = 0; i < escritos && cabecera + 10 + 2 * i < longitud; ++i) {
    peticion[cabecera + 10 + 2 * i] &= kMascaraSalidas >> 8;
  }
}

void PonerBits(std::uint16_t palabra, std::uint8_t* bits, int n) {
  for (int k = 0; k < n; ++k) bits[k] = (palabra >> k) & 1u;
}

// What libmodbus answers against a mapping. Read Exception Status (07) is
// left out: modbus_reply sends nothing for it.
bool FuncionAdmitida(int funcion) {
  switch (funcion) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
    case MODBUS_FC_REPORT_SLAVE_ID:
    case MODBUS_FC_MASK_WRITE_REGISTER:
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
      return true;
    default:
      return false;
  }
}

// Function codes 1 to 127 name requests; 0 names none, and the others are
// reserved for exception replies.
bool FuncionValida(int funcion) {
  return funcion >= 1 && funcion <= 127;
}

// The Modbus CRC of the bytes, as it travels: low byte first.
std::uint16_t Crc(const std::uint8_t* datos, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= datos[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

bool EscribeRegistros(int funcion) {
  return funcion == MODBUS_FC_WRITE_SINGLE_REGISTER ||
         funcion == MODBUS_FC_WRITE_MULTIPLE_REGISTERS ||
         funcion == MODBUS_FC_MASK_WRITE_REGISTER || funcion == MODBUS_FC_WRITE_AND_READ_REGISTERS;
}

}  // namespace

MapaModbus::MapaModbus()
    : mapa_(modbus_mapping_new_start_address(0, kSalidasModbus, 0, kDetectoresModbus, 0, 1, 0, 1)) {
  if (mapa_ == nullptr) throw ErrorMaqueta("No se pudo preparar el mapa Modbus");
}

MapaModbus::~MapaModbus() {
  modbus_mapping_free(mapa_);
}

SalidasModbus MapaModbus::Salidas() const {
  std::lock_guard cerrojo(mutex_);
  SalidasModbus salidas{};
  for (int k = 0; k < kSalidasModbus; ++k) salidas[k] = mapa_->tab_bits[k] != 0;
  return salidas;
}

DetectoresModbus MapaModbus::Detectores() const {
  std::lock_guard cerrojo(mutex_);
  DetectoresModbus detectores{};
  for (int k = 0; k < kDetectoresModbus; ++k) detectores[k] = mapa_->tab_input_bits[k] != 0;
  return detectores;
}

void MapaModbus::PonerDetectores(const DetectoresModbus& detectores) {
  std::lock_guard cerrojo(mutex_);
  for (int k = 0; k < kDetectoresModbus; ++k) mapa_->tab_input_bits[k] = detectores[k] ? 1 : 0;
  mapa_->tab_input_registers[0] = Palabra(mapa_->tab_input_bits, kDetectoresModbus);
}

int MapaModbus::Responder(modbus_t* ctx, const std::uint8_t* peticion, int longitud) {
  const int funcion = peticion[modbus_get_header_length(ctx)];
  std::lock_guard cerrojo(mutex_);
  const int rc = modbus_reply(ctx, peticion, longitud, mapa_);
  // After a refused write the views already agree; doing this anyway is
  // harmless.
  if (funcion == MODBUS_FC_WRITE_SINGLE_COIL || funcion == MODBUS_FC_WRITE_MULTIPLE_COILS) {
    mapa_->tab_registers[0] = Palabra(mapa_->tab_bits, kSalidasModbus);
  } else if (EscribeRegistros(funcion)) {
    mapa_->tab_registers[0] &= kMascaraSalidas;
    PonerBits(mapa_->tab_registers[0], mapa_->tab_bits, kSalidasModbus);
  }
  return rc;
}

int LongitudTramaTcp(const std::uint8_t* datos, std::size_t n) {
  constexpr int kCabecera = 7;  // transaction (2), protocol (2), length (2), unit (1)
  if (n < kCabecera) return 0;
  if (datos[2] != 0 || datos[3] != 0) return -1;
  const int longitud = (datos[4] << 8) | datos[5];  // unit, function and data
  if (longitud < 2 || longitud > MODBUS_TCP_MAX_ADU_LENGTH - 6) return -1;
  return 6 + longitud;
}

TraductorModbus::TraductorModbus(TransporteModbus transporte, int unidad)
    : transporte_(transporte), unidad_(unidad) {
  // The contexts are never connected: they only lend their backend
  // (framing, check sum, reply header) to the socket pair.
  ctx_ = transporte == TransporteModbus::kTcp ? modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT)
                                              : modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
  if (ctx_ == nullptr) throw ErrorMaqueta("No se pudo preparar el servidor Modbus");
  // The request is all in the pair and followed by an end of file, so
  // libmodbus never has to wait; its shortest waits are only a safeguard.
  // The response time-out is also what it sleeps before discarding input
  // after some exceptions.
  modbus_set_indication_timeout(ctx_, 0, 1);
  modbus_set_byte_timeout(ctx_, 0, 1);
  modbus_set_response_timeout(ctx_, 0, 1);
}

TraductorModbus::~TraductorModbus() {
  modbus_free(ctx_);  // leaves any socket alone
}

void TraductorModbus::AbrirPar() {
  int par[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par) != 0) {
    throw ErrorMaqueta("No se pudo preparar el servidor Modbus: demasiados ficheros abiertos");
  }
  lado_libmodbus_ = par[0];
  lado_nuestro_ = par[1];
  // libmodbus waits on its socket with select(): a descriptor beyond
  // FD_SETSIZE would write past the fd_set.
  if (lado_libmodbus_ >= FD_SETSIZE) {
    CerrarPar();
    throw ErrorMaqueta("No se pudo preparar el servidor Modbus: demasiados ficheros abiertos");
  }
  modbus_set_socket(ctx_, lado_libmodbus_);
}

void TraductorModbus::CerrarPar() noexcept {
  modbus_set_socket(ctx_, -1);
  if (lado_libmodbus_ >= 0) ::close(lado_libmodbus_);
  if (lado_nuestro_ >= 0) ::close(lado_nuestro_);
  lado_libmodbus_ = lado_nuestro_ = -1;
}

bool TraductorModbus::Nuestra(int unidad) const {
  if (unidad == unidad_ || unidad == 0) return true;
  // Over TCP the address is the server's; 255 is what a client sends when
  // the unit id means nothing.
  return transporte_ == TransporteModbus::kTcp && unidad == MODBUS_TCP_SLAVE;
}

// modbus_receive over the bytes; returns what it returns, with its errno.
// Bytes that end before the request does read as ECONNRESET (the end of
// file), not as a time-out.
int TraductorModbus::Analizar(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion) {
  n = std::min<std::size_t>(n, MODBUS_MAX_ADU_LENGTH);
  if (::send(lado_nuestro_, datos, n, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(n) ||
      ::shutdown(lado_nuestro_, SHUT_WR) != 0) {
    errno = EIO;
    return -1;
  }
  return modbus_receive(ctx_, peticion);
}

std::string TraductorModbus::Recoger() {
  std::string respuesta;
  char trozo[512];
  for (;;) {
    const ssize_t n = ::recv(lado_nuestro_, trozo, sizeof trozo, MSG_DONTWAIT);
    if (n <= 0) return respuesta;
    respuesta.append(trozo, static_cast<std::size_t>(n));
  }
}

std::string TraductorModbus::Excepcion(const std::uint8_t* peticion, int codigo) {
  modbus_reply_exception(ctx_, peticion, static_cast<unsigned>(codigo));
  return Recoger();
}

// Exception 01 for a code that names no function: the reply carries the
// code with its top bit set (libmodbus would add 0x80 and lose the bit of
// 80 to FF).
std::string TraductorModbus::ExcepcionSinFuncion(const std::uint8_t* peticion) {
  const int cabecera = modbus_get_header_length(ctx_);
  std::uint8_t copia[MODBUS_TCP_MAX_ADU_LENGTH] = {};
  std::copy(peticion, peticion + cabecera + 1, copia);
  copia[cabecera] &= 0x7F;
  return Excepcion(copia, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
}

Tramitacion TraductorModbus::Tramitar(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n) {
  Tramitacion t;
  if (n == 0) return t;
  AbrirPar();
  struct Cierre {
    TraductorModbus* traductor;
    ~Cierre() { traductor->CerrarPar(); }
  } cierre{this};
  std::uint8_t peticion[MODBUS_MAX_ADU_LENGTH] = {};
  const int longitud = transporte_ == TransporteModbus::kTcp ? AnalizarTcp(datos, n, peticion, t)
                                                             : AnalizarRtu(datos, n, peticion, t);
  if (longitud <= 0) return t;
  LimitarEscrituraYLectura(peticion, modbus_get_header_length(ctx_), longitud);
  mapa.Responder(ctx_, peticion, longitud);
  t.respuesta = Recoger();
  if (t.resultado == ResultadoTrama::kRespondida && t.respuesta.empty()) {
    t.resultado = ResultadoTrama::kDefectuosa;
  }
  return t;
}

// The length of the request in `peticion` when the map is to answer it;
// otherwise 0, with `t` already telling what happened.
int TraductorModbus::AnalizarTcp(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion,
                                 Tramitacion& t) {
  t.consumidos = n;
  t.resultado = ResultadoTrama::kRespondida;
  if (n < 8) {
    t.resultado = ResultadoTrama::kDefectuosa;
    return 0;
  }
  if (!Nuestra(datos[6])) {
    t.resultado = ResultadoTrama::kAjena;
    return 0;
  }
  if (!FuncionValida(datos[7])) {
    t.respuesta = ExcepcionSinFuncion(datos);
    return 0;
  }
  const int rc = Analizar(datos, n, peticion);
  // The MBAP length delimits the frame: whatever the function, the stream
  // stays in step and the client gets an answer.
  if (!FuncionAdmitida(datos[7])) {
    t.respuesta = Excepcion(datos, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return 0;
  }
  if (rc != static_cast<int>(n)) {
    t.respuesta = Excepcion(datos, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    return 0;
  }
  return rc;
}

int TraductorModbus::AnalizarRtu(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion,
                                 Tramitacion& t) {
  // Addresses above 247 are reserved: nothing valid starts that way. For
  // the others libmodbus checks the CRC only of the slave it serves, so it
  // is told to serve this one and the address is judged afterwards; a
  // request for another slave is then simply not answered.
  t.consumidos = n;
  t.resultado = ResultadoTrama::kDefectuosa;
  if (datos[0] > 247) return 0;
  if (n >= 2 && !FuncionValida(datos[1])) return SinFuncionRtu(datos, n, t);
  modbus_set_slave(ctx_, datos[0]);
  const int rc = Analizar(datos, n, peticion);
  if (rc <= 0) {
    if (rc < 0 && errno == ECONNRESET) {
      t.resultado = ResultadoTrama::kIncompleta;
      t.consumidos = 0;
    }
    return 0;
  }
  t.consumidos = static_cast<std::size_t>(rc);
  if (!Nuestra(datos[0])) {
    t.resultado = ResultadoTrama::kAjena;
    return 0;
  }
  const bool difusion = datos[0] == MODBUS_BROADCAST_ADDRESS;
  t.resultado = difusion ? ResultadoTrama::kDifundida : ResultadoTrama::kRespondida;
  if (!FuncionAdmitida(peticion[1])) {
    if (!difusion) t.respuesta = Excepcion(peticion, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return 0;
  }
  return rc;
}

// A code that names no function over RTU: like any function without data,
// the address, the code and the CRC. libmodbus itself would wait for four
// bytes of data after code 0.
int TraductorModbus::SinFuncionRtu(const std::uint8_t* datos, std::size_t n, Tramitacion& t) {
  constexpr std::size_t kLongitud = 4;
  if (n < kLongitud) {
    t.resultado = ResultadoTrama::kIncompleta;
    t.consumidos = 0;
    return 0;
  }
  t.consumidos = kLongitud;
  t.resultado = ResultadoTrama::kDefectuosa;
  if (Crc(datos, 2) != (datos[2] | (datos[3] << 8))) return 0;
  if (!Nuestra(datos[0])) {
    t.resultado = ResultadoTrama::kAjena;
  } else if (datos[0] == MODBUS_BROADCAST_ADDRESS) {
    t.resultado = ResultadoTrama::kDifundida;
  } else {
    t.resultado = ResultadoTrama::kRespondida;
    t.respuesta = ExcepcionSinFuncion(datos);
  }
  return 0;
}

}  // namespace io
