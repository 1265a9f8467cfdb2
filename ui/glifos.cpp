#include "ui/glifos.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace ui {

namespace {

constexpr QRgb kNegro = 0x000000;
constexpr QRgb kGris = 0x808080;
constexpr QRgb kBobinaActiva = 0xE01010;
constexpr QRgb kDedos = 0xFFFF00;
constexpr QRgb kPieza = 0x000080;

Glifo Hacer(QSize tamano, Glifo::Pintor arriba, Glifo::Pintor pulsado, Glifo::Pintor abajo) {
  return Glifo{std::move(arriba), std::move(pulsado), std::move(abajo), tamano};
}

QPen Trazo(const QColor& c, qreal ancho = 1.0) {
  QPen pen(c, ancho);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// A line from a to b with a filled arrowhead at b.
void Flecha(QPainter& p, QPointF a, QPointF b, QColor c) {
  p.setPen(Trazo(c));
  const QLineF linea(a, b);
  QLineF cuerpo = linea;
  cuerpo.setLength(linea.length() - 3.0);
  p.drawLine(cuerpo);
  QLineF lado = QLineF(b, a);
  lado.setLength(4.5);
  QLineF izq = lado, der = lado;
  izq.setAngle(lado.angle() + 28);
  der.setAngle(lado.angle() - 28);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({b, izq.p2(), der.p2()}));
}

// A solenoid: a box with a diagonal stroke; red inside while energised.
void Solenoide(QPainter& p, QRectF caja, bool activo, QColor linea) {
  p.setPen(Trazo(linea));
  p.setBrush(QColor(activo ? kBobinaActiva : 0xFFFFFF));
  p.drawRect(caja);
  p.drawLine(caja.bottomLeft(), caja.topRight());
}

// One square of the valve: in use (white, black arrows) or not (grey).
void Cuadro(QPainter& p, QRectF caja, bool enUso, bool cruzado) {
  const QColor c(enUso ? kNegro : kGris);
  p.setPen(Trazo(c));
  p.setBrush(enUso ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
  p.drawRect(caja);
  const qreal l = caja.left() + 6, r = caja.right() - 6;
  const qreal t = caja.top() + 3, b = caja.bottom() - 3;
  if (cruzado) {
    Flecha(p, {l, b}, {r, t}, c);
    Flecha(p, {l, t}, {r, b}, c);
  } else {
    Flecha(p, {l, b}, {l, t}, c);
    Flecha(p, {r, t}, {r, b}, c);
  }
}

// left / right: which coil is energised (both false: at rest).
void Valvula(QPainter& p, bool izquierda, bool derecha) {
  const bool reposo = !izquierda && !derecha;
  p.setPen(Trazo(QColor(kNegro)));
  p.drawLine(QPointF(15.5, 10.5), QPointF(17.5, 10.5));
  p.drawLine(QPointF(63.5, 10.5), QPointF(65.5, 10.5));
  Cuadro(p, QRectF(17.5, 0.5, 23, 20), izquierda || reposo, false);
  Cuadro(p, QRectF(40.5, 0.5, 23, 20), derecha || reposo, true);
  Solenoide(p, QRectF(3.5, 5.5, 12, 10), izquierda, QColor(kNegro));
  Solenoide(p, QRectF(65.5, 5.5, 12, 10), derecha, QColor(kNegro));
}

void Pinza(QPainter& p, bool cerrada, bool bobina) {
  Solenoide(p, QRectF(3.5, 5.5, 12, 10), bobina, QColor(kNegro));
  p.setPen(Trazo(QColor(kNegro)));
  p.drawLine(QPointF(15.5, 10.5), QPointF(31.5, 10.5));
  // The arm's rod and the bar of the hand.
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(QRectF(47.5, 0.5, 6, 4));
  p.drawRect(QRectF(31.5, 4.5, 38, 5));
  p.setBrush(QColor(kDedos));
  if (cerrada) {
    p.setBrush(QColor(kPieza));
    p.drawEllipse(QRectF(43.5, 11.5, 14, 8));
    p.setBrush(QColor(kDedos));
    p.drawPolygon(QPolygonF({{31.5, 9.5}, {43.5, 20.5}, {46.5, 20.5}, {36.5, 9.5}}));
    p.drawPolygon(QPolygonF({{69.5, 9.5}, {57.5, 20.5}, {54.5, 20.5}, {64.5, 9.5}}));
  } else {
    p.drawPolygon(QPolygonF({{31.5, 9.5}, {31.5, 20.5}, {34.5, 20.5}, {36.5, 9.5}}));
    p.drawPolygon(QPolygonF({{69.5, 9.5}, {69.5, 20.5}, {66.5, 20.5}, {64.5, 9.5}}));
  }
}

void Alimentador(QPainter& p, bool activo) {
  const QColor c(activo ? kNegro : kGris);
  // The piece ring on its place.
  p.setPen(Trazo(c));
  p.drawLine(QPointF(1, 19.5), QPointF(23, 19.5));
  p.setPen(QPen(QColor(activo ? kPieza : kGris), 3.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(6.5, 12.5, 11, 5));
  Flecha(p, {12, 0.5}, {12, 11}, QColor(activo ? 0x008000 : kGris));
}

void Conector(QPainter& p) {
  // A nine-pin serial plug and its cable.
  p.setPen(Trazo(QColor(kNegro)));
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawPolygon(QPolygonF({{2.5, 2.5}, {27.5, 2.5}, {25.5, 15.5}, {4.5, 15.5}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kNegro));
  for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(7.0 + 4.0 * i, 6.5), 1.2, 1.2);
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(9.0 + 4.0 * i, 11.5), 1.2, 1.2);
  p.setPen(Trazo(QColor(kNegro)));
  p.setBrush(QColor(0x60, 0x60, 0x60));
  p.drawRect(QRectF(27.5, 6.5, 4, 6));
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.0));
  QPainterPath cable({31.5, 9.5});
  cable.cubicTo({36, 9.5}, {34, 15}, {39.5, 15.5});
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);
}

// An open right hand, palm towards the viewer: one outline for the palm,
// the four fingers with a gap between them, and the thumb.
void Mano(QPainter& p) {
  QPainterPath mano;
  mano.addRoundedRect(QRectF(6, 11, 15, 11), 4, 4);
  const qreal dedos[4][3] = {{6, 5, 3.2}, {10, 2.5, 3.2}, {14, 3.5, 3.2}, {18, 6.5, 3}};
  for (const auto& d : dedos) {
    QPainterPath dedo;
    dedo.addRoundedRect(QRectF(d[0], d[1], d[2], 13 - d[1] + 1), 1.6, 1.6);
    mano = mano.united(dedo);
  }
  QPainterPath pulgar;
  pulgar.addRoundedRect(QRectF(-1.6, -7, 3.4, 9), 1.7, 1.7);
  mano = mano.united(QTransform().translate(6.5, 17).rotate(-40).map(pulgar));
  p.setPen(QPen(QColor(0x8B, 0x5A, 0x2B), 1.0));
  p.setBrush(QColor(0xF5, 0xCB, 0x9B));
  p.drawPath(mano.simplified());
}

void Plc(QPainter& p) {
  p.setPen(Trazo(QColor(0x40, 0x40, 0x40)));
  p.setBrush(QColor(0xB8, 0xB8, 0xB0));
  p.drawRect(QRectF(1.5, 5.5, 21, 13));
  p.setBrush(QColor(0x50, 0x50, 0x50));
  p.drawRect(QRectF(1.5, 1.5, 21, 4));
  p.drawRect(QRectF(1.5, 18.5, 21, 4));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE0, 0xC0, 0x40));
  for (int i = 0; i < 5; ++i) {
    p.drawRect(QRectF(3 + 4 * i, 2.5, 2, 2));
    p.drawRect(QRectF(3 + 4 * i, 19.5, 2, 2));
  }
  p.setBrush(QColor(0x00, 0xC0, 0x00));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(4 + 3 * i, 8, 2, 2));
  p.setBrush(QColor(0xE0, 0x00, 0x00));
  p.drawRect(QRectF(13, 8, 2, 2));
  p.setBrush(QColor(0x20, 0x30, 0x60));
  p.drawRect(QRectF(4, 12, 16, 4));
}

void Controladora(QPainter& p) {
  p.setPen(Trazo(QColor(0x0B, 0x40, 0x20)));
  p.setBrush(QColor(0x1E, 0x8B, 0x4B));
  p.drawRect(QRectF(3.5, 3.5, 19, 17));
  // Traces.
  p.setPen(Trazo(QColor(0xE0, 0xB0, 0x30)));
  p.drawLine(QPointF(6, 6.5), QPointF(20, 6.5));
  p.drawLine(QPointF(6, 17.5), QPointF(20, 17.5));
  p.drawLine(QPointF(19.5, 6.5), QPointF(19.5, 17.5));
  // The chip and its legs.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD0, 0xD0, 0xD0));
  for (int i = 0; i < 4; ++i) {
    p.drawRect(QRectF(9 + 2.5 * i, 8.5, 1, 7));
  }
  p.setBrush(QColor(0x18, 0x18, 0x18));
  p.drawRect(QRectF(8, 10, 10, 4));
  // The connector on the edge.
  p.setPen(Trazo(QColor(0x30, 0x30, 0x30)));
  p.setBrush(QColor(0xA0, 0xA0, 0xA8));
  p.drawRect(QRectF(0.5, 7.5, 4, 9));
}

}  // namespace

Glifo GlifoValvula() {
  return Hacer(
      QSize(81, 21), [](QPainter& p) { Valvula(p, true, false); },
      [](QPainter& p) { Valvula(p, false, false); }, [](QPainter& p) { Valvula(p, false, true); });
}

Glifo GlifoMano() {
  return Hacer(
      QSize(81, 21), [](QPainter& p) { Pinza(p, false, false); },
      [](QPainter& p) { Pinza(p, false, false); }, [](QPainter& p) { Pinza(p, true, true); });
}

Glifo GlifoPieza() {
  return Hacer(
      QSize(24, 21), [](QPainter& p) { Alimentador(p, false); },
      [](QPainter& p) { Alimentador(p, false); }, [](QPainter& p) { Alimentador(p, true); });
}

Glifo GlifoComunicacion() {
  return Hacer(QSize(41, 18), Conector, Conector, Conector);
}

Glifo GlifoManual() {
  return Hacer(QSize(24, 24), Mano, Mano, Mano);
}

Glifo GlifoPLC() {
  return Hacer(QSize(24, 24), Plc, Plc, Plc);
}

Glifo GlifoControladora() {
  return Hacer(QSize(24, 24), Controladora, Controladora, Controladora);
}

}  // namespace ui
