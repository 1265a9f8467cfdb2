// The window's speed buttons: a caption with a symbol below it (or a symbol
// alone), with a different picture for each of the button's four states.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QToolButton>
#include <functional>
#include <map>
#include <tuple>

class QPainter;

namespace ui {

// A button's symbol: how to draw it in each state, in the pixels of its
// 100 % size. It is drawn at the size the window is zoomed to, never
// scaled from a smaller picture.
struct Glifo {
  using Pintor = std::function<void(QPainter&)>;
  Pintor arriba;   // up (also disabled, in grey)
  Pintor pulsado;  // held down by the mouse
  Pintor abajo;    // down (checked)
  QSize tamano;    // at 100 %
};

// The states a symbol is drawn in.
enum class EstadoGlifo { kArriba, kInhabilitado, kPulsado, kAbajo };

// The picture of a symbol in a state at a zoom, for a screen of
// `pixeles_por_punto` device pixels per pixel.
QPixmap PintarGlifo(const Glifo& glifo, EstadoGlifo estado, int porcentaje,
                    qreal pixeles_por_punto = 1.0);

class BotonRapido : public QToolButton {
  Q_OBJECT
 public:
  explicit BotonRapido(QWidget* padre = nullptr);

  void PonerGlifo(const Glifo& glifo);
  const Glifo& GlifoActual() const { return glifo_; }
  // The state the button's symbol is drawn in now, and its picture as
  // shown at the window's zoom.
  EstadoGlifo EstadoDelGlifo() const;
  QPixmap GlifoDelEstado() const;

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  void DibujarBisel(QPainter& p, bool hundido) const;
  Glifo glifo_;
  // The pictures drawn so far, by state, zoom and screen.
  mutable std::map<std::tuple<EstadoGlifo, int, qreal>, QPixmap> pinturas_;
};

}  // namespace ui
