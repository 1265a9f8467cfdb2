#include "ui/boton.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyle>

namespace ui {

namespace {

constexpr int kSeparacion = 2;  // between caption and glyph

}  // namespace

BotonRapido::BotonRapido(QWidget* padre) : QToolButton(padre) {
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
}

void BotonRapido::PonerGlifo(const Glifo& glifo) {
  glifo_ = glifo;
  update();
}

const QIcon& BotonRapido::GlifoDelEstado() const {
  if (!isEnabled()) return glifo_.inhabilitado;
  if (isDown()) return glifo_.pulsado;
  if (isChecked()) return glifo_.abajo;
  return glifo_.arriba;
}

void BotonRapido::DibujarBisel(QPainter& p, bool hundido) const {
  const QPalette& pal = palette();
  qDrawWinButton(&p, rect(), pal, hundido, &pal.brush(QPalette::Button));
  if (hundido && isChecked() && !isDown()) {
    // A button held down by its group shows a checked face.
    p.fillRect(rect().adjusted(2, 2, -2, -2),
               QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
  }
}

void BotonRapido::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool hundido = isDown() || isChecked();
  DibujarBisel(p, hundido);

  const QString texto = text();
  const QFontMetrics fm(font());
  const int altoTexto = texto.isEmpty() ? 0 : fm.height();
  const int separacion = texto.isEmpty() || glifo_.tamano.isEmpty() ? 0 : kSeparacion;
  const int alto = altoTexto + separacion + glifo_.tamano.height();
  const QPoint desplazamiento = hundido ? QPoint(1, 1) : QPoint(0, 0);
  int y = (height() - alto) / 2 + desplazamiento.y();

  if (!texto.isEmpty()) {
    const QRect caja(desplazamiento.x(), y, width(), altoTexto);
    style()->drawItemText(&p, caja, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(), texto,
                          QPalette::ButtonText);
    y += altoTexto + separacion;
  }
  if (!glifo_.tamano.isEmpty()) {
    const QRect caja(QPoint((width() - glifo_.tamano.width()) / 2 + desplazamiento.x(), y),
                     glifo_.tamano);
    GlifoDelEstado().paint(&p, caja);
  }
}

}  // namespace ui
