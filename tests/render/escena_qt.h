// The scene as the desktop drew it with QPainter before the renderer drew
// into plain pictures: the reference the tests hold the renderer to, pixel
// for pixel, on a table of states.
#pragma once

#include <QFont>
#include <QImage>
#include <QStaticText>
#include <array>
#include <string>
#include <vector>

#include "render/arte.h"
#include "render/primitivas.h"
#include "sim/estado.h"

namespace prueba {

using render::ArteMaqueta;
using render::Caja;
using render::Rellenador;

// Needs a QGuiApplication: the texts are laid out with the platform's fonts.
class EscenaQt {
 public:
  EscenaQt();

  // Composes the scene afresh from the state and its display options.
  void Dibujar(const sim::EstadoMaqueta& e, QImage& destino);
  QImage Dibujar(const sim::EstadoMaqueta& e);

  // Carries of the column and the arm as last drawn with Independientes off.
  int DesplazamientoGrua = 0;
  int DesplazamientoBrazo = 0;
  // Height of the panel that holds the drawing; places the warnings.
  int AlturaPanel = 384;

  // The pictures the scene is made from.
  const ArteMaqueta& Arte() const { return arte_; }

 private:
  void DibujarBase(const sim::EstadoMaqueta& e, QImage& escena);
  void DibujarPiezas(const sim::EstadoMaqueta& e, QImage& escena);
  void DibujarGrua(const sim::EstadoMaqueta& e, QImage& escena);
  void DibujarBrazo(const sim::EstadoMaqueta& e, QImage& escena);
  void DibujarMano(const sim::EstadoMaqueta& e, QImage& escena);
  void DibujarAvisos(const sim::EstadoMaqueta& e, QImage& escena);

  void Actuador(QPainter& p, QImage& capa, const sim::EstadoMaqueta& e, int actuador);
  void Lampara(QImage& capa, const sim::EstadoMaqueta& e, int detector);
  void Nombre(QPainter& p, int x, int y, const sim::EstadoMaqueta& e, int actuador);

  // The pixels of a piece ring as the platform rasterises the ellipse of a
  // place's box with the 8-pixel pen: runs of columns [l, r] on row y,
  // relative to the box's top-left. Every place box has the same size, so
  // the rings are drawn from this one outline instead of stroking a path
  // for each piece.
  struct Tramo {
    int y, l, r;
  };
  std::vector<Tramo> anillo_;

  ArteMaqueta arte_;
  // Work pictures of the movable parts; every call starts them pure white.
  QImage grua_, brazo_, mano_;
  Rellenador relleno_;
  QFont letra_;
  // Laid-out texts: the four names as last drawn and the four warnings.
  std::array<std::string, 4> nombres_;
  std::array<QStaticText, 4> textosNombres_;
  std::array<QStaticText, 4> textosAvisos_;
};

}  // namespace prueba
