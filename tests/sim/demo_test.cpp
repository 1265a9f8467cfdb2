#include <gtest/gtest.h>

#include <map>

#include "sim/maqueta.h"

namespace {

using sim::EstadoMaqueta;
using Salidas8 = std::array<bool, 8>;

Salidas8 Valvulas(const EstadoMaqueta& e) {
  Salidas8 s{};
  std::copy_n(e.Salidas.begin(), 8, s.begin());
  return s;
}

struct CasoPreset {
  void (*preset)(EstadoMaqueta&);
  Salidas8 salidas;
  std::array<int, 4> fin;
  int lugar;  // 0: a column station, the hand's place is not checked
};

class Presets : public testing::TestWithParam<CasoPreset> {};

TEST_P(Presets, SetValvesOnlyAndRunToTheirEnds) {
  const CasoPreset& c = GetParam();
  EstadoMaqueta e;
  e.Salidas = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  e.Posiciones = {80, 40, 40, 40};
  c.preset(e);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  if (c.lugar == 0) {
    // Column presets leave C and D alone.
    EXPECT_EQ((std::array<bool, 4>{e.Salidas[0], e.Salidas[1], e.Salidas[2], e.Salidas[3]}),
              (std::array<bool, 4>{c.salidas[0], c.salidas[1], c.salidas[2], c.salidas[3]}));
    EXPECT_TRUE(e.Salidas[4] && e.Salidas[5] && e.Salidas[6] && e.Salidas[7]);
    e.Salidas[4] = e.Salidas[5] = e.Salidas[6] = e.Salidas[7] = false;
  } else {
    EXPECT_EQ(Valvulas(e), c.salidas);
  }
  EXPECT_EQ(e.Posiciones, (std::array<int, 4>{80, 40, 40, 40})) << "presets never move";
  e.Salidas[8] = false;  // don't carry pieces around
  for (int i = 0; i < 4; ++i) {
    sim::PasoSimulacion(e);
    sim::ActualizarDetectores(e);
  }
  if (c.lugar == 0) {
    EXPECT_EQ(e.Posiciones[0], c.fin[0]);
    EXPECT_EQ(e.Posiciones[1], c.fin[1]);
  } else {
    EXPECT_EQ(e.Posiciones, c.fin);
    EXPECT_TRUE(e.ManoEn[c.lugar]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, Presets,
    testing::Values(CasoPreset{sim::ira1, {0, 1, 0, 1, 1, 0, 1, 0}, {160, 80, 80, 80}, 1},
                    CasoPreset{sim::ira2, {0, 1, 0, 1, 1, 0, 0, 1}, {160, 80, 80, 0}, 2},
                    CasoPreset{sim::ira3, {0, 1, 1, 0, 1, 0, 1, 0}, {160, 0, 80, 80}, 3},
                    CasoPreset{sim::ira4, {0, 1, 0, 1, 0, 1, 0, 1}, {160, 80, 0, 0}, 4},
                    CasoPreset{sim::ira5, {1, 0, 0, 1, 1, 0, 1, 0}, {0, 80, 80, 80}, 5},
                    CasoPreset{sim::ira6, {0, 1, 1, 0, 0, 1, 0, 1}, {160, 0, 0, 0}, 6},
                    CasoPreset{sim::ira7, {1, 0, 0, 1, 0, 1, 1, 0}, {0, 80, 0, 80}, 7},
                    CasoPreset{sim::ira8, {1, 0, 1, 0, 1, 0, 0, 1}, {0, 0, 80, 0}, 8},
                    CasoPreset{sim::ira9, {1, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 80}, 9},
                    CasoPreset{sim::ira0, {1, 0, 1, 0, 0, 1, 0, 1}, {0, 0, 0, 0}, 10},
                    CasoPreset{sim::IrA00, {0, 1, 0, 1}, {160, 80}, 0},
                    CasoPreset{sim::IrA90, {0, 1, 1, 0}, {160, 0}, 0},
                    CasoPreset{sim::IrA180, {1, 0, 0, 1}, {0, 80}, 0},
                    CasoPreset{sim::irA270, {1, 0, 1, 0}, {0, 0}, 0}));

// What demo(n) does to S0..S9 from a state with every output off: the
// place it sends the rig to (-1: none) and S8, S9 afterwards.
struct CasoPaso {
  unsigned n;
  int lugar;
  bool s8, s9;
};

class PasosDemo : public testing::TestWithParam<CasoPaso> {};

TEST_P(PasosDemo, StepTable) {
  const CasoPaso& c = GetParam();
  EstadoMaqueta e;
  e.Salidas.fill(false);
  EstadoMaqueta esperado = e;
  if (c.lugar >= 0) sim::ira(esperado, c.lugar);
  esperado.Salidas[8] = c.s8;
  esperado.Salidas[9] = c.s9;
  sim::demo(e, c.n);
  EXPECT_EQ(e.Salidas, esperado.Salidas);
}

std::vector<CasoPaso> TablaDemo() {
  std::vector<CasoPaso> t{{1, 1, false, true},   {2, -1, true, false},  {3, 0, false, true},
                          {4, -1, false, false}, {37, 1, false, false}, {72, 2, false, false},
                          {75, 1, false, false}};
  const int ida[] = {7, 6, 3, 9, 8, 5, 4, 2};
  for (unsigned g = 0; g < 8; ++g) {
    const unsigned base = 5 + 4 * g;
    t.push_back({base, 1, false, false});
    t.push_back({base + 1, -1, true, false});
    t.push_back({base + 2, ida[g], false, true});
    t.push_back({base + 3, -1, false, false});
  }
  const int vuelta[] = {0, 7, 6, 3, 9, 8, 5, 4};
  for (unsigned g = 0; g < 8; ++g) {
    const unsigned base = 40 + 4 * g;
    t.push_back({base, vuelta[g], false, false});
    t.push_back({base + 1, -1, true, false});
    t.push_back({base + 2, 1, false, false});
    t.push_back({base + 3, -1, false, false});
  }
  for (unsigned n : {0u, 38u, 39u, 73u, 74u, 76u, 77u, 1000u}) t.push_back({n, -1, false, false});
  return t;
}

INSTANTIATE_TEST_SUITE_P(Tabla, PasosDemo, testing::ValuesIn(TablaDemo()),
                         [](const auto& info) { return "Paso" + std::to_string(info.param.n); });

TEST(Demo, StepsThatTouchOtherMembers) {
  EstadoMaqueta e;
  e.PiezaEn[1] = e.PiezaEn[2] = true;
  e.SalidasLeidas[8] = true;
  sim::demo(e, 38);
  EXPECT_EQ(e.VelocidadPorSalida[1], 60);
  sim::demo(e, 39);
  EXPECT_EQ(e.VelocidadPorSalida[0], 4);
  sim::demo(e, 73);
  EXPECT_FALSE(e.PiezaEn[2]);
  EXPECT_TRUE(e.PiezaEn[1]);
  sim::demo(e, 74);
  EXPECT_FALSE(e.PiezaEn[1]);
  sim::demo(e, 76);
  EXPECT_FALSE(e.SalidasLeidas[8]);
  sim::demo(e, 35);
  EXPECT_TRUE(e.Opciones.ActuadoresTransparentes);
  sim::demo(e, 35);
  EXPECT_FALSE(e.Opciones.ActuadoresTransparentes);
}

TEST(Demo, DoesNothingOutsideManualMode) {
  EstadoMaqueta e;
  e.ModoManual = false;
  e.ModoSerie = true;
  const EstadoMaqueta antes = e;
  for (unsigned n = 0; n <= 77; ++n) sim::demo(e, n);
  EXPECT_EQ(e.Salidas, antes.Salidas);
  EXPECT_EQ(e.VelocidadPorSalida, antes.VelocidadPorSalida);
  EXPECT_FALSE(e.Opciones.ActuadoresTransparentes);
}

// The program runs about ten idle cycles for every 100 ms demo tick.
constexpr int kCiclosPorTick = 10;

void Ciclos(EstadoMaqueta& e, int n) {
  for (int i = 0; i < n; ++i) {
    sim::PasoSimulacion(e);
    sim::ActualizarDetectores(e);
  }
}

EstadoMaqueta EnReposoEnElLugar1() {
  EstadoMaqueta e;
  Ciclos(e, 10);
  return e;
}

TEST(Demo, AdvancesOnlyAtRestAndWraps) {
  EstadoMaqueta e = EnReposoEnElLugar1();
  sim::TimerDemoTimer(e);  // first tick at rest: 0 -> 1, step 1 applied at once
  EXPECT_EQ(e.PasoDemo, 1);
  EXPECT_TRUE(e.Salidas[9]);
  // Step 1 feeds a piece: that step changed something, so no advance.
  sim::TimerDemoTimer(e);
  EXPECT_EQ(e.PasoDemo, 1);
  Ciclos(e, kCiclosPorTick);
  sim::TimerDemoTimer(e);
  EXPECT_EQ(e.PasoDemo, 2);
  EXPECT_TRUE(e.Salidas[8]);

  // While an actuator moves the counter stands still.
  e.PasoDemo = 2;
  sim::ira0(e);
  for (int i = 0; i < 3; ++i) {
    sim::TimerDemoTimer(e);
    sim::ActualizarDetectores(e);
    EXPECT_EQ(e.PasoDemo, 2);
  }

  // 76 -> 77 (nothing), then wrap to 0 and on to step 1 in the same tick.
  e = EnReposoEnElLugar1();
  e.PasoDemo = 76;
  sim::TimerDemoTimer(e);
  EXPECT_EQ(e.PasoDemo, 77);
  sim::TimerDemoTimer(e);
  EXPECT_EQ(e.PasoDemo, 1);
  EXPECT_TRUE(e.Salidas[9]);
}

TEST(Demo, WholeRunCarriesThePiecesAndCleansUp) {
  EstadoMaqueta e = EnReposoEnElLugar1();
  std::map<int, int> ticksPorPaso;
  bool visitados[11] = {};
  int ticks = 0;
  while (e.PasoDemo < 77 && ticks < 100000) {
    Ciclos(e, kCiclosPorTick);
    sim::TimerDemoTimer(e);
    ++ticksPorPaso[e.PasoDemo];
    for (int n = 1; n <= 10; ++n) visitados[n] |= e.PiezaEn[n];
    ++ticks;
  }
  ASSERT_EQ(e.PasoDemo, 77);
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(visitados[n]) << "place " << n << " never used";
  for (unsigned n : {38u, 39u, 73u, 74u, 76u}) EXPECT_EQ(ticksPorPaso[int(n)], 1) << n;

  // The end: no piece anywhere, hand empty and open, at place 1, feeder
  // off, A fast toward 160 and slow toward 0, other speeds untouched.
  Ciclos(e, 40);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(e.PiezaEn[n]) << n;
  EXPECT_FALSE(e.PiezaEnMano);
  EXPECT_TRUE(e.ManoEn[1]);
  EXPECT_EQ(e.Salidas, (std::array<bool, 10>{0, 1, 0, 1, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(e.VelocidadPorSalida, (std::array<int, 8>{4, 60, 80, 80, 80, 80, 80, 80}));
  EXPECT_FALSE(e.SalidasLeidas[8]);
}

TEST(Demo, PiecesSitAtTheNineTargetsAfterTheFirstHalf) {
  EstadoMaqueta e = EnReposoEnElLugar1();
  while (e.PasoDemo < 37) {
    Ciclos(e, kCiclosPorTick);
    sim::TimerDemoTimer(e);
  }
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(e.PiezaEn[n]) << n;
  EXPECT_FALSE(e.PiezaEnMano);
}

}  // namespace
