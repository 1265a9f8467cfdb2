#include "ui/ayudas.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>

namespace ui {

FiltroAyudas::FiltroAyudas(QObject* padre) : QObject(padre) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void FiltroAyudas::PonerActivas(bool activas) {
  activas_ = activas;
  if (!activas_) QToolTip::hideText();
}

bool FiltroAyudas::eventFilter(QObject*, QEvent* evento) {
  return !activas_ && evento->type() == QEvent::ToolTip;
}

}  // namespace ui
