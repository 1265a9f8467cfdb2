#include "modales.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace prueba {

namespace {

void Vigilar(std::shared_ptr<const std::vector<Paso>> pasos, std::size_t i,
             std::shared_ptr<int> hechos, QDeadlineTimer plazo, int plazo_ms) {
  if (i >= pasos->size()) return;
  if (QWidget* w = QApplication::activeModalWidget()) {
    if (QDialog* d = (*pasos)[i].elegir(w)) {
      // The next step watches while this one acts: a click may open its
      // dialog before returning.
      Vigilar(pasos, i + 1, hechos, QDeadlineTimer(plazo_ms), plazo_ms);
      ++*hechos;
      (*pasos)[i].accion(d);
      return;
    }
  }
  if (plazo.hasExpired()) {
    ADD_FAILURE() << "step " << i << " of the dialog script never found its dialog";
    CerrarModales();
    return;
  }
  QTimer::singleShot(2, [=] { Vigilar(pasos, i, hechos, plazo, plazo_ms); });
}

}  // namespace

std::shared_ptr<int> Guion(std::vector<Paso> pasos, int plazo_ms) {
  auto hechos = std::make_shared<int>(0);
  auto compartidos = std::make_shared<const std::vector<Paso>>(std::move(pasos));
  QTimer::singleShot(0,
                     [=] { Vigilar(compartidos, 0, hechos, QDeadlineTimer(plazo_ms), plazo_ms); });
  return hechos;
}

void CerrarModales() {
  for (int i = 0; i < 10; ++i) {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) return;
    if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    } else {
      w->close();
    }
  }
}

}  // namespace prueba
