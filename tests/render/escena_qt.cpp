#include "escena_qt.h"

#include <QPen>
#include <QPoint>
#include <algorithm>

#include "render/escena.h"

namespace prueba {

using namespace render;

namespace {

using sim::EstadoMaqueta;

QRgb Rgb(sim::Color c) {
  return 0xFF000000u | c;
}
QColor Color(sim::Color c) {
  return QColor::fromRgb(Rgb(c));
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
  QPoint semilla[2];
};

constexpr Camara kCamaras[4][2] = {
    {{1, 2, {{345, 308}, {345, 335}}}, {0, 1, {{512, 335}, {}}}},
    {{3, 2, {{94, 308}, {94, 335}}}, {2, 1, {{4, 335}, {}}}},
    {{5, 2, {{94, 60}, {94, 88}}}, {4, 1, {{4, 88}, {}}}},
    {{7, 2, {{36, 96}, {61, 96}}}, {6, 1, {{60, 6}, {}}}},
};

// Seeds of the lamp bulbs D0..D7, each in the layer of its actuator.
constexpr QPoint kLamparas[8] = {{505, 299}, {348, 299}, {10, 296}, {90, 296},
                                 {10, 48},   {90, 48},   {20, 10},  {20, 90}};

// Box of the piece ring of place n (1..10): odd places on the lower row.
constexpr int kAnchoPlaza = 24, kAltoPlaza = 21;
constexpr int kPlumaPieza = 8;

Caja CajaPlaza(int n) {
  const int l = 428 - 80 * ((n - 1) / 2);
  const int t = n % 2 == 1 ? 207 : 127;
  return {l, t, l + kAnchoPlaza, t + kAltoPlaza};
}

constexpr QPoint kDedosCerrados[2][4] = {{{0, 18}, {18, 39}, {19, 39}, {4, 18}},
                                         {{39, 18}, {20, 39}, {19, 39}, {35, 18}}};
constexpr QPoint kDedosAbiertos[2][4] = {{{0, 18}, {0, 39}, {2, 39}, {4, 18}},
                                         {{39, 18}, {39, 39}, {37, 39}, {35, 18}}};

const char* const kAvisos[4] = {"DOBLE PILOTAJE E1 y E2", "DOBLE PILOTAJE E3 y E4",
                                "DOBLE PILOTAJE E5 y E6", "DOBLE PILOTAJE E7 y E8"};

// Carry of the column (A + B) or the arm (A + B + C).
int Carro(const EstadoMaqueta& e, int hasta) {
  int x = 0;
  for (int k = sim::A; k <= hasta; ++k) x += e.Posiciones[k];
  return x;
}

void PrepararTexto(QStaticText& t, const QString& s, const QFont& f) {
  t.setText(s);
  t.setTextFormat(Qt::PlainText);
  t.prepare(QTransform(), f);
}

}  // namespace

EscenaQt::EscenaQt() : arte_(CargarArte()), letra_(LetraEscena()) {
  for (int k = 0; k < 4; ++k) {
    PrepararTexto(textosAvisos_[k], QString::fromLatin1(kAvisos[k]), letra_);
  }
  // Stroke one ring with a margin for the pen and keep its pixels.
  const int margen = kPlumaPieza;
  QImage muestra;
  Blanquear(muestra, kAnchoPlaza + 2 * margen, kAltoPlaza + 2 * margen);
  {
    QPainter p(&muestra);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, kPlumaPieza));
    Elipse(p, {margen, margen, margen + kAnchoPlaza, margen + kAltoPlaza});
  }
  for (int y = 0; y < muestra.height(); ++y) {
    for (int x = 0; x < muestra.width(); ++x) {
      if (muestra.pixel(x, y) == 0xFFFFFFFF) continue;
      if (anillo_.empty() || anillo_.back().y != y - margen || anillo_.back().r != x - margen - 1) {
        anillo_.push_back({y - margen, x - margen, x - margen});
      } else {
        anillo_.back().r = x - margen;
      }
    }
  }
}

QImage EscenaQt::Dibujar(const EstadoMaqueta& e) {
  QImage img;
  Dibujar(e, img);
  return img;
}

void EscenaQt::Dibujar(const EstadoMaqueta& e, QImage& destino) {
  Blanquear(destino, kAnchoEscena, kAltoEscena);
  const sim::OpcionesDibujo& o = e.Opciones;
  if (o.DibujarBase) DibujarBase(e, destino);
  DibujarPiezas(e, destino);
  if (o.DibujarGrua) DibujarGrua(e, destino);
  if (o.DibujarBrazo) DibujarBrazo(e, destino);
  if (o.DibujarMano) DibujarMano(e, destino);
  DibujarAvisos(e, destino);
}

void EscenaQt::Actuador(QPainter& p, QImage& capa, const EstadoMaqueta& e, int actuador) {
  const sim::OpcionesDibujo& o = e.Opciones;
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Color(o.ColorEmbolo));
  const CajasActuador c = Cajas(actuador, e.Posiciones[actuador]);
  if (!o.ActuadoresTransparentes) {
    Rectangulo(p, c.visible);
    return;
  }
  Rectangulo(p, c.vastago);
  Rectangulo(p, c.embolo);
  if (!o.DibujarAire) return;
  for (const Camara& camara : kCamaras[actuador]) {
    const QRgb color = Rgb(e.Salidas[camara.salida] ? o.ColorAireComprimido : o.ColorAire);
    for (int k = 0; k < camara.semillas; ++k) {
      relleno_.Rellenar(capa, camara.semilla[k].x(), camara.semilla[k].y(), color);
    }
  }
}

void EscenaQt::Lampara(QImage& capa, const EstadoMaqueta& e, int detector) {
  const QPoint s = kLamparas[detector];
  relleno_.Rellenar(capa, s.x(), s.y(), Rgb(e.Detectores[detector] ? sim::clLime : sim::clRed));
}

void EscenaQt::Nombre(QPainter& p, int x, int y, const EstadoMaqueta& e, int actuador) {
  const std::string& nombre = e.NombreActuador[actuador];
  if (nombre.empty()) return;
  if (nombre != nombres_[actuador]) {
    nombres_[actuador] = nombre;
    PrepararTexto(textosNombres_[actuador], QString::fromStdString(nombre), letra_);
  }
  p.setFont(letra_);
  p.setPen(Color(sim::cl3DLight));
  p.setBrush(Qt::NoBrush);
  p.drawStaticText(QPoint(x, y), textosNombres_[actuador]);
}

void EscenaQt::DibujarBase(const EstadoMaqueta& e, QImage& escena) {
  CopiarCaja(arte_.ImagenBase, {0, 0, 520, 250}, escena, 0, kFilaBase);
  QPainter p(&escena);
  Actuador(p, escena, e, sim::A);
  Lampara(escena, e, 0);
  Lampara(escena, e, 1);
  if (e.Opciones.DibujarNombres) Nombre(p, 420, 310, e, sim::A);
}

void EscenaQt::DibujarPiezas(const EstadoMaqueta& e, QImage& escena) {
  const QRgb color = Rgb(e.Opciones.ColorPieza);
  for (int n = 1; n <= 10; ++n) {
    if (!e.PiezaEn[n]) continue;
    const Caja caja = CajaPlaza(n);
    for (const Tramo& t : anillo_) {
      QRgb* fila = reinterpret_cast<QRgb*>(escena.scanLine(caja.t + t.y));
      std::fill(fila + caja.l + t.l, fila + caja.l + t.r + 1, color);
    }
  }
}

void EscenaQt::DibujarGrua(const EstadoMaqueta& e, QImage& escena) {
  Blanquear(grua_, kAnchoGrua, kAltoGrua);
  CopiarCaja(arte_.ImagenPie, {0, 0, 100, 337}, grua_, 0, kFilaPie);
  {
    QPainter p(&grua_);
    Actuador(p, grua_, e, sim::B);
    Lampara(grua_, e, 2);
    Lampara(grua_, e, 3);
    Actuador(p, grua_, e, sim::C);
    Lampara(grua_, e, 4);
    Lampara(grua_, e, 5);
    if (e.Opciones.DibujarNombres) {
      Nombre(p, 36, 56, e, sim::C);
      Nombre(p, 36, 308, e, sim::B);
    }
  }
  if (!e.Opciones.Independientes) DesplazamientoGrua = Carro(e, sim::B);
  Componer(escena, grua_, DesplazamientoGrua, 0);
}

void EscenaQt::DibujarBrazo(const EstadoMaqueta& e, QImage& escena) {
  Blanquear(brazo_, kAnchoBrazo, kAltoBrazo);
  CopiarCaja(arte_.ImagenBrazo, {0, 0, 110, 100}, brazo_, 0, 0);
  {
    QPainter p(&brazo_);
    Actuador(p, brazo_, e, sim::D);
    Lampara(brazo_, e, 6);
    Lampara(brazo_, e, 7);
    if (e.Opciones.DibujarNombres) Nombre(p, 36, 26, e, sim::D);
  }
  if (!e.Opciones.Independientes) DesplazamientoBrazo = Carro(e, sim::C);
  Componer(escena, brazo_, DesplazamientoBrazo + 70, 16);
}

void EscenaQt::DibujarMano(const EstadoMaqueta& e, QImage& escena) {
  Blanquear(mano_, kLadoMano, kLadoMano);
  CopiarCaja(arte_.ImagenMano, {0, 0, 40, 40}, mano_, 0, 0);
  const bool cerrada = e.Salidas[8];
  {
    QPainter p(&mano_);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Color(sim::clYellow));
    const QPoint(*dedos)[4] = cerrada ? kDedosCerrados : kDedosAbiertos;
    p.drawPolygon(dedos[0], 4);
    p.drawPolygon(dedos[1], 4);
    if (e.PiezaEnMano && cerrada) {
      p.setBrush(Color(e.Opciones.ColorPieza));
      Elipse(p, {6, 4, 34, 33});
      p.setBrush(Color(sim::clWhite));
      Elipse(p, {14, 12, 26, 25});
    }
  }
  // The hand reads the stored carry but never stores one.
  const int x = e.Opciones.Independientes ? DesplazamientoBrazo : Carro(e, sim::C);
  Componer(escena, mano_, x + 100, e.Posiciones[sim::D] + 118);
}

void EscenaQt::DibujarAvisos(const EstadoMaqueta& e, QImage& escena) {
  QPainter p(&escena);
  p.setFont(letra_);
  p.setBrush(Qt::NoBrush);
  const int mitad = AlturaPanel / 2;
  for (int valvula = 0; valvula < 4; ++valvula) {
    if (!(e.Salidas[2 * valvula] && e.Salidas[2 * valvula + 1])) continue;
    const int y = mitad - 30 * valvula;
    p.setPen(Color(sim::clSilver));
    p.drawStaticText(QPoint(60, y), textosAvisos_[valvula]);
    p.setPen(Color(sim::clRed));
    p.drawStaticText(QPoint(57, y - 3), textosAvisos_[valvula]);
  }
}

}  // namespace prueba
