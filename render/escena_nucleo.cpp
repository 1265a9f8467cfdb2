#include "render/escena_nucleo.h"

#include <algorithm>

namespace render {

namespace {

using sim::EstadoMaqueta;

Pixel Rgb(sim::Color c) {
  return 0xFF000000u | c;
}

// Where the pictures land: the base at scene row 130, the column at row 38
// of its work picture.
constexpr int kFilaBase = 130;
constexpr int kFilaPie = 38;
constexpr int kAnchoGrua = 180, kAltoGrua = 380;
constexpr int kAnchoBrazo = 110, kAltoBrazo = 185;
constexpr int kLadoMano = 40;

// The rectangles of one actuator at stroke s, in its layer's coordinates.
struct CajasActuador {
  Caja vastago;  // the whole rod (transparent actuators)
  Caja embolo;   // the piston (transparent actuators)
  Caja visible;  // the rod outside the cylinder body (opaque actuators)
};

CajasActuador Cajas(int actuador, int s) {
  switch (actuador) {
    case sim::A:
      return {{s + 180, 319, s + 346, 331}, {s + 346, 308, s + 352, 341}, {s + 180, 319, 342, 331}};
    case sim::B:
      return {{92 - s, 319, 180 - s, 331}, {88 - s, 308, 94 - s, 341}, {98, 319, 180 - s, 331}};
    case sim::C:
      return {{s + 12, 68, s + 100, 80}, {s + 6, 58, s + 12, 91}, {98, 68, s + 100, 80}};
    default:
      return {{44, s + 14, 56, s + 102}, {33, s + 8, 66, s + 14}, {44, 98, 56, s + 102}};
  }
}

// The chambers of each actuator: the output that fills it with compressed
// air and the seeds of its parts. The rod splits the rod-side chamber in two,
// hence two seeds there.
struct Camara {
  int salida;
  int semillas;
  Punto2 semilla[2];
};

constexpr Camara kCamaras[4][2] = {
    {{1, 2, {{345, 308}, {345, 335}}}, {0, 1, {{512, 335}, {}}}},
    {{3, 2, {{94, 308}, {94, 335}}}, {2, 1, {{4, 335}, {}}}},
    {{5, 2, {{94, 60}, {94, 88}}}, {4, 1, {{4, 88}, {}}}},
    {{7, 2, {{36, 96}, {61, 96}}}, {6, 1, {{60, 6}, {}}}},
};

// Seeds of the lamp bulbs D0..D7, each in the layer of its actuator.
constexpr Punto2 kLamparas[8] = {{505, 299}, {348, 299}, {10, 296}, {90, 296},
                                 {10, 48},   {90, 48},   {20, 10},  {20, 90}};

// Top-left of the piece ring's box of place n (1..10): odd places on the
// lower row.
Punto2 Plaza(int n) {
  return {428 - 80 * ((n - 1) / 2), n % 2 == 1 ? 207 : 127};
}

const char* const kAvisos[4] = {"DOBLE PILOTAJE E1 y E2", "DOBLE PILOTAJE E3 y E4",
                                "DOBLE PILOTAJE E5 y E6", "DOBLE PILOTAJE E7 y E8"};

// Carry of the column (A + B) or the arm (A + B + C).
int Carro(const EstadoMaqueta& e, int hasta) {
  int x = 0;
  for (int k = sim::A; k <= hasta; ++k) x += e.Posiciones[k];
  return x;
}

void Nombre(VistaRgba v, int x, int y, const EstadoMaqueta& e, int actuador) {
  Texto(v, x, y, e.NombreActuador[actuador], Rgb(sim::cl3DLight));
}

}  // namespace

ArteRgba CargarArteRgba() {
  return {Decodificar(datos::kBase), Decodificar(datos::kPie), Decodificar(datos::kBrazo),
          Decodificar(datos::kMano)};
}

EscenaNucleo::EscenaNucleo() : arte_rgba_(CargarArteRgba()) {}

ImagenRgba EscenaNucleo::Dibujar(const EstadoMaqueta& e) {
  ImagenRgba img;
  Dibujar(e, img);
  return img;
}

void EscenaNucleo::Dibujar(const EstadoMaqueta& e, ImagenRgba& destino) {
  if (destino.Ancho() != kAnchoEscena || destino.Alto() != kAltoEscena) {
    destino = ImagenRgba(kAnchoEscena, kAltoEscena);
  }
  Dibujar(e, destino.Vista());
}

void EscenaNucleo::Dibujar(const EstadoMaqueta& e, VistaRgba destino) {
  for (int y = 0; y < destino.alto; ++y) {
    std::fill(destino.Fila(y), destino.Fila(y) + destino.ancho, kBlancoRgba);
  }
  const sim::OpcionesDibujo& o = e.Opciones;
  if (o.DibujarBase) DibujarBase(e, destino);
  DibujarPiezas(e, destino);
  if (o.DibujarGrua) DibujarGrua(e, destino);
  if (o.DibujarBrazo) DibujarBrazo(e, destino);
  if (o.DibujarMano) DibujarMano(e, destino);
  DibujarAvisos(e, destino);
}

void EscenaNucleo::Actuador(VistaRgba capa, const EstadoMaqueta& e, int actuador) {
  const sim::OpcionesDibujo& o = e.Opciones;
  const Pixel embolo = Rgb(o.ColorEmbolo);
  const CajasActuador c = Cajas(actuador, e.Posiciones[actuador]);
  if (!o.ActuadoresTransparentes) {
    Rectangulo(capa, c.visible, kNegroRgba, embolo);
    return;
  }
  Rectangulo(capa, c.vastago, kNegroRgba, embolo);
  Rectangulo(capa, c.embolo, kNegroRgba, embolo);
  if (!o.DibujarAire) return;
  for (const Camara& camara : kCamaras[actuador]) {
    const Pixel color = Rgb(e.Salidas[camara.salida] ? o.ColorAireComprimido : o.ColorAire);
    for (int k = 0; k < camara.semillas; ++k) {
      relleno_.Rellenar(capa, camara.semilla[k].x, camara.semilla[k].y, color);
    }
  }
}

void EscenaNucleo::Lampara(VistaRgba capa, const EstadoMaqueta& e, int detector) {
  const Punto2 s = kLamparas[detector];
  relleno_.Rellenar(capa, s.x, s.y, Rgb(e.Detectores[detector] ? sim::clLime : sim::clRed));
}

void EscenaNucleo::DibujarBase(const EstadoMaqueta& e, VistaRgba escena) {
  CopiarCaja(arte_rgba_.ImagenBase.Vista(), {0, 0, 520, 250}, escena, 0, kFilaBase);
  Actuador(escena, e, sim::A);
  Lampara(escena, e, 0);
  Lampara(escena, e, 1);
  if (e.Opciones.DibujarNombres) Nombre(escena, 420, 310, e, sim::A);
}

void EscenaNucleo::DibujarPiezas(const EstadoMaqueta& e, VistaRgba escena) {
  const Pixel color = Rgb(e.Opciones.ColorPieza);
  for (int n = 1; n <= 10; ++n) {
    if (!e.PiezaEn[n]) continue;
    const Punto2 p = Plaza(n);
    Sellar(escena, datos::kAnillo, p.x, p.y, color, std::nullopt);
  }
}

void EscenaNucleo::DibujarGrua(const EstadoMaqueta& e, VistaRgba escena) {
  grua_.Blanquear(kAnchoGrua, kAltoGrua);
  const VistaRgba v = grua_.Vista();
  CopiarCaja(arte_rgba_.ImagenPie.Vista(), {0, 0, 100, 337}, v, 0, kFilaPie);
  Actuador(v, e, sim::B);
  Lampara(v, e, 2);
  Lampara(v, e, 3);
  Actuador(v, e, sim::C);
  Lampara(v, e, 4);
  Lampara(v, e, 5);
  if (e.Opciones.DibujarNombres) {
    Nombre(v, 36, 56, e, sim::C);
    Nombre(v, 36, 308, e, sim::B);
  }
  if (!e.Opciones.Independientes) DesplazamientoGrua = Carro(e, sim::B);
  Componer(escena, v, DesplazamientoGrua, 0);
}

void EscenaNucleo::DibujarBrazo(const EstadoMaqueta& e, VistaRgba escena) {
  brazo_.Blanquear(kAnchoBrazo, kAltoBrazo);
  const VistaRgba v = brazo_.Vista();
  CopiarCaja(arte_rgba_.ImagenBrazo.Vista(), {0, 0, 110, 100}, v, 0, 0);
  Actuador(v, e, sim::D);
  Lampara(v, e, 6);
  Lampara(v, e, 7);
  if (e.Opciones.DibujarNombres) Nombre(v, 36, 26, e, sim::D);
  if (!e.Opciones.Independientes) DesplazamientoBrazo = Carro(e, sim::C);
  Componer(escena, v, DesplazamientoBrazo + 70, 16);
}

void EscenaNucleo::DibujarMano(const EstadoMaqueta& e, VistaRgba escena) {
  mano_.Blanquear(kLadoMano, kLadoMano);
  const VistaRgba v = mano_.Vista();
  CopiarCaja(arte_rgba_.ImagenMano.Vista(), {0, 0, 40, 40}, v, 0, 0);
  const bool cerrada = e.Salidas[8];
  const Pixel amarillo = Rgb(sim::clYellow);
  Sellar(v, datos::kDedos[cerrada ? 0 : 1][0], 0, 0, kNegroRgba, amarillo);
  Sellar(v, datos::kDedos[cerrada ? 0 : 1][1], 0, 0, kNegroRgba, amarillo);
  if (e.PiezaEnMano && cerrada) {
    Sellar(v, datos::kPiezaEnMano, 0, 0, kNegroRgba, Rgb(e.Opciones.ColorPieza));
    Sellar(v, datos::kHuecoPieza, 0, 0, kNegroRgba, Rgb(sim::clWhite));
  }
  // The hand reads the stored carry but never stores one.
  const int x = e.Opciones.Independientes ? DesplazamientoBrazo : Carro(e, sim::C);
  Componer(escena, v, x + 100, e.Posiciones[sim::D] + 118);
}

void EscenaNucleo::DibujarAvisos(const EstadoMaqueta& e, VistaRgba escena) {
  const int mitad = AlturaPanel / 2;
  for (int valvula = 0; valvula < 4; ++valvula) {
    if (!(e.Salidas[2 * valvula] && e.Salidas[2 * valvula + 1])) continue;
    const int y = mitad - 30 * valvula;
    Texto(escena, 60, y, kAvisos[valvula], Rgb(sim::clSilver));
    Texto(escena, 57, y - 3, kAvisos[valvula], Rgb(sim::clRed));
  }
}

}  // namespace render
