#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "sim/escenario.h"
#include "sim/maqueta.h"

namespace {

using sim::EstadoMaqueta;

sim::Averias Escenario(const std::string& texto) {
  const sim::LecturaEscenario l = sim::LeerEscenario(texto);
  EXPECT_TRUE(l.averias.has_value()) << l.error;
  return l.averias.value_or(sim::Averias{});
}

// One cycle as the program runs it in manual mode: move and pieces, the
// outputs taken from the window, the detectors, then what is published.
void Ciclo(EstadoMaqueta& e) {
  sim::PasoSimulacion(e);
  if (!e.ModoSerie && !e.ModoInves) e.SalidasLeidas = e.Salidas;
  sim::ActualizarDetectores(e);
  sim::ActualizarDetectoresPublicados(e);
}

// A controller sets exactly `encendidas` on its outputs; the exchange
// takes the image and applies it the way bistable valves react.
std::function<void(EstadoMaqueta&)> Automata(std::initializer_list<int> lista) {
  return [encendidas = std::vector<int>(lista)](EstadoMaqueta& e) {
    e.SalidasLeidas.fill(false);
    for (int s : encendidas) e.SalidasLeidas[static_cast<std::size_t>(s)] = true;
    for (std::size_t v = 0; v < 8; v += 2) {
      const bool a = e.SalidasLeidas[v], b = e.SalidasLeidas[v + 1];
      if (a) e.Salidas[v] = true;
      if (b) e.Salidas[v + 1] = true;
      if (!a && b) e.Salidas[v] = false;
      if (!b && a) e.Salidas[v + 1] = false;
    }
    e.Salidas[8] = e.SalidasLeidas[8];
    e.Salidas[9] = e.SalidasLeidas[9];
  };
}

std::function<void(EstadoMaqueta&)> Salida(int n, bool valor) {
  return [n, valor](EstadoMaqueta& e) { e.Salidas[static_cast<std::size_t>(n)] = valor; };
}

// "A,B,C,D pub=D0..D7 mano=0|1 piezas=places": what a student can see.
std::string Foto(const EstadoMaqueta& e) {
  std::ostringstream s;
  const auto& p = e.Posiciones;
  s << p[0] << ',' << p[1] << ',' << p[2] << ',' << p[3] << " pub=";
  for (bool d : e.DetectoresPublicados) s << (d ? '1' : '0');
  s << " mano=" << e.PiezaEnMano << " piezas=";
  for (int n = 1; n <= 10; ++n) {
    if (e.PiezaEn[static_cast<std::size_t>(n)]) s << n << ' ';
  }
  return s.str();
}

// The rig as the program starts it: it runs by itself to place 1.
EstadoMaqueta Arranque() {
  return EstadoMaqueta{};
}

EstadoMaqueta EnLugar1() {
  EstadoMaqueta e;
  for (int i = 0; i < 3; ++i) Ciclo(e);
  return e;
}

EstadoMaqueta EnLugar1ConPieza() {
  EstadoMaqueta e = EnLugar1();
  e.PiezaEn[1] = true;
  return e;
}

// The PLC drives the rig, holding the outputs the rig has.
EstadoMaqueta ConAutomata(EstadoMaqueta e) {
  e.ModoManual = false;
  e.ModoSerie = true;
  e.SalidasLeidas = e.Salidas;
  return e;
}

EstadoMaqueta AutomataAlArrancar() {
  return ConAutomata(Arranque());
}

EstadoMaqueta AutomataEnLugar1() {
  return ConAutomata(EnLugar1());
}

struct Paso {
  std::function<void(EstadoMaqueta&)> accion;  // before the cycle; may be empty
  std::string foto;                            // after it
};

struct CasoAveria {
  const char* nombre;
  std::string escenario;
  EstadoMaqueta (*inicio)();  // the rig before the faults are set
  std::vector<Paso> pasos;
};

void PrintTo(const CasoAveria& c, std::ostream* os) {
  *os << c.nombre;
}

class EfectoAveria : public testing::TestWithParam<CasoAveria> {};

TEST_P(EfectoAveria, StepByStep) {
  const CasoAveria& c = GetParam();
  EstadoMaqueta e = c.inicio();
  sim::PonerAverias(e, Escenario(c.escenario));
  for (std::size_t k = 0; k < c.pasos.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "cycle " << k + 1);
    if (c.pasos[k].accion) c.pasos[k].accion(e);
    Ciclo(e);
    ASSERT_EQ(Foto(e), c.pasos[k].foto);
  }
}

// Detectors in the photos, D0..D7: D0 A at 160, D1 A at 0, D2 B at 80,
// D3 B at 0, D4 C at 0, D5 C at 80, D6 D up, D7 D down.
INSTANTIATE_TEST_SUITE_P(
    Tabla, EfectoAveria,
    testing::Values(
        CasoAveria{"SinAverias",
                   "",
                   Arranque,
                   {{{}, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        // The rig's own rules still see A at 160: the hand is at place 1.
        CasoAveria{"DetectorSiempreApagado",
                   "detector.D0 = siempre-apagado",
                   Arranque,
                   {{{}, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=00100101 mano=0 piezas="},
                    {Salida(9, true), "160,80,80,80 pub=00100101 mano=0 piezas=1 "},
                    {Salida(8, true), "160,80,80,80 pub=00100101 mano=1 piezas="}}},
        CasoAveria{"DetectorSiempreEncendido",
                   "detector.D3 = siempre-encendido",
                   Arranque,
                   {{{}, "80,80,80,80 pub=00110101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=10110101 mano=0 piezas="},
                    {sim::IrA90, "160,0,80,80 pub=10010101 mano=0 piezas="}}},
        CasoAveria{"CruceEntradas",
                   "cruce-entradas = D2 D3",
                   Arranque,
                   {{{}, "80,80,80,80 pub=00010101 mano=0 piezas="},
                    {sim::IrA90, "160,0,80,80 pub=10100101 mano=0 piezas="}}},
        // The detector fault acts at the sensor, the crossing on the wires.
        CasoAveria{"DetectorYCruce",
                   "detector.D2 = siempre-apagado\ncruce-entradas = D2 D3",
                   Arranque,
                   {{{}, "80,80,80,80 pub=00000101 mano=0 piezas="},
                    {sim::IrA90, "160,0,80,80 pub=10100101 mano=0 piezas="}}},
        // The valve stays where it was: A goes back to 0 and no further.
        CasoAveria{"BobinaNoActua",
                   "bobina.S1 = no-actua",
                   EnLugar1,
                   {{sim::ira5, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "0,80,80,80 pub=01100101 mano=0 piezas="},
                    {sim::ira1, "0,80,80,80 pub=01100101 mano=0 piezas="},
                    {sim::ira8, "0,0,80,0 pub=01010110 mano=0 piezas="}}},
        // Valve 4 never lifts the hand; lowering it still works.
        CasoAveria{"BobinaNoActuaSubir",
                   "bobina.S7 = no-actua",
                   EnLugar1,
                   {{sim::ira2, "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {sim::ira1, "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        // A bistable valve with a dead coil keeps its spool: A, on its way
        // to 160, goes on to 160 when the controller switches to S0.
        CasoAveria{"BobinaNoActuaValvulaBiestable",
                   "bobina.S0 = no-actua",
                   AutomataAlArrancar,
                   {{Automata({1, 3, 4, 6}), "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {Automata({0, 3, 4, 6}), "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {Automata({}), "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        CasoAveria{"BobinaMano",
                   "bobina.S8 = no-actua",
                   EnLugar1ConPieza,
                   {{Salida(8, true), "160,80,80,80 pub=10100101 mano=0 piezas=1 "}}},
        CasoAveria{"BobinaAlimentador",
                   "bobina.S9 = no-actua",
                   EnLugar1,
                   {{Salida(9, true), "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        CasoAveria{"AlimentadorVacio",
                   "alimentador = vacio",
                   EnLugar1,
                   {{Salida(9, true), "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {Salida(8, true), "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        // The order for 160 reaches the coil for 0, and the other way round.
        CasoAveria{"CruceSalidasMismaValvula",
                   "cruce-salidas = S0 S1",
                   Arranque,
                   {{{}, "0,80,80,80 pub=01100101 mano=0 piezas="},
                    {sim::ira5, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        // A crossed wire carries the controller's signal as it is: a pulse of
        // S0 moves B to 0, and B stays there after the pulse.
        CasoAveria{"CruceSalidasEntreValvulas",
                   "cruce-salidas = S0 S2",
                   AutomataEnLugar1,
                   {{Automata({0}), "160,0,80,80 pub=10010101 mano=0 piezas="},
                    {Automata({}), "160,0,80,80 pub=10010101 mano=0 piezas="},
                    {Automata({3}), "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {Automata({2}), "80,80,80,80 pub=00100101 mano=0 piezas="}}},
        CasoAveria{"CruceSalidasManoYAlimentador",
                   "cruce-salidas = S8 S9",
                   EnLugar1,
                   {{Salida(9, true), "160,80,80,80 pub=10100101 mano=0 piezas="},
                    {[](EstadoMaqueta& e) { e.Salidas[9] = false, e.Salidas[8] = true; },
                     "160,80,80,80 pub=10100101 mano=0 piezas=1 "},
                    {[](EstadoMaqueta& e) { e.Salidas[9] = true, e.Salidas[8] = false; },
                     "160,80,80,80 pub=10100101 mano=1 piezas="}}},
        // Factor 2: half the step each cycle.
        CasoAveria{"CilindroLento",
                   "cilindro.A = lento 2",
                   Arranque,
                   {{{}, "40,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "120,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "160,80,80,80 pub=10100101 mano=0 piezas="}}},
        // A step of 1 with factor 3: one pixel every third cycle.
        CasoAveria{"CilindroLentoPasoUno",
                   "cilindro.B = lento 3",
                   [] {
                     EstadoMaqueta e;
                     e.VelocidadGeneral = 1;
                     return e;
                   },
                   {{{}, "1,0,1,1 pub=00010000 mano=0 piezas="},
                    {{}, "2,0,2,2 pub=00010000 mano=0 piezas="},
                    {{}, "3,1,3,3 pub=00000000 mano=0 piezas="},
                    {{}, "4,1,4,4 pub=00000000 mano=0 piezas="},
                    {{}, "5,1,5,5 pub=00000000 mano=0 piezas="},
                    {{}, "6,2,6,6 pub=00000000 mano=0 piezas="}}},
        // C stops at 40 and stays there whichever way it is driven.
        CasoAveria{"CilindroAtascado",
                   "cilindro.C = atascado 40",
                   Arranque,
                   {{{}, "80,80,40,80 pub=00100001 mano=0 piezas="},
                    {{}, "160,80,40,80 pub=10100001 mano=0 piezas="},
                    {sim::ira0, "80,0,40,0 pub=00010010 mano=0 piezas="},
                    {{}, "0,0,40,0 pub=01010010 mano=0 piezas="}}},
        CasoAveria{"CilindroAtascadoDesdeArriba",
                   "cilindro.C = atascado 40",
                   EnLugar1,
                   {{sim::ira6, "160,0,40,0 pub=10010010 mano=0 piezas="},
                    {sim::ira1, "160,80,40,80 pub=10100001 mano=0 piezas="}}},
        // Every cylinder three times slower (26, 27, 27 pixels), and the hand
        // closes on the piece without taking it.
        CasoAveria{"PresionBaja",
                   "presion = baja",
                   Arranque,
                   {{{}, "26,26,26,26 pub=00000000 mano=0 piezas="},
                    {{}, "53,53,53,53 pub=00000000 mano=0 piezas="},
                    {{}, "80,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "106,80,80,80 pub=00100101 mano=0 piezas="},
                    {{}, "133,80,80,80 pub=00100101 mano=0 piezas="},
                    {Salida(9, true), "160,80,80,80 pub=10100101 mano=0 piezas=1 "},
                    {Salida(8, true), "160,80,80,80 pub=10100101 mano=0 piezas=1 "}}},
        // A piece held when the pressure drops falls where the hand is.
        CasoAveria{"PresionBajaSueltaLaPieza",
                   "presion = baja",
                   [] {
                     EstadoMaqueta e = EnLugar1ConPieza();
                     e.Salidas[8] = true;
                     Ciclo(e);
                     return e;
                   },
                   {{{}, "160,80,80,80 pub=10100101 mano=0 piezas=1 "}}},
        // The piece is taken, then lost as soon as the hand leaves place 1.
        CasoAveria{"ManoSueltaPieza",
                   "mano = suelta-pieza",
                   EnLugar1ConPieza,
                   {{Salida(8, true), "160,80,80,80 pub=10100101 mano=1 piezas="},
                    {sim::ira7, "80,80,0,80 pub=00101001 mano=1 piezas="},
                    {{}, "0,80,0,80 pub=01101001 mano=0 piezas="}}},
        CasoAveria{"ManoSueltaPiezaAlSubir",
                   "mano = suelta-pieza",
                   EnLugar1ConPieza,
                   {{Salida(8, true), "160,80,80,80 pub=10100101 mano=1 piezas="},
                    {sim::ira2, "160,80,80,0 pub=10100110 mano=1 piezas="},
                    {{}, "160,80,80,0 pub=10100110 mano=0 piezas="}}},
        // Set while the hand already carries a piece.
        CasoAveria{"ManoSueltaPiezaYaCogida",
                   "mano = suelta-pieza",
                   [] {
                     EstadoMaqueta e = EnLugar1ConPieza();
                     e.Salidas[8] = true;
                     Ciclo(e);
                     return e;
                   },
                   {{{}, "160,80,80,80 pub=10100101 mano=1 piezas="},
                    {sim::ira7, "80,80,0,80 pub=00101001 mano=1 piezas="},
                    {{}, "0,80,0,80 pub=01101001 mano=0 piezas="}}},
        CasoAveria{"SinAveriaLaManoLlevaLaPieza",
                   "",
                   EnLugar1ConPieza,
                   {{Salida(8, true), "160,80,80,80 pub=10100101 mano=1 piezas="},
                    {sim::ira7, "80,80,0,80 pub=00101001 mano=1 piezas="},
                    {{}, "0,80,0,80 pub=01101001 mano=1 piezas="},
                    {Salida(8, false), "0,80,0,80 pub=01101001 mano=0 piezas=7 "}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Without faults every published detector is the detector itself, and the
// change flag is the one ActualizarDetectores reports: the whole demo, with
// its speed changes and pieces, run through the cycle.
TEST(Averias, WithoutFaultsWhatIsPublishedIsTheDetectors) {
  EstadoMaqueta e;
  int ultimoPaso = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    if (tick % 4 == 0) sim::TimerDemoTimer(e);
    ultimoPaso = std::max(ultimoPaso, e.PasoDemo);
    sim::PasoSimulacion(e);
    e.SalidasLeidas = e.Salidas;
    const bool fisico = sim::ActualizarDetectores(e);
    const bool publicado = sim::ActualizarDetectoresPublicados(e);
    ASSERT_EQ(publicado, fisico) << "tick " << tick;
    ASSERT_EQ(e.DetectoresPublicados, e.Detectores) << "tick " << tick;
  }
  EXPECT_EQ(ultimoPaso, sim::kPasosDemo + 1) << "the demo ran to its end";
}

// A dead feeder coil goes through the valves as the faults see them; an
// empty feeder does not. The demo must run the same with either: the
// valves follow the window's outputs exactly.
TEST(Averias, ValvesFollowTheWindowOutputsInManualMode) {
  EstadoMaqueta bobina, vacio;
  sim::PonerAverias(bobina, Escenario("bobina.S9 = no-actua"));
  sim::PonerAverias(vacio, Escenario("alimentador = vacio"));
  ASSERT_TRUE(sim::HayAveriasDeSalidas(bobina.Averias));
  ASSERT_FALSE(sim::HayAveriasDeSalidas(vacio.Averias));
  int ultimoPaso = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    ultimoPaso = std::max(ultimoPaso, bobina.PasoDemo);
    for (EstadoMaqueta* e : {&bobina, &vacio}) {
      if (tick % 4 == 0) sim::TimerDemoTimer(*e);
      Ciclo(*e);
    }
    ASSERT_EQ(bobina.Posiciones, vacio.Posiciones) << "tick " << tick;
    ASSERT_EQ(bobina.PiezaEnMano, vacio.PiezaEnMano) << "tick " << tick;
    ASSERT_EQ(bobina.PasoDemo, vacio.PasoDemo) << "tick " << tick;
  }
  EXPECT_EQ(ultimoPaso, sim::kPasosDemo + 1);
}

// The dead coil leaves the outputs the window and the controller see alone:
// the valve button and the output lamp still show the order.
TEST(Averias, DeadCoilKeepsTheOrderVisible) {
  EstadoMaqueta e = EnLugar1();
  sim::PonerAverias(e, Escenario("bobina.S1 = no-actua"));
  sim::ira5(e);
  for (int i = 0; i < 3; ++i) Ciclo(e);
  sim::ira1(e);
  Ciclo(e);
  EXPECT_EQ(e.Posiciones[sim::A], 0);
  EXPECT_TRUE(e.Salidas[1]);
  EXPECT_TRUE(e.SalidasLeidas[1]);
  EXPECT_FALSE(sim::SalidasEnValvulas(e)[1]);
  EXPECT_FALSE(sim::MoverSalida(e, 1));
}

TEST(Averias, IntermittentDetectorDropsOutInWholeStretchesOnlyWhileOn) {
  EstadoMaqueta e = EnLugar1();  // D down: D7 on
  sim::PonerAverias(e, Escenario("detector.D7 = intermitente"));
  std::vector<bool> visto;
  int cortes = 0;
  for (int ciclo = 0; ciclo < 40 * sim::kCiclosTramoIntermitente; ++ciclo) {
    const auto antes = e.DetectoresPublicados;
    Ciclo(e);
    const bool d7 = e.DetectoresPublicados[7];
    visto.push_back(d7);
    if (!d7) ++cortes;
    if (ciclo % sim::kCiclosTramoIntermitente != 0) {
      ASSERT_EQ(d7, visto[visto.size() - 2]) << "changes only where a stretch begins";
    }
    ASSERT_TRUE(e.Detectores[7]) << "the actuator stays down";
    for (int k = 0; k < 7; ++k) ASSERT_EQ(e.DetectoresPublicados[k], e.Detectores[k]);
    ASSERT_EQ(antes != e.DetectoresPublicados, d7 != antes[7]);
  }
  const int total = static_cast<int>(visto.size());
  EXPECT_GT(cortes, total / 6) << "drops out now and then";
  EXPECT_LT(cortes, total / 2) << "mostly works";

  // The same pattern in every run.
  EstadoMaqueta otra = EnLugar1();
  sim::PonerAverias(otra, Escenario("detector.D7 = intermitente"));
  for (std::size_t k = 0; k < visto.size(); ++k) {
    Ciclo(otra);
    ASSERT_EQ(otra.DetectoresPublicados[7], visto[k]) << "cycle " << k;
  }

  // A loose contact cannot make a signal: with the hand up D7 stays off.
  sim::ira2(otra);
  for (int ciclo = 0; ciclo < 10 * sim::kCiclosTramoIntermitente; ++ciclo) {
    Ciclo(otra);
    ASSERT_FALSE(otra.DetectoresPublicados[7]);
  }
}

// A rig pushing only against a jam comes to rest: nothing more to draw.
TEST(Averias, JammedCylinderComesToRest) {
  EstadoMaqueta e;
  sim::PonerAverias(e, Escenario("cilindro.C = atascado 40"));
  for (int i = 0; i < 6; ++i) Ciclo(e);
  EXPECT_EQ(e.Posiciones[sim::C], 40);
  EXPECT_TRUE(e.Salidas[4]);
  EXPECT_FALSE(sim::MoverActuadores(e));
  EXPECT_FALSE(sim::PasoSimulacion(e));
}

// Removing the faults gives the rig back: the published detectors follow
// the real ones in the next cycle, and the valves the outputs.
TEST(Averias, RemovingTheFaultsRestoresTheRig) {
  EstadoMaqueta e;
  sim::PonerAverias(e, Escenario("detector.D0 = siempre-apagado\n"
                                 "cruce-salidas = S0 S1\n"
                                 "cilindro.B = lento 4\n"));
  EXPECT_TRUE(sim::HayAverias(e.Averias));
  for (int i = 0; i < 5; ++i) Ciclo(e);
  EXPECT_EQ(e.Posiciones[sim::A], 0);
  sim::PonerAverias(e, {});
  EXPECT_FALSE(sim::HayAverias(e.Averias));
  for (int i = 0; i < 3; ++i) Ciclo(e);
  EXPECT_EQ(Foto(e), "160,80,80,80 pub=10100101 mano=0 piezas=");
}

}  // namespace
