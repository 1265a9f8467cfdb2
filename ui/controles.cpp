#include "ui/controles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace ui {

QColor AColor(sim::Color c) {
  return QColor::fromRgb(static_cast<QRgb>(c));
}

sim::Color DeColor(const QColor& c) {
  return static_cast<sim::Color>(c.rgb() & 0xFFFFFFu);
}

void PonerColorFondo(QWidget* w, sim::Color c) {
  QPalette paleta = w->palette();
  paleta.setColor(QPalette::Window, AColor(c));
  w->setPalette(paleta);
  w->setAutoFillBackground(true);
}

sim::Color ColorFondo(const QWidget* w) {
  return DeColor(w->palette().color(QPalette::Window));
}

void PonerTexto(QLabel* rotulo, const QString& texto) {
  rotulo->setText(texto);
  if (rotulo->minimumSize() != rotulo->maximumSize()) rotulo->adjustSize();
}

Pantalla::Pantalla(QWidget* padre) : QWidget(padre) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Without smoothing: a zoom of whole pixels repeats each pixel of the
// picture.
void Pantalla::paintEvent(QPaintEvent*) {
  emit Pintura();
  if (imagen_ == nullptr || imagen_->isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(rect(), *imagen_);
}

// Back to the picture's own pixels, whatever the zoom.
void Pantalla::mousePressEvent(QMouseEvent* evento) {
  const QSize imagen = imagen_ != nullptr && !imagen_->isNull() ? imagen_->size() : size();
  const QPointF punto = evento->position();
  emit Pulsada(static_cast<int>(std::floor(punto.x() * imagen.width() / width())),
               static_cast<int>(std::floor(punto.y() * imagen.height() / height())));
}

// Qt delivers the second press of a double click as a double click: it is
// a press all the same.
void Pantalla::mouseDoubleClickEvent(QMouseEvent* evento) {
  mousePressEvent(evento);
}

Lampara::Lampara(QWidget* padre) : QWidget(padre) {
  setFixedSize(23, 12);
}

void Lampara::PonerColor(sim::Color c) {
  if (c == color_) return;
  color_ = c;
  update();
}

void Lampara::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The rim a whole number of pixels wide, at the zoom of the box.
  const int borde = std::max(1, height() / 12);
  const qreal medio = borde / 2.0;
  p.setPen(QPen(Qt::black, borde));
  p.setBrush(AColor(color_));
  const qreal radio = 3.0 * height() / 12.0;
  p.drawRoundedRect(QRectF(medio, medio, width() - borde, height() - borde), radio, radio);
}

namespace {

constexpr QSize kTamanoPizarra(106, 35);

}  // namespace

Pizarra::Pizarra(QWidget* padre) : QWidget(padre), lienzo_(kTamanoPizarra, QImage::Format_RGB32) {
  setFixedSize(lienzo_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
  lienzo_.fill(AColor(kColorResaltado));
}

void Pizarra::resizeEvent(QResizeEvent*) {
  if (lienzo_.size() == size()) return;
  lienzo_ = QImage(size(), QImage::Format_RGB32);
  lienzo_.fill(AColor(kColorResaltado));
}

void Pizarra::BarraRoja() {
  Barra(sim::clRed, 2, 20, 106, 36);
}

void Pizarra::BarraLima() {
  Barra(sim::clLime, 2, 2, 106, 18);
}

// A filled box (l, t, r, b) that, like every box here, leaves out its right
// column and bottom row; the rim takes the black pen.
// Zoomed, at the canvas's size: the box scaled to whole pixels, the rim as
// wide as the zoom.
void Pizarra::Barra(sim::Color c, int l, int t, int r, int b) {
  const auto x = [this](int v) { return v * lienzo_.width() / kTamanoPizarra.width(); };
  const auto y = [this](int v) { return v * lienzo_.height() / kTamanoPizarra.height(); };
  const int borde = std::max(1, lienzo_.height() / kTamanoPizarra.height());
  QPainter p(&lienzo_);
  p.fillRect(QRect(QPoint(x(l), y(t)), QPoint(x(r) - 1, y(b) - 1)), Qt::black);
  p.fillRect(QRect(QPoint(x(l) + borde, y(t) + borde), QPoint(x(r) - 1 - borde, y(b) - 1 - borde)),
             AColor(c));
  update();
}

void Pizarra::Texto(int x, int y, const QString& texto) {
  QPainter p(&lienzo_);
  p.setFont(font());
  p.setPen(Qt::black);
  p.drawText(
      QRect(x * lienzo_.width() / kTamanoPizarra.width(),
            y * lienzo_.height() / kTamanoPizarra.height(), lienzo_.width(), lienzo_.height()),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, texto);
  update();
}

void Pizarra::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, lienzo_);
}

}  // namespace ui
