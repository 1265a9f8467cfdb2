#include "ui/boton.h"

#include <qdrawutil.h>

#include <QImage>
#include <QPainter>
#include <QStyle>

#include "ui/ampliacion.h"

namespace ui {

namespace {

constexpr int kSeparacion = 2;  // between caption and symbol, at 100 %

// Light grey of the disabled pictures, keeping the shapes readable.
QImage Apagada(QImage img) {
  for (int y = 0; y < img.height(); ++y) {
    auto* fila = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int a = qAlpha(fila[x]);
      if (a == 0) continue;
      const int gris = 110 + qGray(fila[x]) / 2;
      fila[x] = qPremultiply(qRgba(gris, gris, gris, a));
    }
  }
  return img;
}

}  // namespace

QPixmap PintarGlifo(const Glifo& glifo, EstadoGlifo estado, int porcentaje,
                    qreal pixeles_por_punto) {
  const Glifo::Pintor& pintor = estado == EstadoGlifo::kPulsado ? glifo.pulsado
                                : estado == EstadoGlifo::kAbajo ? glifo.abajo
                                                                : glifo.arriba;
  const QSize tamano(Ampliar(glifo.tamano.width(), porcentaje),
                     Ampliar(glifo.tamano.height(), porcentaje));
  QImage img(tamano * pixeles_por_punto, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  if (pintor) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol's own drawing, at the size it is shown.
    p.scale(pixeles_por_punto * porcentaje / 100.0, pixeles_por_punto * porcentaje / 100.0);
    pintor(p);
  }
  QPixmap pm = QPixmap::fromImage(estado == EstadoGlifo::kInhabilitado ? Apagada(img) : img);
  pm.setDevicePixelRatio(pixeles_por_punto);
  return pm;
}

BotonRapido::BotonRapido(QWidget* padre) : QToolButton(padre) {
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
}

void BotonRapido::PonerGlifo(const Glifo& glifo) {
  glifo_ = glifo;
  pinturas_.clear();
  update();
}

EstadoGlifo BotonRapido::EstadoDelGlifo() const {
  if (!isEnabled()) return EstadoGlifo::kInhabilitado;
  if (isDown()) return EstadoGlifo::kPulsado;
  if (isChecked()) return EstadoGlifo::kAbajo;
  return EstadoGlifo::kArriba;
}

QPixmap BotonRapido::GlifoDelEstado() const {
  const auto clave = std::make_tuple(EstadoDelGlifo(), AmpliacionDe(this), devicePixelRatioF());
  auto hecha = pinturas_.find(clave);
  if (hecha == pinturas_.end()) {
    hecha = pinturas_
                .emplace(clave, PintarGlifo(glifo_, std::get<0>(clave), std::get<1>(clave),
                                            std::get<2>(clave)))
                .first;
  }
  return hecha->second;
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

  const int porcentaje = AmpliacionDe(this);
  const QString texto = text();
  const QFontMetrics fm(font());
  const QSize tamano_glifo(Ampliar(glifo_.tamano.width(), porcentaje),
                           Ampliar(glifo_.tamano.height(), porcentaje));
  const int altoTexto = texto.isEmpty() ? 0 : fm.height();
  const int separacion =
      texto.isEmpty() || tamano_glifo.isEmpty() ? 0 : Ampliar(kSeparacion, porcentaje);
  const int alto = altoTexto + separacion + tamano_glifo.height();
  const QPoint desplazamiento = hundido ? QPoint(1, 1) : QPoint(0, 0);
  int y = (height() - alto) / 2 + desplazamiento.y();

  if (!texto.isEmpty()) {
    const QRect caja(desplazamiento.x(), y, width(), altoTexto);
    style()->drawItemText(&p, caja, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(), texto,
                          QPalette::ButtonText);
    y += altoTexto + separacion;
  }
  if (!tamano_glifo.isEmpty()) {
    const QPoint esquina((width() - tamano_glifo.width()) / 2 + desplazamiento.x(), y);
    p.drawPixmap(esquina, GlifoDelEstado());
  }
}

}  // namespace ui
