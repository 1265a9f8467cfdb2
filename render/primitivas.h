// The drawing primitives of the scene, on Format_RGB32 images.
//
// A box (l, t, r, b) covers the columns l..r-1 and the rows t..b-1. Painters
// draw with antialiasing off, so a rectangle with a 1-pixel pen lands on
// exactly the pixels of its box.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRgb>
#include <vector>

namespace render {

struct Caja {
  int l, t, r, b;
};

// Outline with the pen, inside with the brush.
void Rectangulo(QPainter& p, Caja c);
// The ellipse inscribed in the box; a wide pen is centred on the outline.
void Elipse(QPainter& p, Caja c);

// Border flood fill: every pixel reachable from the seed through its four
// direct neighbours without crossing a black pixel takes the colour. Black is
// the only border; pixels of any other colour, the fill colour included, are
// passed through and recoloured. A seed outside the image or on black fills
// nothing. Scanline spans on an explicit stack; the working memory is kept
// between calls, so a filler used for every frame allocates nothing.
class Rellenador {
 public:
  void Rellenar(QImage& imagen, int x, int y, QRgb color);

 private:
  struct Semilla {
    int x, y;
  };
  struct Tramo {
    int y, l, r;
  };
  void Sembrar(const QRgb* fila, int y, int l, int r);

  std::vector<Semilla> pila_;
  std::vector<Tramo> tramos_;
};

// One fill with its own working memory.
void Rellenar(QImage& imagen, int x, int y, QRgb color);

// Copies every pixel of `trabajo` that is not pure white onto `escena` at
// (x + i, y + j); white lets the scene show through; what falls outside the
// scene is clipped. Both images are Format_RGB32.
void Componer(QImage& escena, const QImage& trabajo, int x, int y);

// Copies the box of `origen` one to one to (x, y) of `destino`, clipped.
void CopiarCaja(const QImage& origen, Caja caja, QImage& destino, int x, int y);

// Makes `imagen` a pure white Format_RGB32 picture of the size, reusing its
// memory when it already has that size and format.
void Blanquear(QImage& imagen, int ancho, int alto);

}  // namespace render
