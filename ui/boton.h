// The window's speed buttons: a caption with a glyph below it (or a glyph
// alone), with a different picture for each of the button's four states.
#pragma once

#include <QIcon>
#include <QSize>
#include <QToolButton>

namespace ui {

// The four pictures of a glyph, all of the same size.
struct Glifo {
  QIcon arriba;        // up
  QIcon inhabilitado;  // disabled
  QIcon pulsado;       // held down by the mouse
  QIcon abajo;         // down (checked)
  QSize tamano;
};

class BotonRapido : public QToolButton {
  Q_OBJECT
 public:
  explicit BotonRapido(QWidget* padre = nullptr);

  void PonerGlifo(const Glifo& glifo);
  const Glifo& GlifoActual() const { return glifo_; }
  // The picture for the state the button is in now.
  const QIcon& GlifoDelEstado() const;

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  void DibujarBisel(QPainter& p, bool hundido) const;
  Glifo glifo_;
};

}  // namespace ui
