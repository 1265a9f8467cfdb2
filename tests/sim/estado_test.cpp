#include <gtest/gtest.h>

#include "sim/estado.h"

namespace {

using sim::EstadoMaqueta;

TEST(Estado, StartValues) {
  const EstadoMaqueta e;
  for (bool d : e.Detectores) EXPECT_FALSE(d);
  const std::array<bool, 10> salidas{0, 1, 0, 1, 1, 0, 1, 0, 0, 0};
  EXPECT_EQ(e.Salidas, salidas);
  for (bool s : e.SalidasLeidas) EXPECT_FALSE(s);
  for (int p : e.Posiciones) EXPECT_EQ(p, 0);
  EXPECT_EQ(e.VelocidadGeneral, 80);
  for (int v : e.VelocidadPorSalida) EXPECT_EQ(v, 80);
  for (bool p : e.PiezaEn) EXPECT_FALSE(p);
  EXPECT_FALSE(e.PiezaEnMano);
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(e.ModoInves);
  EXPECT_FALSE(e.SonidoActivo);
  EXPECT_EQ(e.NombreActuador, (std::array<std::string, 4>{"A", "B", "C", "D"}));
  EXPECT_EQ(e.CanalEntradasPLC, 0);
  EXPECT_EQ(e.CanalSalidasPLC, "0100");
  EXPECT_TRUE(e.Opciones.DibujarBase && e.Opciones.DibujarGrua && e.Opciones.DibujarBrazo &&
              e.Opciones.DibujarMano && e.Opciones.DibujarAire && e.Opciones.DibujarNombres);
  EXPECT_FALSE(e.Opciones.ActuadoresTransparentes);
  EXPECT_FALSE(e.Opciones.Independientes);
  EXPECT_EQ(e.Opciones.ColorAireComprimido, sim::clBlue);
  EXPECT_EQ(e.Opciones.ColorAire, sim::clAqua);
  EXPECT_EQ(e.Opciones.ColorPieza, sim::clNavy);
  EXPECT_EQ(e.Opciones.ColorEmbolo, sim::clSilver);
}

struct CasoTexto {
  std::string dado;
  std::string nombre;  // cut to two characters
  std::string canal;   // cut to four characters
};

class TextosCortados : public testing::TestWithParam<CasoTexto> {};

TEST_P(TextosCortados, KeepOnlyTheirFirstCharacters) {
  EstadoMaqueta e;
  sim::PonerNombreActuador(e, sim::C, GetParam().dado);
  sim::PonerCanalSalidasPLC(e, GetParam().dado);
  EXPECT_EQ(e.NombreActuador[sim::C], GetParam().nombre);
  EXPECT_EQ(e.CanalSalidasPLC, GetParam().canal);
  EXPECT_EQ(e.NombreActuador[sim::A], "A");
}

INSTANTIATE_TEST_SUITE_P(
    Varios, TextosCortados,
    testing::Values(CasoTexto{"", "", ""}, CasoTexto{"X", "X", "X"}, CasoTexto{"ABC", "AB", "ABC"},
                    CasoTexto{"0010xyz", "00", "0010"},
                    // Accented letters are one character, not two bytes.
                    CasoTexto{"ÑÁÉÍ", "ÑÁ", "ÑÁÉÍ"}, CasoTexto{"ÑÁÉÍÓ", "ÑÁ", "ÑÁÉÍ"},
                    CasoTexto{"€x", "€x", "€x"}, CasoTexto{std::string(1000, 'z'), "zz", "zzzz"}));

}  // namespace
