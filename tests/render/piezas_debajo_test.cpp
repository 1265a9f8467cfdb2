// The pieces lie on the base: the column, the arm and the hand pass over
// them. Wherever a part is drawn the scene shows the part, elsewhere the
// pieces.
#include <gtest/gtest.h>

#include <QImage>

#include "render/escena.h"

namespace {

using sim::EstadoMaqueta;

constexpr QRgb kBlanco = 0xFFFFFFFF;
constexpr sim::Color kColorPieza = 0x123456;  // no part has it

enum Parte { kNinguna, kGrua, kBrazo, kMano };

// Only the part asked for, and a piece at every place when asked, on a
// white ground.
EstadoMaqueta Solo(EstadoMaqueta e, Parte parte, bool piezas) {
  e.Opciones.DibujarBase = false;
  e.Opciones.DibujarGrua = parte == kGrua;
  e.Opciones.DibujarBrazo = parte == kBrazo;
  e.Opciones.DibujarMano = parte == kMano;
  e.Opciones.ColorPieza = kColorPieza;
  e.PiezaEn.fill(piezas);
  e.PiezaEn[0] = false;
  e.PiezaEnMano = false;
  return e;
}

TEST(PiezasDebajo, LaGruaElBrazoYLaManoPasanPorEncimaDeLasPiezas) {
  const struct {
    const char* nombre;
    Parte parte;
  } partes[] = {{"column", kGrua}, {"arm", kBrazo}, {"hand", kMano}};
  // Strokes that bring each part over the places of both rows; the hand
  // open and closed.
  std::vector<EstadoMaqueta> posiciones;
  for (int a : {0, 40, 80, 120, 160}) {
    for (int b : {0, 40, 80}) {
      for (int c : {0, 80}) {
        for (int d : {0, 40, 80}) {
          EstadoMaqueta e;
          e.Posiciones = {a, b, c, d};
          e.Salidas[8] = d == 40;
          posiciones.push_back(e);
        }
      }
    }
  }
  render::Escena escena;
  const QRgb pieza = 0xFF000000u | kColorPieza;
  for (const auto& p : partes) {
    SCOPED_TRACE(p.nombre);
    int tapadas = 0;  // pixels of a piece that the part covers
    for (const EstadoMaqueta& e : posiciones) {
      const QImage parte = escena.Dibujar(Solo(e, p.parte, false));
      const QImage piezas = escena.Dibujar(Solo(e, kNinguna, true));
      const QImage juntas = escena.Dibujar(Solo(e, p.parte, true));
      for (int y = 0; y < juntas.height(); ++y) {
        for (int x = 0; x < juntas.width(); ++x) {
          const QRgb encima = parte.pixel(x, y);
          const QRgb esperado = encima != kBlanco ? encima : piezas.pixel(x, y);
          ASSERT_EQ(juntas.pixel(x, y), esperado)
              << x << "," << y << " with strokes " << e.Posiciones[0] << " " << e.Posiciones[1]
              << " " << e.Posiciones[2] << " " << e.Posiciones[3];
          tapadas += encima != kBlanco && piezas.pixel(x, y) == pieza;
        }
      }
    }
    EXPECT_GT(tapadas, 100) << "the part passes over pieces";
  }
}

}  // namespace
