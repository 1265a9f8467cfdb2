#include "io/inves.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using io::EntradasInves;
using io::EscrituraRegistro;
using io::TInves;

constexpr std::uint16_t D = 0x378;  // data
constexpr std::uint16_t E = 0x379;  // status
constexpr std::uint16_t C = 0x37A;  // control

// Two control writes: one counting pulse.
std::vector<EscrituraRegistro> Pulsos(int n) {
  std::vector<EscrituraRegistro> w;
  for (int i = 0; i < n; ++i) w.insert(w.end(), {{C, 0x01}, {C, 0x09}});
  return w;
}

std::vector<EscrituraRegistro> operator+(std::vector<EscrituraRegistro> a,
                                         const std::vector<EscrituraRegistro>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A board on a simulated register file.
struct Placa {
  Placa() {
    auto r = std::make_unique<io::RegistrosSimulados>();
    registros = r.get();
    inves = std::make_unique<TInves>(std::move(r));
  }
  io::RegistrosSimulados* registros;
  std::unique_ptr<TInves> inves;
};

class Inves : public ::testing::Test {
 protected:
  Placa placa_;
  io::RegistrosSimulados* registros_ = placa_.registros;
  TInves* inves_ = placa_.inves.get();
};

TEST_F(Inves, DireccionesDeLaBase) {
  EXPECT_EQ(inves_->BaseHexLPT1(), "378");
  EXPECT_EQ(inves_->PuertoDatos(), 0x378);
  EXPECT_EQ(inves_->PuertoEstado(), 0x379);
  EXPECT_EQ(inves_->PuertoControl(), 0x37A);
  EXPECT_TRUE(registros_->Accesos().empty());  // the constructor touches no register

  inves_->SetBaseHexLPT1("278");
  EXPECT_EQ(inves_->PuertoDatos(), 0x278);
  EXPECT_EQ(inves_->PuertoEstado(), 0x279);
  EXPECT_EQ(inves_->PuertoControl(), 0x27A);

  try {
    inves_->SetBaseHexLPT1("37G");
    ADD_FAILURE();
  } catch (const io::ErrorMaqueta& e) {
    EXPECT_STREQ(e.what(), "'$37G' is not a valid integer value");
  }
  EXPECT_EQ(inves_->BaseHexLPT1(), "37G");  // stored before the conversion
  EXPECT_EQ(inves_->PuertoDatos(), 0x278);
  EXPECT_EQ(inves_->PuertoEstado(), 0x279);
  EXPECT_EQ(inves_->PuertoControl(), 0x27A);
}

TEST_F(Inves, BaseQueNoEsHexadecimal) {
  // The message shows control characters as '?': a NUL would cut it short.
  const struct {
    std::string texto;
    std::string en_mensaje;
  } casos[] = {
      {"", ""},
      {"x", "x"},
      {"0x378", "0x378"},
      {"$378", "$378"},
      {"&H378", "&H378"},
      {" 378", " 378"},
      {"378 ", "378 "},
      {"37 8", "37 8"},
      {"-1", "-1"},
      {"+378", "+378"},
      {"FFFFFFFFF", "FFFFFFFFF"},  // nine digits
      {"100000000", "100000000"},
      {"３７８", "３７８"},  // full-width digits
      {"37ñ", "37ñ"},
      {"378\n", "378?"},
      {std::string("37\0"
                   "8",
                   4),
       "37?8"},
      {"\t378\x7F", "?378?"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.en_mensaje);
    Placa f;
    f.inves->SetBaseHexLPT1("278");
    try {
      f.inves->SetBaseHexLPT1(c.texto);
      ADD_FAILURE() << "accepted";
    } catch (const io::ErrorMaqueta& e) {
      EXPECT_EQ(e.what(), "'$" + c.en_mensaje + "' is not a valid integer value");
    }
    EXPECT_EQ(f.inves->BaseHexLPT1(), c.texto);  // stored before the conversion
    EXPECT_EQ(f.inves->PuertoDatos(), 0x278);
    EXPECT_EQ(f.inves->PuertoEstado(), 0x279);
    EXPECT_EQ(f.inves->PuertoControl(), 0x27A);
  }
}

TEST_F(Inves, BasesHexadecimalesExtremas) {
  // The addresses are 32-bit integers that wrap round; the registers see
  // their low 16 bits.
  const struct {
    const char* texto;
    int datos, estado, control;
    std::uint16_t registro_datos, registro_control;
  } casos[] = {
      {"3bc", 0x3BC, 0x3BD, 0x3BE, 0x3BC, 0x3BE},
      {"000000000378", 0x378, 0x379, 0x37A, 0x378, 0x37A},
      {"0", 0, 1, 2, 0, 2},
      {"FFFE", 0xFFFE, 0xFFFF, 0x10000, 0xFFFE, 0x0000},
      {"12345678", 0x12345678, 0x12345679, 0x1234567A, 0x5678, 0x567A},
      {"7FFFFFFF", INT32_MAX, INT32_MIN, INT32_MIN + 1, 0xFFFF, 0x0001},
      {"FFFFFFFF", -1, 0, 1, 0xFFFF, 0x0001},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    Placa f;
    f.inves->SetBaseHexLPT1(c.texto);
    EXPECT_EQ(f.inves->PuertoDatos(), c.datos);
    EXPECT_EQ(f.inves->PuertoEstado(), c.estado);
    EXPECT_EQ(f.inves->PuertoControl(), c.control);
    f.inves->ActivarSalida(1);
    EXPECT_EQ(f.registros->Escrituras().front(), (EscrituraRegistro{c.registro_datos, 1}));
    EXPECT_EQ(f.registros->Escrituras().back(), (EscrituraRegistro{c.registro_control, 4}));
  }
}

TEST_F(Inves, Inicializar) {
  inves_->ActivarSalida(3);
  inves_->ActivarSalida(10);
  registros_->BorrarEscrituras();
  inves_->InicializarInves();
  EXPECT_EQ(registros_->Escrituras(), (std::vector<EscrituraRegistro>{
                                          {C, 0x0D}, {C, 0x09}, {C, 0x00}, {C, 0x04}, {C, 0x0C}}));
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(inves_->EstadoSalidas(n), 0) << n;
}

TEST_F(Inves, SecuenciasDeSalidas) {
  struct Orden {
    int salida;
    bool activar;
  };
  const struct {
    const char* nombre;
    std::vector<Orden> antes;
    std::vector<Orden> ordenes;
    std::vector<EscrituraRegistro> escrituras;
    std::vector<int> encendidas;  // afterwards
  } casos[] = {
      {"1 y 4",
       {},
       {{1, true}, {4, true}},
       {{D, 1}, {C, 4}, {D, 1}, {C, 4}, {D, 9}, {C, 4}, {D, 9}, {C, 4}},
       {1, 4}},
      {"apagar 4", {{1, true}, {4, true}}, {{4, false}}, {{D, 1}, {C, 4}, {D, 1}, {C, 4}}, {1}},
      {"8 es el bit 7", {}, {{8, true}}, {{D, 0x80}, {C, 4}, {D, 0x80}, {C, 4}}, {8}},
      {"10 desde apagado",
       {},
       {{10, true}},
       Pulsos(2) + std::vector<EscrituraRegistro>{{D, 0}, {C, 4}},
       {10}},
      {"10 otra vez", {{10, true}}, {{10, true}}, {{D, 0}, {C, 4}}, {10}},
      {"9 desde apagado",
       {},
       {{9, true}},
       Pulsos(1) + std::vector<EscrituraRegistro>{{D, 0}, {C, 4}},
       {9}},
      {"9 con 10 encendida",
       {{10, true}},
       {{9, true}},
       Pulsos(1) + std::vector<EscrituraRegistro>{{D, 0}, {C, 4}},
       {9, 10}},
      {"apagar 9 con 10 encendida",
       {{9, true}, {10, true}},
       {{9, false}},
       Pulsos(3) + std::vector<EscrituraRegistro>{{D, 0}, {C, 4}},
       {10}},
      {"apagar 10 con 9 encendida",
       {{9, true}, {10, true}},
       {{10, false}},
       Pulsos(2) + std::vector<EscrituraRegistro>{{D, 0}, {C, 4}},
       {9}},
      {"apagar 9 ya apagada", {}, {{9, false}}, {{D, 0}, {C, 4}}, {}},
      {"5 no toca 9",
       {{9, true}, {2, true}},
       {{5, true}},
       {{D, 0x12}, {C, 4}, {D, 0x12}, {C, 4}},
       {2, 5, 9}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Placa f;
    for (const Orden& o : c.antes) {
      o.activar ? f.inves->ActivarSalida(o.salida) : f.inves->DesactivarSalida(o.salida);
    }
    f.registros->BorrarEscrituras();
    for (const Orden& o : c.ordenes) {
      o.activar ? f.inves->ActivarSalida(o.salida) : f.inves->DesactivarSalida(o.salida);
    }
    EXPECT_EQ(f.registros->Escrituras(), c.escrituras);
    std::vector<int> encendidas;
    for (int n = 1; n <= 10; ++n) {
      if (f.inves->EstadoSalidas(n)) encendidas.push_back(n);
    }
    EXPECT_EQ(encendidas, c.encendidas);
  }
}

TEST_F(Inves, SalidasQueNoExisten) {
  for (int n : {11, 0, 255}) {
    for (bool activar : {true, false}) {
      try {
        activar ? inves_->ActivarSalida(n) : inves_->DesactivarSalida(n);
        ADD_FAILURE() << n;
      } catch (const io::ErrorMaqueta& e) {
        EXPECT_EQ(e.what(), "no existe la salida " + std::to_string(n));
      }
    }
  }
  EXPECT_TRUE(registros_->Accesos().empty());
}

TEST_F(Inves, LeerEntradasEnDosGrupos) {
  registros_->EstadoConControl(0x04, 0x78);
  registros_->EstadoConControl(0x05, 0x80);
  EntradasInves e{};
  inves_->LeerEntradas(e);
  EXPECT_EQ(e, (EntradasInves{0, 0, 0, 0, 1, 1, 1, 1, 0, 1}));
  // Each status read right after its control write.
  EXPECT_EQ(
      registros_->Accesos(),
      (std::vector<io::AccesoRegistro>{
          {false, C, 0x04}, {true, E, 0x78}, {false, C, 0x05}, {true, E, 0x80}, {false, C, 0x04}}));
}

TEST_F(Inves, LeerEntradasBitABit) {
  const struct {
    std::uint8_t a, b;  // status under control 04 and 05
    EntradasInves entradas;
  } casos[] = {
      {0x80, 0x80, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0x00, 0x00, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},  // BUSY low: inputs 9 and 10 high
      {0x87, 0x87, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // bits 0 to 2 ignored
      {0x88, 0x80, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {0x80, 0xC0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {0x80, 0x08, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : casos) {
    registros_->EncolarEstados({c.a, c.b});
    EntradasInves e{};
    inves_->LeerEntradas(e);
    EXPECT_EQ(e, c.entradas) << std::hex << int(c.a) << " " << int(c.b);
  }
}

TEST_F(Inves, ElRegistroSimuladoDaLasEntradasPuestas) {
  const EntradasInves casos[] = {{1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
                                 {0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  for (const EntradasInves& puestas : casos) {
    registros_->PonerEntradas(puestas);
    EntradasInves leidas{};
    inves_->LeerEntradas(leidas);
    EXPECT_EQ(leidas, puestas);
  }
}

TEST_F(Inves, OtraBaseOtrosRegistros) {
  inves_->SetBaseHexLPT1("278");
  inves_->ActivarSalida(2);
  EntradasInves e{};
  inves_->LeerEntradas(e);
  EXPECT_EQ(registros_->Accesos(), (std::vector<io::AccesoRegistro>{{false, 0x278, 2},
                                                                    {false, 0x27A, 4},
                                                                    {false, 0x278, 2},
                                                                    {false, 0x27A, 4},
                                                                    {false, 0x27A, 4},
                                                                    {true, 0x279, 0x80},
                                                                    {false, 0x27A, 5},
                                                                    {true, 0x279, 0x80},
                                                                    {false, 0x27A, 4}}));
}

// What RegistrosPpdev asked of ppdev; it outlives the registers.
struct LlamadasVistas {
  struct Llamada {
    unsigned long peticion;
    int byte;  // the byte passed in, -1 for none
    bool operator==(const Llamada&) const = default;
  };
  bool fallar_apertura = false;
  bool fallar_reserva = false;
  std::string abierto;
  std::vector<Llamada> llamadas;
  std::vector<int> cerrados;
};

// Records the ppdev calls; reads answer 0x5A.
class PpdevGrabado : public io::LlamadasPpdev {
 public:
  static constexpr int kFd = 42;
  explicit PpdevGrabado(LlamadasVistas& vistas) : v_(vistas) {}

  int Abrir(const std::string& dispositivo) override {
    v_.abierto = dispositivo;
    return v_.fallar_apertura ? -1 : kFd;
  }
  int Ioctl(int fd, unsigned long peticion, unsigned char* byte) override {
    EXPECT_EQ(fd, kFd);
    v_.llamadas.push_back({peticion, byte != nullptr ? *byte : -1});
    if (peticion == PPCLAIM && v_.fallar_reserva) return -1;
    if (byte != nullptr &&
        (peticion == PPRDATA || peticion == PPRSTATUS || peticion == PPRCONTROL)) {
      *byte = 0x5A;
    }
    return 0;
  }
  void Cerrar(int fd) override { v_.cerrados.push_back(fd); }

 private:
  LlamadasVistas& v_;
};

TEST(RegistrosPpdev, PeticionDeCadaRegistro) {
  using L = LlamadasVistas::Llamada;
  const struct {
    bool lectura;
    std::uint16_t direccion;
    std::uint8_t valor;      // written
    std::vector<L> llamada;  // what reaches ppdev
    std::uint8_t leido;      // what a read gives
  } casos[] = {
      {false, 0x378, 0x12, {{PPWDATA, 0x12}}, 0},
      {false, 0x379, 0x34, {}, 0},  // the status register is read-only
      {false, 0x37A, 0x05, {{PPWCONTROL, 0x05}}, 0},
      {true, 0x378, 0, {{PPRDATA, 0x80}}, 0x5A},
      {true, 0x379, 0, {{PPRSTATUS, 0x80}}, 0x5A},
      {true, 0x37A, 0, {{PPRCONTROL, 0x80}}, 0x5A},
      {true, 0x37B, 0, {}, io::kEstadoSinEntradas},  // no register there
      // Other bases: the offset within the block of four counts.
      {false, 0x278, 0xFF, {{PPWDATA, 0xFF}}, 0},
      {true, 0x279, 0, {{PPRSTATUS, 0x80}}, 0x5A},
      {false, 0x3BE, 0x09, {{PPWCONTROL, 0x09}}, 0},
  };
  LlamadasVistas g;
  {
    io::RegistrosPpdev registros("/dev/parport7", std::make_unique<PpdevGrabado>(g));
    EXPECT_EQ(g.abierto, "");  // nothing before the first access
    bool primera = true;
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << c.direccion << (c.lectura ? " read" : " write"));
      g.llamadas.clear();
      std::uint8_t leido = 0;
      if (c.lectura) {
        leido = registros.Leer(c.direccion);
      } else {
        registros.Escribir(c.direccion, c.valor);
      }
      std::vector<L> esperado = c.llamada;
      if (std::exchange(primera, false)) esperado.insert(esperado.begin(), {PPCLAIM, -1});
      EXPECT_EQ(g.llamadas, esperado);
      EXPECT_EQ(leido, c.leido);
    }
    EXPECT_EQ(g.abierto, "/dev/parport7");
    g.llamadas.clear();
  }
  EXPECT_EQ(g.llamadas, (std::vector<L>{{PPRELEASE, -1}}));
  EXPECT_EQ(g.cerrados, std::vector<int>{PpdevGrabado::kFd});
}

TEST(RegistrosPpdev, SinPuertoQueReservarLaPlacaFalta) {
  for (const bool falla_apertura : {true, false}) {
    SCOPED_TRACE(falla_apertura ? "open fails" : "PPCLAIM fails");
    LlamadasVistas g;
    g.fallar_apertura = falla_apertura;
    g.fallar_reserva = !falla_apertura;
    {
      io::RegistrosPpdev registros("/dev/parport7", std::make_unique<PpdevGrabado>(g));
      testing::internal::CaptureStderr();
      registros.Escribir(0x378, 1);
      EXPECT_EQ(registros.Leer(0x379), io::kEstadoSinEntradas);
      EXPECT_FALSE(registros.Presente());
      EXPECT_NE(testing::internal::GetCapturedStderr().find("/dev/parport7"), std::string::npos);
    }
    // Only the failed claim, if it got that far; the descriptor closed once.
    EXPECT_EQ(g.llamadas.size(), falla_apertura ? 0u : 1u);
    EXPECT_EQ(g.cerrados.size(), falla_apertura ? 0u : 1u);
  }
}

TEST(InvesSinPuerto, PlacaAusente) {
  TInves inves(std::make_unique<io::RegistrosPpdev>("/dev/no-existe-parport"));
  testing::internal::CaptureStderr();
  inves.InicializarInves();
  inves.ActivarSalida(1);
  EntradasInves e{};
  e.fill(7);
  inves.LeerEntradas(e);
  inves.LeerEntradas(e);
  const std::string avisos = testing::internal::GetCapturedStderr();
  EXPECT_EQ(e, EntradasInves{});
  EXPECT_NE(avisos.find("/dev/no-existe-parport"), std::string::npos);
  EXPECT_EQ(std::count(avisos.begin(), avisos.end(), '\n'), 1) << avisos;
}

// The notice gets the warning once, as standard error does.
TEST(InvesSinPuerto, ElAvisoLlegaUnaVez) {
  auto registros = std::make_unique<io::RegistrosPpdev>("/dev/no-existe-parport");
  std::vector<std::string> avisos;
  registros->PonerAviso([&](const std::string& m) { avisos.push_back(m); });
  TInves inves(std::move(registros));
  testing::internal::CaptureStderr();
  inves.InicializarInves();
  EntradasInves e{};
  inves.LeerEntradas(e);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], io::MensajePuertoParalelo("/dev/no-existe-parport", ENOENT));
}

}  // namespace
