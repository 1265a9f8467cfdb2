// The zoom for classroom projectors: every control of the client area gets
// its box and its font scaled, so that captions are drawn at the larger
// size rather than stretched; the drawing itself is scaled pixel by pixel
// when painted (PantallaPaint).
#include <QLabel>
#include <QLayout>

#include "ui/Main.h"
#include "ui/letras.h"

namespace ui {

namespace {

QRect Escalar(const QRect& r, int porcentaje) {
  const auto e = [porcentaje](int v) { return v * porcentaje / 100; };
  return {e(r.x()), e(r.y()), e(r.width()), e(r.height())};
}

}  // namespace

// Taken once, at 100 %: scaling always starts from these, so that going
// back and forth loses nothing to rounding.
void TForm1::MedirControles() {
  if (!medidas_.empty()) return;
  medidas_.push_back({this, {}, {}, {}, font(), true});
  QWidget* cliente = centralWidget();
  QList<QWidget*> controles = cliente->findChildren<QWidget*>();
  controles.prepend(cliente);
  for (QWidget* w : controles) {
    if (w->isWindow()) continue;
    medidas_.push_back({w, w->geometry(), w->minimumSize(), w->maximumSize(), w->font(),
                        w->testAttribute(Qt::WA_SetFont)});
  }
}

void TForm1::PonerAmpliacion(int porcentaje) {
  if (porcentaje != 100 && porcentaje != 150 && porcentaje != 200) return;
  Ampliacion100->setChecked(porcentaje == 100);
  Ampliacion150->setChecked(porcentaje == 150);
  Ampliacion200->setChecked(porcentaje == 200);
  if (porcentaje == ampliacion_) return;
  MedirControles();
  ampliacion_ = porcentaje;
  for (const MedidaControl& m : medidas_) {
    if (m.letra_propia) m.control->setFont(LetraAmpliada(m.letra, porcentaje));
  }
  for (const MedidaControl& m : medidas_) {
    if (m.control == this) continue;
    const QRect caja = Escalar(m.caja, porcentaje);
    if (m.minimo == m.maximo) {
      m.control->setFixedSize(caja.size());
      m.control->move(caja.topLeft());
    } else {
      m.control->setGeometry(caja);
    }
    // A caption that fits its text fits it again in the new font.
    auto* rotulo = qobject_cast<QLabel*>(m.control);
    if (rotulo != nullptr && m.minimo != m.maximo) rotulo->adjustSize();
  }
  adjustSize();
  Pantalla->update();
}

void TForm1::Ampliacion100Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 100; });
}
void TForm1::Ampliacion150Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 150; });
}
void TForm1::Ampliacion200Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 200; });
}

}  // namespace ui
