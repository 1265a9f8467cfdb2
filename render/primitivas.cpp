#include "render/primitivas.h"

namespace render {

static_assert(sizeof(QRgb) == sizeof(Pixel));

VistaRgba Vista(QImage& imagen) {
  if (imagen.format() != QImage::Format_RGB32) imagen.convertTo(QImage::Format_RGB32);
  return {reinterpret_cast<Pixel*>(imagen.bits()), imagen.width(), imagen.height(),
          imagen.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(Pixel))};
}

VistaConstRgba Vista(const QImage& imagen) {
  return {reinterpret_cast<const Pixel*>(imagen.constBits()), imagen.width(), imagen.height(),
          imagen.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(Pixel))};
}

void Rectangulo(QPainter& p, Caja c) {
  p.drawRect(QRect(c.l, c.t, c.r - c.l - 1, c.b - c.t - 1));
}

void Elipse(QPainter& p, Caja c) {
  p.drawEllipse(QRect(c.l, c.t, c.r - c.l - 1, c.b - c.t - 1));
}

void Rellenador::Rellenar(QImage& imagen, int x, int y, QRgb color) {
  if (x < 0 || y < 0 || x >= imagen.width() || y >= imagen.height()) return;
  RellenadorRgba::Rellenar(Vista(imagen), x, y, color);
}

void Rellenar(QImage& imagen, int x, int y, QRgb color) {
  Rellenador r;
  r.Rellenar(imagen, x, y, color);
}

void Componer(QImage& escena, const QImage& trabajo, int x, int y) {
  Componer(Vista(escena), Vista(trabajo), x, y);
}

void CopiarCaja(const QImage& origen, Caja c, QImage& destino, int x, int y) {
  CopiarCaja(Vista(origen), c, Vista(destino), x, y);
}

void Blanquear(QImage& imagen, int ancho, int alto) {
  if (imagen.width() != ancho || imagen.height() != alto ||
      imagen.format() != QImage::Format_RGB32) {
    imagen = QImage(ancho, alto, QImage::Format_RGB32);
  }
  imagen.fill(0xFFFFFFFF);
}

QImage EnvolverImagen(const ImagenRgba& imagen) {
  return QImage(reinterpret_cast<const uchar*>(imagen.Datos()), imagen.Ancho(), imagen.Alto(),
                imagen.Ancho() * static_cast<qsizetype>(sizeof(Pixel)), QImage::Format_RGB32);
}

}  // namespace render
