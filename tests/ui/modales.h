// Drives a chain of modal dialogs: the password dialog, the error box it
// opens, the fault dialog, a file dialog opened from it. Each step waits
// for a dialog of its own type to be the active modal widget.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace prueba {

struct Paso {
  std::function<QDialog*(QWidget*)> elegir;  // the widget as this step's dialog, or null
  std::function<void(QDialog*)> accion;

  template <typename T>
  static Paso En(std::function<void(T*)> accion) {
    return {[](QWidget* w) -> QDialog* { return qobject_cast<T*>(w); },
            [accion = std::move(accion)](QDialog* d) { accion(static_cast<T*>(d)); }};
  }
};

// Runs the steps in order; the caller then opens the first dialog. Each
// step starts watching before the previous one acts, since a click may open
// the next dialog before it returns. A step whose dialog does not come
// within `plazo_ms` fails the test and closes every modal dialog open, so
// that nothing hangs. The count says how many steps ran.
std::shared_ptr<int> Guion(std::vector<Paso> pasos, int plazo_ms = 10000);

// While alive, rejects at once every modal dialog of type T that opens,
// keeping the texts of those that are message boxes; for dialogs that must
// not open.
template <typename T>
class Rechazar {
 public:
  Rechazar() {
    vigia_.setInterval(2);
    QObject::connect(&vigia_, &QTimer::timeout, [this] { Vigilar(); });
    vigia_.start();
  }
  int Veces() const { return veces_; }

 private:
  void Vigilar();
  QTimer vigia_;
  int veces_ = 0;
};

// Closes every modal dialog open, the innermost first.
void CerrarModales();

}  // namespace prueba

#include <QApplication>

template <typename T>
void prueba::Rechazar<T>::Vigilar() {
  if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
    ++veces_;
    d->reject();
  }
}
