// The scene on the desktop: the Qt-free scene (render/escena_nucleo.h)
// drawing into the memory of a QImage, so that the window paints exactly the
// pixels a browser shows.
#pragma once

#include <QFont>
#include <QImage>

#include "render/arte.h"
#include "render/escena_nucleo.h"
#include "render/primitivas.h"
#include "sim/estado.h"

namespace render {

// The face of the names and warnings: 24 points on a 96-dpi screen. The
// scene draws them from a glyph atlas the artwork tool makes from this face.
constexpr int kPixelesTexto = 32;
QFont LetraEscena();

class Escena : public EscenaNucleo {
 public:
  Escena();

  using EscenaNucleo::Dibujar;
  // Composes the scene afresh from the state and its display options into a
  // 520 x 380 Format_RGB32 picture.
  void Dibujar(const sim::EstadoMaqueta& e, QImage& destino);
  QImage Dibujar(const sim::EstadoMaqueta& e);

  // The pictures the scene is made from.
  const ArteMaqueta& Arte() const { return arte_; }

 private:
  ArteMaqueta arte_;
};

}  // namespace render
