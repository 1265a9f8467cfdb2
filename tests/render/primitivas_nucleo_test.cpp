// The core's shapes of any size (render/dibujo.h): what they hold, and that
// they are the desktop painter's, pixel for pixel, with its 1-pixel pen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "render/dibujo.h"
#include "render/primitivas.h"

namespace {

using render::Caja;
using render::Punto2;

constexpr render::Pixel kAmarillo = 0xFFFFFF00;

int Distintos(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  }
  return n;
}

QImage Blanca() {
  QImage img;
  render::Blanquear(img, 64, 64);
  return img;
}

TEST(PrimitivasNucleo, AnEllipseFillsItsBoxAndTouchesEverySideWithThePen) {
  for (const Caja c : {Caja{6, 4, 34, 33}, Caja{14, 12, 26, 25}, Caja{2, 2, 60, 20}}) {
    QImage img = Blanca();
    render::Elipse(render::Vista(img), c, render::kNegroRgba, kAmarillo);
    int l = 64, t = 64, r = -1, b = -1;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (img.pixel(x, y) == 0xFFFFFFFF) continue;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        if (x == l || y == t) {
          EXPECT_EQ(img.pixel(x, y), render::kNegroRgba);
        }
      }
    }
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(r, c.r - 1);
    EXPECT_EQ(b, c.b - 1);
    const int cx = (c.l + c.r) / 2, cy = (c.t + c.b) / 2;
    EXPECT_EQ(img.pixel(cx, cy), kAmarillo) << "the centre takes the brush";
  }
}

TEST(PrimitivasNucleo, ARectangularPolygonIsTheRectangleOfItsBox) {
  QImage poligono = Blanca(), rectangulo = Blanca();
  const Punto2 p[] = {{3, 5}, {40, 5}, {40, 30}, {3, 30}};
  render::Poligono(render::Vista(poligono), p, 4, render::kNegroRgba, kAmarillo);
  render::Rectangulo(render::Vista(rectangulo), {3, 5, 41, 31}, render::kNegroRgba, kAmarillo);
  EXPECT_EQ(Distintos(poligono, rectangulo), 0);
}

TEST(PrimitivasNucleo, ALineHasBothEndsAndOnePixelPerStepOfItsLongerSide) {
  for (const auto& [a, b] :
       {std::pair{Punto2{1, 1}, Punto2{50, 20}}, std::pair{Punto2{60, 2}, Punto2{5, 40}},
        std::pair{Punto2{7, 7}, Punto2{7, 7}}}) {
    QImage img = Blanca();
    render::Linea(render::Vista(img), a, b, render::kNegroRgba);
    EXPECT_EQ(img.pixel(a.x, a.y), render::kNegroRgba);
    EXPECT_EQ(img.pixel(b.x, b.y), render::kNegroRgba);
    int n = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) n += img.pixel(x, y) == render::kNegroRgba;
    EXPECT_EQ(n, std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1);
  }
}

// Segments every way, short and long, some leaving the picture: each is the
// painter's line with its default pen (1 pixel, square caps).
TEST(PrimitivasNucleo, ALineIsThePaintersLine) {
  std::mt19937 azar(7);
  std::uniform_int_distribution<int> coordenada(-8, 71);
  for (int k = 0; k < 400; ++k) {
    const Punto2 a{coordenada(azar), coordenada(azar)};
    const Punto2 b =
        k % 4 == 0 ? Punto2{a.x + k % 3, a.y + 1} : Punto2{coordenada(azar), coordenada(azar)};
    QImage nucleo = Blanca(), qt = Blanca();
    render::Linea(render::Vista(nucleo), a, b, render::kNegroRgba);
    {
      QPainter p(&qt);
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(a.x, a.y, b.x, b.y);
    }
    ASSERT_EQ(Distintos(nucleo, qt), 0) << a.x << "," << a.y << " to " << b.x << "," << b.y;
  }
}

// Polygons of three to six corners anywhere, some crossing themselves or
// leaving the picture, outlined and filled.
TEST(PrimitivasNucleo, APolygonIsThePaintersPolygon) {
  std::mt19937 azar(11);
  std::uniform_int_distribution<int> coordenada(-6, 69);
  int rellenos = 0, contornos = 0;
  for (int k = 0; k < 300; ++k) {
    std::vector<Punto2> v(3 + k % 4);
    for (Punto2& p : v) p = {coordenada(azar), coordenada(azar)};
    std::vector<QPoint> q;
    for (const Punto2 p : v) q.emplace_back(p.x, p.y);
    for (const bool relleno : {false, true}) {
      QImage nucleo = Blanca(), qt = Blanca();
      render::Poligono(render::Vista(nucleo), v.data(), static_cast<int>(v.size()),
                       render::kNegroRgba, relleno ? std::optional(kAmarillo) : std::nullopt);
      {
        QPainter p(&qt);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(relleno ? QBrush(QColor(Qt::yellow)) : QBrush(Qt::NoBrush));
        p.drawPolygon(q.data(), static_cast<int>(q.size()));
      }
      (relleno ? rellenos : contornos) += Distintos(nucleo, qt);
    }
  }
  EXPECT_EQ(contornos, 0);
  EXPECT_EQ(rellenos, 0);
}

// Boxes of every shape up to the size the painter draws this way (under
// 128 pixels), with and without a brush, some leaving the picture.
TEST(PrimitivasNucleo, AnEllipseIsThePaintersEllipse) {
  std::mt19937 azar(5);
  std::uniform_int_distribution<int> lugar(-20, 60), lado(2, 70);
  for (int k = 0; k < 300; ++k) {
    const int l = lugar(azar), t = lugar(azar);
    const Caja c{l, t, l + lado(azar), t + lado(azar)};
    const bool relleno = k % 2 == 0;
    QImage nucleo = Blanca(), qt = Blanca();
    render::Elipse(render::Vista(nucleo), c, render::kNegroRgba,
                   relleno ? std::optional(kAmarillo) : std::nullopt);
    {
      QPainter p(&qt);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(relleno ? QBrush(QColor(Qt::yellow)) : QBrush(Qt::NoBrush));
      render::Elipse(p, c);
    }
    ASSERT_EQ(Distintos(nucleo, qt), 0)
        << "box " << c.l << "," << c.t << "," << c.r << "," << c.b << (relleno ? " filled" : "");
  }
}

}  // namespace
