// The cycle and what it returns: the valve rule, the result a window paints
// from (valve labels, caption colours, lamps, beep, rest) and the captions
// of each mode, in manual mode and with the flags of the device modes.
#include "link/ciclo.h"

#include <gtest/gtest.h>

#include "comun.h"
#include "sim/maqueta.h"

namespace {

using sim::cl3DLight;
using sim::clYellow;

// The bistable rule, valve by valve: (a, b) is the image of the two coils,
// (antes) the outputs before, (despues) after.
struct CasoValvula {
  bool a, b;
  bool antesPar, antesImpar;
  bool despuesPar, despuesImpar;
};

constexpr CasoValvula kCasosValvula[] = {
    {1, 0, 0, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 1}, {0, 1, 1, 1, 0, 1},
    {1, 1, 0, 0, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 1},
    {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0},
};

TEST(AplicarSalidasLeidas, EachValveFollowsTheBistableRuleAlone) {
  for (const CasoValvula& c : kCasosValvula) {
    for (std::size_t v = 0; v < 4; ++v) {
      sim::EstadoMaqueta e;
      e.Salidas.fill(false);
      e.Salidas[2 * v] = c.antesPar;
      e.Salidas[2 * v + 1] = c.antesImpar;
      e.SalidasLeidas.fill(false);
      e.SalidasLeidas[2 * v] = c.a;
      e.SalidasLeidas[2 * v + 1] = c.b;
      auto esperado = e.Salidas;
      esperado[2 * v] = c.despuesPar;
      esperado[2 * v + 1] = c.despuesImpar;

      enlace::AplicarSalidasLeidas(e);
      EXPECT_EQ(e.Salidas, esperado) << "valve " << v + 1 << " image " << c.a << c.b << " before "
                                     << c.antesPar << c.antesImpar;
    }
  }
}

TEST(AplicarSalidasLeidas, HandAndFeederFollowTheirSignal) {
  sim::EstadoMaqueta e;
  e.Salidas[8] = true;
  e.Salidas[9] = false;
  e.SalidasLeidas.fill(false);
  e.SalidasLeidas[9] = true;
  enlace::AplicarSalidasLeidas(e);
  EXPECT_FALSE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
}

// The cycle with the window as its only source.
class CicloManual : public ::testing::Test {
 protected:
  CicloManual() { ciclo.PonerFuente(enlace::Ranura::kManual, &manual); }
  enlace::ResultadoCiclo Salidas() {
    enlace::ResultadoCiclo r;
    r.salidas_cambiadas = ciclo.ActualizarSalidas(r);
    return r;
  }
  static std::string Valvula(const enlace::ResultadoCiclo& r, int v) {
    return r.rotulos_valvulas[static_cast<std::size_t>(v)].value_or("(sin cambio)");
  }

  sim::EstadoMaqueta e;
  enlace::FuenteManual manual;
  enlace::Ciclo ciclo{e};
};

TEST_F(CicloManual, TheImageChangesOnceAndColoursTheOutputCaptionsYellow) {
  // Start outputs S1, S3, S4, S6; the remembered image is all off.
  enlace::ResultadoCiclo r = Salidas();
  ASSERT_TRUE(r.salidas_cambiadas);
  EXPECT_EQ(e.SalidasLeidas, e.Salidas);
  ASSERT_TRUE(r.colores_salidas);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ((*r.colores_salidas)[k], e.Salidas[k] ? clYellow : cl3DLight) << k;
  }
  EXPECT_EQ(Valvula(r, 0), "A-");
  EXPECT_EQ(Valvula(r, 1), "B-");
  EXPECT_EQ(Valvula(r, 2), "C+");
  EXPECT_EQ(Valvula(r, 3), "D+");

  EXPECT_FALSE(Salidas().salidas_cambiadas);

  e.Salidas[0] = true;  // both coils of valve 1
  e.Salidas[9] = true;
  const auto salidas = e.Salidas;
  r = Salidas();
  ASSERT_TRUE(r.salidas_cambiadas);
  EXPECT_EQ(e.Salidas, salidas) << "in manual mode the rule changes nothing";
  EXPECT_EQ(Valvula(r, 0), "A-");
  EXPECT_EQ((*r.colores_salidas)[0], clYellow);
  EXPECT_EQ((*r.colores_salidas)[9], clYellow);
}

TEST_F(CicloManual, ValveLabelsUseTheNamesCutToThreeAndKeepTheirCaptionWithBothOff) {
  e.NombreActuador = {"XY", "", "ñ", "D"};
  e.Salidas = {true, false, false, true, false, false, false, false, false, false};
  const enlace::ResultadoCiclo r = Salidas();
  ASSERT_TRUE(r.salidas_cambiadas);
  EXPECT_EQ(Valvula(r, 0), "XY+");
  EXPECT_EQ(Valvula(r, 1), "-");
  EXPECT_EQ(Valvula(r, 2), "(sin cambio)") << "valve 3 with both coils off keeps its caption";
  EXPECT_EQ(Valvula(r, 3), "(sin cambio)");
  e.Salidas[4] = true;
  EXPECT_EQ(Valvula(Salidas(), 2), "ñ+") << "characters are counted, not bytes";
}

TEST_F(CicloManual, WithNoModeFlagSetNothingIsTakenOrChanged) {
  e.ModoManual = false;
  e.Salidas[0] = true;
  const auto salidas = e.Salidas;
  const enlace::ResultadoCiclo r = Salidas();
  EXPECT_FALSE(r.salidas_cambiadas);
  EXPECT_EQ(e.Salidas, salidas);
  EXPECT_FALSE(ciclo.RotulosModo()) << "the captions of no mode are left alone";
}

TEST_F(CicloManual, TheDemosClearedHandImageRefreshesOnceAndKeepsTheHandClosed) {
  e.Salidas[8] = true;
  ASSERT_TRUE(Salidas().salidas_cambiadas);
  e.SalidasLeidas[8] = false;  // the last step of the demo
  EXPECT_TRUE(Salidas().salidas_cambiadas);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_FALSE(Salidas().salidas_cambiadas);
}

TEST_F(CicloManual, LampsAndBeepOnlyInTheCycleOfADetectorChange) {
  e.SonidoActivo = true;
  enlace::ResultadoCiclo r = ciclo.Ejecutar();
  ASSERT_TRUE(r.detectores_cambiados) << "the first derivation from the start positions";
  EXPECT_TRUE(r.pitido);
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(r.lamparas[k], e.Detectores[k] ? sim::clLime : cl3DLight) << k;
  }
  int n = 0;
  do {
    r = ciclo.Ejecutar();
  } while (!r.reposo && ++n < 50);
  ASSERT_TRUE(r.reposo);
  EXPECT_FALSE(r.detectores_cambiados);
  EXPECT_FALSE(r.pitido);

  e.SonidoActivo = false;
  e.Salidas[0] = true;  // A toward 0
  e.Salidas[1] = false;
  do {
    r = ciclo.Ejecutar();
  } while (!r.detectores_cambiados && ++n < 100);
  ASSERT_TRUE(r.detectores_cambiados);
  EXPECT_FALSE(r.pitido) << "no beep with the sound off";
}

TEST_F(CicloManual, TheDrawingComesRightAfterTheStepAndRestFollowsTwoQuietCycles) {
  std::vector<std::array<bool, 8>> vistos;
  const auto ciclo_y_dibujo = [&] {
    enlace::ResultadoCiclo r = ciclo.Ejecutar();
    EXPECT_EQ(r.escena.has_value(), r.redibujar);
    if (r.escena) vistos.push_back(r.escena->Detectores);
    return r;
  };
  enlace::ResultadoCiclo r = ciclo_y_dibujo();
  int ciclos = 1;
  while (!r.reposo && ciclos < 50) {
    r = ciclo_y_dibujo();
    ++ciclos;
  }
  ASSERT_TRUE(r.reposo) << "the rig never came to rest";
  ASSERT_GE(vistos.size(), 2u);
  EXPECT_EQ(vistos.back(), e.Detectores)
      << "the last drawing shows the detectors the cycle before derived";
  const std::size_t dibujos = vistos.size();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ciclo_y_dibujo().reposo);
  EXPECT_EQ(vistos.size(), dibujos) << "nothing is drawn at rest";
  e.Salidas[8] = true;
  EXPECT_FALSE(ciclo_y_dibujo().reposo) << "an output change wakes it";
}

// --- Captions of each mode, with the devices' sources in their slots ------

using Rotulos = prueba::Enlace;

std::array<std::string, 8> Entradas(const std::string& patron, int desde) {
  std::array<std::string, 8> t;
  for (std::size_t k = 0; k < 8; ++k) t[k] = patron + std::to_string(desde + static_cast<int>(k));
  return t;
}

std::array<std::string, 10> Salidas(const std::string& patron, int desde) {
  std::array<std::string, 10> t;
  for (std::size_t k = 0; k < 10; ++k) t[k] = patron + std::to_string(desde + static_cast<int>(k));
  return t;
}

TEST_F(Rotulos, ManualCaptionsNameTheSignals) {
  const auto r = enlace->CicloMaqueta().RotulosModo();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->titulo_entradas, "Detectores");
  EXPECT_EQ(r->subtitulo_entradas, "(Magneticos)");
  EXPECT_EQ(r->entradas, Entradas("Entrada ", 0));
  EXPECT_EQ(r->titulo_salidas, "señales Control");
  EXPECT_EQ(r->subtitulo_salidas, "(Electroválvulas)");
  EXPECT_EQ(r->salidas, Salidas("Salida ", 0));
}

TEST_F(Rotulos, PLCCaptionsNameTheChannelsAsTyped) {
  const struct {
    std::int32_t entradas;
    const char* salidas;
    const char* canalEntradas;
  } casos[] = {{0, "0100", "0000"}, {0x10, "0010", "0010"}, {0x255, "0255", "0255"}};
  e.ModoManual = false;
  e.ModoSerie = true;
  for (const auto& caso : casos) {
    e.CanalEntradasPLC = caso.entradas;
    sim::PonerCanalSalidasPLC(e, caso.salidas);
    const auto r = enlace->CicloMaqueta().RotulosModo();
    ASSERT_TRUE(r);
    const std::string entradas = caso.canalEntradas;
    EXPECT_EQ(r->titulo_entradas, "Entradas PLC");
    EXPECT_EQ(r->subtitulo_entradas, "(Por el Canal " + entradas + ")");
    EXPECT_EQ(r->entradas, Entradas(entradas + ".0", 0));
    EXPECT_EQ(r->titulo_salidas, "Salidas PLC");
    EXPECT_EQ(r->subtitulo_salidas, "(A Electroválvulas)");
    EXPECT_EQ(r->salidas, Salidas(std::string(caso.salidas) + ".0", 0));
  }
}

TEST_F(Rotulos, BoardCaptionsNumberTheBoardsTerminals) {
  e.ModoManual = false;
  e.ModoInves = true;
  const auto r = enlace->CicloMaqueta().RotulosModo();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->titulo_entradas, "Salidas Inves");
  EXPECT_EQ(r->subtitulo_entradas, "(Detectores)");
  EXPECT_EQ(r->entradas, Entradas("Salida ", 1));
  EXPECT_EQ(r->titulo_salidas, "Entradas Inves");
  EXPECT_EQ(r->subtitulo_salidas, "(A Electroválvulas)");
  EXPECT_EQ(r->salidas, Salidas("Entrada ", 1));
}

TEST_F(Rotulos, WithTwoFlagsSetTheLastCaptionSetStays) {
  const struct {
    bool manual, inves;
    const char* titulo;
  } casos[] = {{true, false, "Detectores"}, {false, true, "Salidas Inves"}};
  for (const auto& caso : casos) {
    e.ModoSerie = true;
    e.ModoManual = caso.manual;
    e.ModoInves = caso.inves;
    const auto r = enlace->CicloMaqueta().RotulosModo();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->titulo_entradas, caso.titulo);
    EXPECT_NE(r->salidas[0], "0100.00");
  }
}

}  // namespace
