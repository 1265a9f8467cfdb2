#include "render/escena.h"

namespace render {

QFont LetraEscena() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(kPixelesTexto);
  f.setStyleStrategy(QFont::NoSubpixelAntialias);
  return f;
}

Escena::Escena() : arte_(CargarArte()) {}

QImage Escena::Dibujar(const sim::EstadoMaqueta& e) {
  QImage img;
  Dibujar(e, img);
  return img;
}

void Escena::Dibujar(const sim::EstadoMaqueta& e, QImage& destino) {
  // The core starts the picture white itself.
  if (destino.width() != kAnchoEscena || destino.height() != kAltoEscena ||
      destino.format() != QImage::Format_RGB32) {
    destino = QImage(kAnchoEscena, kAltoEscena, QImage::Format_RGB32);
  }
  EscenaNucleo::Dibujar(e, Vista(destino));
}

}  // namespace render
