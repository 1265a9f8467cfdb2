// Small widgets and helpers of the main window's panels: the detector
// lamps, the activity display of the status box, colours and captions.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "sim/estado.h"

class QLabel;

namespace ui {

// The highlight colour of the status box and of its activity display.
constexpr sim::Color kColorResaltado = 0x0A246A;

QColor AColor(sim::Color c);
sim::Color DeColor(const QColor& c);

// Background colour of a caption or panel; the widget fills it itself.
void PonerColorFondo(QWidget* w, sim::Color c);
sim::Color ColorFondo(const QWidget* w);

// Sets a caption's text. A label of fixed size keeps its box; any other
// label is fitted to its new text, as the window's captions expect.
void PonerTexto(QLabel* rotulo, const QString& texto);

// The paint box of the drawing: shows the scene's picture, each of its
// pixels a square block of whole pixels when the window is zoomed, and
// tells of the presses on it in the picture's own pixels.
class Pantalla : public QWidget {
  Q_OBJECT
 public:
  explicit Pantalla(QWidget* padre = nullptr);
  // The picture to show; its owner keeps it alive and up to date.
  void PonerImagen(const QImage* imagen) { imagen_ = imagen; }

 signals:
  // Before each paint, so that the owner may compose a picture not drawn
  // yet.
  void Pintura();
  // A press of any button (each press of a double click too), at (x, y) of
  // the picture.
  void Pulsada(int x, int y);

 protected:
  void paintEvent(QPaintEvent* evento) override;
  void mousePressEvent(QMouseEvent* evento) override;
  void mouseDoubleClickEvent(QMouseEvent* evento) override;

 private:
  const QImage* imagen_ = nullptr;
};

// A detector lamp: a 23 x 12 rounded rectangle, black rim, coloured inside;
// zoomed, its rim and corners grow with it.
class Lampara : public QWidget {
  Q_OBJECT
 public:
  explicit Lampara(QWidget* padre = nullptr);
  void PonerColor(sim::Color c);
  sim::Color Color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  sim::Color color_ = sim::clRed;
};

// The activity display of the status box: a 106 x 35 canvas in the
// highlight colour that keeps what was last drawn on it. Zoomed, the canvas
// is as large as the box and is drawn on at that size (it starts blank
// again).
class Pizarra : public QWidget {
  Q_OBJECT
 public:
  explicit Pizarra(QWidget* padre = nullptr);

  // The red bar of the input exchange, (2, 20)-(106, 36).
  void BarraRoja();
  // The lime bar of the detector step, (2, 2)-(106, 18).
  void BarraLima();
  // Text with the top-left corner of its cell at (x, y), brush clear.
  void Texto(int x, int y, const QString& texto);

  const QImage& Lienzo() const { return lienzo_; }

 protected:
  void paintEvent(QPaintEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  void Barra(sim::Color c, int l, int t, int r, int b);
  QImage lienzo_;
};

}  // namespace ui
