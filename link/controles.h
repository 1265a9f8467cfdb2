// The controls of the main window that the connection modes and the
// per-cycle exchange write: two small widget classes (the lamps and the
// activity display) and one record with pointers to every such control.
// The folder's namespace is "enlace": a namespace "link" would clash with
// POSIX link(), which the standard library headers declare.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

#include "sim/estado.h"

class QAbstractButton;
class QAction;
class QLabel;
class QTimer;

namespace enlace {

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

// A detector lamp: a 23 x 12 rounded rectangle, black rim, coloured inside.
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
// highlight colour that keeps what was last drawn on it.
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

 private:
  void Barra(sim::Color c, int l, int t, int r, int b);
  QImage lienzo_;
};

// Every control of the main window that a mode switch or the exchange of
// the cycle writes. The main window fills it once when it is created.
struct ControlesModo {
  QLabel* Label9 = nullptr;                  // title of the input-lamp panel
  QLabel* Label24 = nullptr;                 // its subtitle
  std::array<QLabel*, 8> RotulosEntradas{};  // Label1..Label8, beside D0..D7
  QLabel* Label20 = nullptr;                 // title of the output panel
  QLabel* Label23 = nullptr;                 // its subtitle
  std::array<QLabel*, 10> RotulosSalidas{};  // Label11..Label19, Label10: S0..S9
  std::array<QLabel*, 4> RotulosValvulas{};  // Label25..Label28: valves 1..4
  std::array<Lampara*, 8> Lamparas{};        // Shape1..Shape8: D0..D7
  QLabel* Label21 = nullptr;                 // "Modelo: ..."
  QLabel* Label31 = nullptr;                 // "Estado: ..."
  QWidget* Panel3 = nullptr;                 // the status box
  ::enlace::Pizarra* Pizarra = nullptr;
  QAbstractButton* SpeedButton7 = nullptr;
  QAction* Demo1 = nullptr;
  QTimer* TimerDemo = nullptr;
  QAbstractButton* BotonManual = nullptr;
};

}  // namespace enlace
