// The drawing primitives of the scene on Format_RGB32 QImages: the desktop's
// side of render/dibujo.h, on the same memory.
//
// A box (l, t, r, b) covers the columns l..r-1 and the rows t..b-1. Painters
// draw with antialiasing off, so a rectangle with a 1-pixel pen lands on
// exactly the pixels of its box.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRgb>

#include "render/dibujo.h"
#include "render/imagen.h"

namespace render {

// The memory of a Format_RGB32 image as a plain picture; an image of another
// format is converted first.
VistaRgba Vista(QImage& imagen);
VistaConstRgba Vista(const QImage& imagen);

// Outline with the pen, inside with the brush.
void Rectangulo(QPainter& p, Caja c);
// The ellipse inscribed in the box; a wide pen is centred on the outline.
void Elipse(QPainter& p, Caja c);

// The border flood fill of render/dibujo.h on a QImage.
class Rellenador : public RellenadorRgba {
 public:
  using RellenadorRgba::Rellenar;
  void Rellenar(QImage& imagen, int x, int y, QRgb color);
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

// A plain picture as a QImage that shares its memory: valid while the
// picture lives and keeps its size.
QImage EnvolverImagen(const ImagenRgba& imagen);

}  // namespace render
