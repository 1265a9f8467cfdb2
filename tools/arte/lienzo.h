// A picture being drawn, pixel by pixel. Every shape is drawn from a mask so
// that the outlines that close a fill region are exact: no antialiasing, no
// rounding of path edges.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <string_view>

#include "letra.h"

namespace arte {

// A box (l, t, r, b) covers the columns l..r-1 and the rows t..b-1.
struct Caja {
  int l, t, r, b;
};

constexpr Caja Encoger(Caja c, int n) {
  return {c.l + n, c.t + n, c.r - n, c.b - n};
}

// The colours of the pictures. Pure black bounds the fill regions and is the
// lettering; pure white is the background that lets the scene through.
namespace color {
constexpr QRgb kBlanco = qRgb(255, 255, 255);
constexpr QRgb kNegro = qRgb(0, 0, 0);
constexpr QRgb kTeal = qRgb(0, 128, 128);
constexpr QRgb kVerdeClaro = qRgb(0, 255, 128);
constexpr QRgb kAmarilloClaro = qRgb(255, 255, 128);
constexpr QRgb kAmarillo = qRgb(255, 255, 0);
constexpr QRgb kOliva = qRgb(128, 128, 64);
constexpr QRgb kGris = qRgb(128, 128, 128);
constexpr QRgb kVerdeOscuro = qRgb(0, 128, 0);
constexpr QRgb kPlata = qRgb(192, 192, 192);
constexpr QRgb kAzul = qRgb(0, 0, 255);
constexpr QRgb kRojo = qRgb(255, 0, 0);
constexpr QRgb kNaranja = qRgb(255, 128, 64);
// Dark outline of the feeder: dark, but not the black of the fill borders.
constexpr QRgb kContornoAlimentador = qRgb(96, 72, 0);
}  // namespace color

using Mascara = std::function<bool(int x, int y)>;

class Lienzo {
 public:
  Lienzo(int ancho, int alto);

  void Punto(int x, int y, QRgb c);
  void Llenar(Caja caja, QRgb c);
  // The outermost pixels of the box.
  void Marco(Caja caja, QRgb c);
  // The pixels of the box inside the mask: those with a direct neighbour
  // outside it take `borde`, the others `relleno`. The border thus closes
  // the inside against any four-neighbour fill.
  void Forma(Caja caja, const Mascara& dentro, QRgb relleno, QRgb borde);
  // The pixels of the box inside the mask take the colour.
  void Pintar(Caja caja, const Mascara& dentro, QRgb c);
  // Writes the text with the top-left of its first glyph at (x, y); returns
  // the column after the last glyph. Bold doubles every stroke to the right.
  int Texto(int x, int y, const Letra& f, std::string_view s, QRgb c, bool negrita = false);
  static int AnchoTexto(const Letra& f, std::string_view s, bool negrita = false);

  QRgb Color(int x, int y) const { return img_.pixel(x, y); }
  const QImage& Imagen() const { return img_; }
  // Writes a 24-bit PNG; false if the file could not be written.
  bool Guardar(const QString& ruta) const;

 private:
  QImage img_;
};

}  // namespace arte
