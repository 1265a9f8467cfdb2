// The drawing primitives: the box convention, the border flood fill and the
// composition with white as the see-through colour.
#include "render/primitivas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

namespace {

using render::Caja;

constexpr QRgb kBlanco = 0xFFFFFFFF;
constexpr QRgb kNegro = 0xFF000000;
constexpr QRgb kRojo = 0xFFFF0000;
constexpr QRgb kAzul = 0xFF0000FF;
constexpr QRgb kVerde = 0xFF00FF00;

QImage Blanca(int ancho, int alto) {
  QImage img;
  render::Blanquear(img, ancho, alto);
  return img;
}

// Draws a picture from rows of characters: '#' black, '.' white, 'r' red,
// 'b' blue.
QImage Dibujo(const std::vector<const char*>& filas) {
  QImage img = Blanca(static_cast<int>(std::strlen(filas[0])), static_cast<int>(filas.size()));
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const char c = filas[y][x];
      img.setPixel(x, y, c == '#' ? kNegro : c == 'r' ? kRojo : c == 'b' ? kAzul : kBlanco);
    }
  }
  return img;
}

TEST(Rectangulo, CubreLasColumnasLaR1YLasFilasTaB1) {
  const Caja cajas[] = {{2, 3, 9, 8}, {5, 1, 7, 11}, {0, 0, 3, 3}, {10, 4, 14, 6}};
  for (const Caja& c : cajas) {
    QImage img = Blanca(16, 12);
    {
      QPainter p(&img);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(kRojo));
      render::Rectangulo(p, c);
    }
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const bool dentro = x >= c.l && x < c.r && y >= c.t && y < c.b;
        const bool borde = dentro && (x == c.l || x == c.r - 1 || y == c.t || y == c.b - 1);
        const QRgb esperado = !dentro ? kBlanco : borde ? kNegro : kRojo;
        ASSERT_EQ(img.pixel(x, y), esperado)
            << "box " << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x << "," << y;
      }
    }
  }
}

struct CasoRelleno {
  const char* nombre;
  std::vector<const char*> antes;
  QPoint semilla;
  QRgb color;
  std::vector<const char*> despues;  // 'v' marks the fill colour
};

TEST(Rellenar, RecoloreaLoAlcanzableSinCruzarNegro) {
  const CasoRelleno casos[] = {
      {"stops at black and at the edges",
       {"...#....", "...#....", "####....", "........"},
       {0, 0},
       kVerde,
       {"vvv#....", "vvv#....", "####....", "........"}},
      {"recolours every other colour, the fill colour included",
       {"..r.b...", "..r.b...", "..r.b...", "########"},
       {0, 0},
       kRojo,
       {"vvvvvvvv", "vvvvvvvv", "vvvvvvvv", "########"}},
      {"does not leak through a diagonal step of the border",
       {"..#.....", ".#......", "#.......", "........"},
       {0, 0},
       kAzul,
       {"vv#.....", "v#......", "#.......", "........"}},
      {"a seed on black fills nothing",
       {"..#.....", "..#.....", "..#....."},
       {2, 1},
       kRojo,
       {"..#.....", "..#.....", "..#....."}},
      {"black as the fill colour fills once and stops",
       {"..#.....", "..#..r..", "..#....."},
       {5, 1},
       kNegro,
       {"..#vvvvv", "..#vvvvv", "..#vvvvv"}},
      {"a concave region is filled around its bends",
       {"........", ".######.", ".#....#.", ".#.##.#.", ".#..#...", ".####.#."},
       {2, 2},
       kVerde,
       {"vvvvvvvv", "v######v", "v#vvvv#v", "v#v##v#v", "v#vv#vvv", "v####v#v"}},
  };
  for (const CasoRelleno& c : casos) {
    QImage img = Dibujo(c.antes);
    const QImage esperado = Dibujo(c.despues);
    render::Rellenar(img, c.semilla.x(), c.semilla.y(), c.color);
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QRgb e = c.despues[y][x] == 'v' ? c.color : esperado.pixel(x, y);
        ASSERT_EQ(img.pixel(x, y), e) << c.nombre << " at " << x << "," << y;
      }
    }
  }
}

TEST(Rellenar, SemillaFueraDeLaImagenNoHaceNada) {
  for (const QPoint s : {QPoint(-1, 0), QPoint(0, -1), QPoint(8, 0), QPoint(0, 4)}) {
    QImage img = Blanca(8, 4);
    render::Rellenar(img, s.x(), s.y(), kRojo);
    EXPECT_EQ(img, Blanca(8, 4)) << s.x() << "," << s.y();
  }
}

// A one-pixel corridor winding through the whole picture: a fill that
// recursed per pixel would exhaust the stack long before its end.
TEST(Rellenar, PasilloLargoSinRecursion) {
  const int lado = 801;
  QImage img = Blanca(lado, lado);
  for (int y = 1; y < lado; y += 2) {
    for (int x = 0; x < lado; ++x) img.setPixel(x, y, kNegro);
    img.setPixel((y / 2) % 2 == 0 ? lado - 1 : 0, y, kBlanco);  // the bend
  }
  render::Rellenador relleno;
  relleno.Rellenar(img, 0, 0, kAzul);
  EXPECT_EQ(img.pixel(lado - 1, lado - 1), kAzul);
  EXPECT_EQ(img.pixel(0, lado - 1), kAzul);
  // The filler is used again with its kept memory.
  relleno.Rellenar(img, 0, 0, kVerde);
  EXPECT_EQ(img.pixel(lado / 2, lado - 1), kVerde);
}

TEST(Componer, CopiaLoQueNoEsBlancoPuroYRecortaAlaEscena) {
  QImage trabajo = Blanca(4, 3);
  trabajo.setPixel(0, 0, kRojo);
  trabajo.setPixel(3, 0, 0xFFFEFFFF);  // almost white is copied
  trabajo.setPixel(1, 1, kNegro);
  trabajo.setPixel(3, 2, kAzul);
  const QPoint lugares[] = {{2, 2}, {-2, -1}, {8, 5}, {-4, 0}, {10, 0}, {0, -3}};
  for (const QPoint lugar : lugares) {
    QImage escena = Blanca(10, 6);
    escena.fill(kVerde);
    render::Componer(escena, trabajo, lugar.x(), lugar.y());
    for (int y = 0; y < escena.height(); ++y) {
      for (int x = 0; x < escena.width(); ++x) {
        const int i = x - lugar.x(), j = y - lugar.y();
        const bool cubierto = i >= 0 && j >= 0 && i < 4 && j < 3;
        const QRgb t = cubierto ? trabajo.pixel(i, j) : kBlanco;
        const QRgb esperado = t == kBlanco ? kVerde : t;
        ASSERT_EQ(escena.pixel(x, y), esperado)
            << "work at " << lugar.x() << "," << lugar.y() << ", pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
