#include "comun.h"

#include <QApplication>
#include <QTimer>

namespace prueba {

Ventana::Ventana() : f(std::make_unique<ui::TForm1>()), e(f->Estado()) {
  f->TimerCiclo->stop();
  f->PonerPitido([this] { ++pitidos; });
  QObject::connect(f.get(), &ui::TForm1::Dibujado, [this] { dibujos.push_back(e); });
}

void Ventana::Ciclos(int n) {
  for (int i = 0; i < n; ++i) f->Animador();
}

void Ventana::Reposo() {
  // A full stroke of A at the slowest speed takes 160 cycles.
  for (int i = 0; i < 400; ++i) {
    const std::size_t antes = dibujos.size();
    f->Animador();
    f->Animador();
    f->Animador();
    if (dibujos.size() == antes) return;
  }
  ADD_FAILURE() << "the rig does not come to rest";
}

void CuandoHayaModal(std::function<void(QDialog*)> accion) {
  auto intentos = std::make_shared<int>(0);
  auto buscar = std::make_shared<std::function<void()>>();
  *buscar = [accion, intentos, buscar] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      accion(d);
      *buscar = nullptr;  // breaks the cycle of the shared pointers
      return;
    }
    if (++*intentos > 500) {
      ADD_FAILURE() << "no modal dialog opened";
      *buscar = nullptr;
      return;
    }
    QTimer::singleShot(2, *buscar);
  };
  QTimer::singleShot(0, *buscar);
}

}  // namespace prueba
