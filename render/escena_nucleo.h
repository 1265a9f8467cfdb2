// The scene without Qt: the whole rig drawn from its state into a 520 x 380
// plain picture, the same pixels on the desktop and in a browser.
#pragma once

#include "render/dibujo.h"
#include "render/imagen.h"
#include "sim/estado.h"

namespace render {

constexpr int kAnchoEscena = 520;
constexpr int kAltoEscena = 380;

// The four pictures of the rig, as the artwork tool generated them.
struct ArteRgba {
  ImagenRgba ImagenBase;   // 520 x 250: table of places, feeder, actuator A
  ImagenRgba ImagenPie;    // 100 x 337: the column with actuators B and C
  ImagenRgba ImagenBrazo;  // 110 x 100: the arm with actuator D
  ImagenRgba ImagenMano;   // 40 x 40: the hand
};
ArteRgba CargarArteRgba();

class EscenaNucleo {
 public:
  EscenaNucleo();

  // Composes the scene afresh from the state and its display options into
  // `destino`, 520 x 380.
  void Dibujar(const sim::EstadoMaqueta& e, VistaRgba destino);
  void Dibujar(const sim::EstadoMaqueta& e, ImagenRgba& destino);
  ImagenRgba Dibujar(const sim::EstadoMaqueta& e);

  // Carries of the column and the arm as last drawn with Independientes off.
  int DesplazamientoGrua = 0;
  int DesplazamientoBrazo = 0;
  // Height of the panel that holds the drawing; places the warnings.
  int AlturaPanel = 384;

  const ArteRgba& ArteNucleo() const { return arte_rgba_; }

 private:
  void DibujarBase(const sim::EstadoMaqueta& e, VistaRgba escena);
  void DibujarPiezas(const sim::EstadoMaqueta& e, VistaRgba escena);
  void DibujarGrua(const sim::EstadoMaqueta& e, VistaRgba escena);
  void DibujarBrazo(const sim::EstadoMaqueta& e, VistaRgba escena);
  void DibujarMano(const sim::EstadoMaqueta& e, VistaRgba escena);
  void DibujarAvisos(const sim::EstadoMaqueta& e, VistaRgba escena);

  void Actuador(VistaRgba capa, const sim::EstadoMaqueta& e, int actuador);
  void Lampara(VistaRgba capa, const sim::EstadoMaqueta& e, int detector);

  ArteRgba arte_rgba_;
  // Work pictures of the movable parts; every call starts them pure white.
  ImagenRgba grua_, brazo_, mano_;
  RellenadorRgba relleno_;
};

}  // namespace render
