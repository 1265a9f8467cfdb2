#include "ui/controles.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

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
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(AColor(color_));
  p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 3.0, 3.0);
}

Pizarra::Pizarra(QWidget* padre) : QWidget(padre), lienzo_(106, 35, QImage::Format_RGB32) {
  setFixedSize(lienzo_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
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
void Pizarra::Barra(sim::Color c, int l, int t, int r, int b) {
  QPainter p(&lienzo_);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(AColor(c));
  p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
  update();
}

void Pizarra::Texto(int x, int y, const QString& texto) {
  QPainter p(&lienzo_);
  p.setFont(font());
  p.setPen(Qt::black);
  p.drawText(QRect(x, y, lienzo_.width(), lienzo_.height()),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, texto);
  update();
}

// Zoomed with the window, the canvas fills the larger box pixel by pixel.
void Pizarra::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(rect(), lienzo_);
}

}  // namespace ui
