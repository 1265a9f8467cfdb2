#include <gtest/gtest.h>

#include <vector>

#include "sim/maqueta.h"

namespace {

using sim::EstadoMaqueta;

// One idle cycle as far as the model is concerned: move, then derive the
// detectors that the next cycle's motion sees.
void Ciclo(EstadoMaqueta& e) {
  sim::MoverActuadores(e);
  sim::ActualizarDetectores(e);
}

EstadoMaqueta Reposo() {
  EstadoMaqueta e;
  e.Salidas.fill(false);
  sim::ActualizarDetectores(e);
  return e;
}

struct CasoA {
  const char* nombre;
  int inicio;
  bool s0, s1;
  int vel0, vel1, general;
  std::vector<int> posiciones;  // A after each cycle
};

class MovimientoA : public testing::TestWithParam<CasoA> {};

TEST_P(MovimientoA, FollowsCoilsSpeedsAndStops) {
  const CasoA& c = GetParam();
  EstadoMaqueta e = Reposo();
  e.Posiciones[sim::A] = c.inicio;
  sim::ActualizarDetectores(e);
  e.Salidas[0] = c.s0;
  e.Salidas[1] = c.s1;
  e.VelocidadPorSalida[0] = c.vel0;
  e.VelocidadPorSalida[1] = c.vel1;
  e.VelocidadGeneral = static_cast<std::uint8_t>(c.general);
  for (int esperado : c.posiciones) {
    Ciclo(e);
    ASSERT_EQ(e.Posiciones[sim::A], esperado);
    EXPECT_GE(e.Posiciones[sim::A], 0);
    EXPECT_LE(e.Posiciones[sim::A], 160);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, MovimientoA,
    testing::Values(
        CasoA{"DosPasosHasta160", 0, false, true, 80, 80, 80, {80, 160, 160}},
        CasoA{"VuelveA0", 160, true, false, 80, 80, 80, {80, 0, 0}},
        CasoA{"GeneralLimita", 0, false, true, 80, 60, 4, {4, 8, 12}},
        CasoA{"SalidaLimita", 160, true, false, 4, 80, 80, {156, 152}},
        CasoA{"RecortaAlFinal", 150, false, true, 80, 80, 80, {160, 160}},
        CasoA{"RecortaEnCero", 3, true, false, 80, 80, 80, {0, 0}},
        CasoA{"SinBobinaSeQueda", 57, false, false, 80, 80, 80, {57, 57}},
        // Double piloting: the even coil's step first, then the odd one's,
        // each tested against its stopping detector as the cycle began.
        CasoA{"DoblePilotajeDesde160", 160, true, true, 80, 80, 80, {80, 80, 80, 80}},
        CasoA{"DoblePilotajeOscila", 80, true, true, 4, 60, 80, {136, 160, 156, 160, 156}},
        CasoA{"DoblePilotajeSeQuedaEn4", 80, true, true, 60, 4, 80, {24, 4, 4, 4}},
        CasoA{"Velocidad1", 0, false, true, 80, 80, 1, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Movimiento, DoublePilotingNeverLightsADetectorAndAlwaysReportsMotion) {
  EstadoMaqueta e = Reposo();
  e.Posiciones[sim::A] = 80;
  sim::ActualizarDetectores(e);
  e.Salidas[0] = e.Salidas[1] = true;
  e.VelocidadPorSalida[0] = 60;
  e.VelocidadPorSalida[1] = 4;
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(sim::MoverActuadores(e));
    sim::ActualizarDetectores(e);
    EXPECT_FALSE(e.Detectores[1]);
  }
}

TEST(Movimiento, OscillationLightsD0OnlyAtTheEnd) {
  EstadoMaqueta e = Reposo();
  e.Posiciones[sim::A] = 80;
  sim::ActualizarDetectores(e);
  e.Salidas[0] = e.Salidas[1] = true;
  e.VelocidadPorSalida[0] = 4;
  e.VelocidadPorSalida[1] = 60;
  Ciclo(e);
  Ciclo(e);
  EXPECT_EQ(e.Posiciones[sim::A], 160);
  EXPECT_TRUE(e.Detectores[0]);
  Ciclo(e);
  EXPECT_EQ(e.Posiciones[sim::A], 156);
  EXPECT_FALSE(e.Detectores[0]);
}

TEST(Movimiento, StepIsReportedUntilTheDetectorCatchesUp) {
  EstadoMaqueta e = Reposo();
  e.Posiciones[sim::A] = 150;
  sim::ActualizarDetectores(e);
  e.Salidas[1] = true;
  EXPECT_TRUE(sim::MoverSalida(e, 1));
  EXPECT_EQ(e.Posiciones[sim::A], 160);
  // Already at the end but D0 not derived yet: still a step.
  EXPECT_TRUE(sim::MoverSalida(e, 1));
  sim::ActualizarDetectores(e);
  EXPECT_TRUE(e.Detectores[0]);
  EXPECT_FALSE(sim::MoverSalida(e, 1));
  EXPECT_FALSE(sim::MoverActuadores(e));
}

TEST(Movimiento, EveryCoilDrivesItsActuatorTowardItsDetector) {
  // Output n moves toward the end where D(n xor 1) sits.
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    EstadoMaqueta e = Reposo();
    e.Posiciones = {80, 40, 40, 40};
    sim::ActualizarDetectores(e);
    e.Salidas[n] = true;
    for (int i = 0; i < 4; ++i) Ciclo(e);
    EXPECT_TRUE(e.Detectores[n ^ 1]);
    EXPECT_FALSE(sim::MoverSalida(e, n));
  }
}

TEST(Movimiento, StartStateRunsToPlaceOne) {
  EstadoMaqueta e;
  Ciclo(e);
  EXPECT_EQ(e.Posiciones, (std::array<int, 4>{80, 80, 80, 80}));
  Ciclo(e);
  EXPECT_EQ(e.Posiciones, (std::array<int, 4>{160, 80, 80, 80}));
  const std::array<bool, 8> d{1, 0, 1, 0, 0, 1, 0, 1};
  EXPECT_EQ(e.Detectores, d);
}

struct CasoDetectores {
  std::array<int, 4> pos;
  std::array<bool, 8> detectores;
};

class Detectores : public testing::TestWithParam<CasoDetectores> {};

TEST_P(Detectores, DerivedFromPositions) {
  EstadoMaqueta e = Reposo();
  e.Posiciones = GetParam().pos;
  sim::ActualizarDetectores(e);
  EXPECT_EQ(e.Detectores, GetParam().detectores);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, Detectores,
    testing::Values(CasoDetectores{{0, 0, 0, 0}, {0, 1, 0, 1, 1, 0, 1, 0}},
                    CasoDetectores{{160, 80, 80, 80}, {1, 0, 1, 0, 0, 1, 0, 1}},
                    CasoDetectores{{80, 40, 1, 79}, {0, 0, 0, 0, 0, 0, 0, 0}},
                    CasoDetectores{{159, 80, 0, 0}, {0, 0, 1, 0, 1, 0, 1, 0}}));

TEST(Detectores, TheChangeFlagFollowsEveryDerivation) {
  EstadoMaqueta e;
  // Before the first cycle every detector reads false although all
  // positions are 0; the first derivation is a change.
  EXPECT_TRUE(sim::ActualizarDetectores(e));
  EXPECT_FALSE(sim::ActualizarDetectores(e));
  e.Posiciones[sim::D] = 40;
  EXPECT_TRUE(sim::ActualizarDetectores(e));
}

}  // namespace
