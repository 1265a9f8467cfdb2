#include <gtest/gtest.h>

#include <vector>

#include "sim/maqueta.h"

namespace {

using sim::EstadoMaqueta;

EstadoMaqueta ConPosiciones(std::array<int, 4> pos) {
  EstadoMaqueta e;
  e.Salidas.fill(false);
  e.Posiciones = pos;
  sim::ActualizarDetectores(e);
  return e;
}

int LugarDeLaMano(const EstadoMaqueta& e) {
  int lugar = 0;
  for (int n = 1; n <= 10; ++n) {
    if (e.ManoEn[n]) {
      EXPECT_EQ(lugar, 0) << "two places at once";
      lugar = n;
    }
  }
  return lugar;
}

// Every combination of the four actuators at the low end, the high end or
// between: the hand is at a place exactly when all four are at an end, and
// the place follows from the offset A + B + C and the height D.
TEST(ManoEn, AllEndCombinationsGiveThePlaceOfTheOffset) {
  const int valores[4][3] = {{0, 160, 90}, {0, 80, 30}, {0, 80, 30}, {0, 80, 30}};
  for (int ia = 0; ia < 3; ++ia)
    for (int ib = 0; ib < 3; ++ib)
      for (int ic = 0; ic < 3; ++ic)
        for (int id = 0; id < 3; ++id) {
          const std::array<int, 4> pos{valores[0][ia], valores[1][ib], valores[2][ic],
                                       valores[3][id]};
          SCOPED_TRACE(testing::Message()
                       << pos[0] << "," << pos[1] << "," << pos[2] << "," << pos[3]);
          EstadoMaqueta e = ConPosiciones(pos);
          sim::CalcularManoEn(e);
          int esperado = 0;
          if (ia < 2 && ib < 2 && ic < 2 && id < 2) {
            const int estacion = (320 - (pos[0] + pos[1] + pos[2])) / 80;  // 0 = places 1, 2
            esperado = 2 * estacion + (pos[3] == 80 ? 1 : 2);
          }
          EXPECT_EQ(LugarDeLaMano(e), esperado);
        }
}

struct CasoLugar {
  std::array<int, 4> pos;
  int lugar;
};

class ManoEnTabla : public testing::TestWithParam<CasoLugar> {};

TEST_P(ManoEnTabla, EachFormula) {
  EstadoMaqueta e = ConPosiciones(GetParam().pos);
  sim::CalcularManoEn(e);
  EXPECT_EQ(LugarDeLaMano(e), GetParam().lugar);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ManoEnTabla,
    testing::Values(CasoLugar{{160, 80, 80, 80}, 1}, CasoLugar{{160, 80, 80, 0}, 2},
                    CasoLugar{{160, 80, 0, 80}, 3}, CasoLugar{{160, 0, 80, 80}, 3},
                    CasoLugar{{160, 80, 0, 0}, 4}, CasoLugar{{160, 0, 80, 0}, 4},
                    CasoLugar{{0, 80, 80, 80}, 5}, CasoLugar{{160, 0, 0, 80}, 5},
                    CasoLugar{{0, 80, 80, 0}, 6}, CasoLugar{{160, 0, 0, 0}, 6},
                    CasoLugar{{0, 80, 0, 80}, 7}, CasoLugar{{0, 0, 80, 80}, 7},
                    CasoLugar{{0, 80, 0, 0}, 8}, CasoLugar{{0, 0, 80, 0}, 8},
                    CasoLugar{{0, 0, 0, 80}, 9}, CasoLugar{{0, 0, 0, 0}, 10},
                    // D between its ends: no place, although A, B, C stand
                    // at the offset of places 5 and 6.
                    CasoLugar{{0, 80, 80, 40}, 0}));

class Piezas : public testing::Test {
 protected:
  // Hand at place 1, open, empty, no pieces.
  EstadoMaqueta e = ConPosiciones({160, 80, 80, 80});
};

TEST_F(Piezas, FeederFillsPlaceOneAndKeepsIt) {
  e = ConPosiciones({0, 0, 0, 0});  // hand elsewhere
  e.Salidas[9] = true;
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEn[1]);
  EXPECT_FALSE(sim::ActualizarPiezas(e));
  e.Salidas[9] = false;
  EXPECT_FALSE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEn[1]);
}

TEST_F(Piezas, FeedAndPickInOneStepThenRefill) {
  e.Salidas[8] = true;
  e.Salidas[9] = true;
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_FALSE(e.PiezaEn[1]);
  EXPECT_TRUE(e.PiezaEnMano);
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEn[1]);
  EXPECT_TRUE(e.PiezaEnMano);
}

TEST_F(Piezas, SetDownOnlyWhenTheHandOpens) {
  e = ConPosiciones({0, 80, 80, 0});  // place 6
  e.PiezaEnMano = true;
  e.Salidas[8] = true;
  EXPECT_FALSE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEnMano);
  e.Salidas[8] = false;
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEn[6]);
  EXPECT_FALSE(e.PiezaEnMano);
}

TEST_F(Piezas, SetDownOnAnOccupiedPlaceLeavesOnePiece) {
  e.PiezaEn[1] = true;
  e.PiezaEnMano = true;
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_TRUE(e.PiezaEn[1]);
  EXPECT_FALSE(e.PiezaEnMano);
}

TEST_F(Piezas, OpeningBetweenPlacesLosesThePiece) {
  e = ConPosiciones({80, 80, 80, 80});
  e.PiezaEnMano = true;
  e.Salidas[8] = true;
  EXPECT_FALSE(sim::ActualizarPiezas(e));
  e.Salidas[8] = false;
  EXPECT_TRUE(sim::ActualizarPiezas(e));
  EXPECT_FALSE(e.PiezaEnMano);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(e.PiezaEn[n]);
}

TEST_F(Piezas, ClosedEmptyHandAtAnEmptyPlaceChangesNothing) {
  e.Salidas[8] = true;
  EXPECT_FALSE(sim::ActualizarPiezas(e));
  EXPECT_FALSE(e.PiezaEnMano);
}

TEST_F(Piezas, ClosedHandPicksUpOnArrival) {
  // The rule is a level: a hand already closed takes the piece it reaches.
  e = ConPosiciones({0, 0, 0, 80});
  e.PiezaEn[1] = true;
  e.Salidas = {0, 1, 0, 1, 1, 0, 1, 0, 1, 0};  // toward place 1, hand closed
  std::vector<bool> cambios;
  for (int i = 0; i < 4; ++i) {
    cambios.push_back(sim::PasoSimulacion(e));
    sim::ActualizarDetectores(e);
  }
  EXPECT_TRUE(e.PiezaEnMano);
  EXPECT_FALSE(e.PiezaEn[1]);
}

TEST(Redibujo, CountdownDrawsTheChangeAndTheStepAfter) {
  EstadoMaqueta e;
  std::vector<bool> dibuja;
  for (int i = 0; i < 6; ++i) {
    dibuja.push_back(sim::PasoSimulacion(e));
    EXPECT_GE(e.CuentaRedibujo, 0);
    sim::ActualizarDetectores(e);
  }
  // Cycles 1 and 2 move A; cycle 3 sees D0 and stops: changed steps draw,
  // and so does the one after; then nothing.
  EXPECT_EQ(dibuja, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_EQ(e.CuentaRedibujo, 0);
}

TEST(Redibujo, DoublePilotingRedrawsEveryCycle) {
  EstadoMaqueta e;
  e.Salidas[0] = true;  // with S1 already on
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(sim::PasoSimulacion(e));
    sim::ActualizarDetectores(e);
  }
}

}  // namespace
