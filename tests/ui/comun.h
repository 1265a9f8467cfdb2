// What the window tests share: a main window whose cycle the test runs by
// hand, and a way to act on a modal dialog while it is open.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "ui/Main.h"

namespace prueba {

class Ventana : public ::testing::Test {
 protected:
  Ventana();

  // Runs n cycles of the simulation.
  void Ciclos(int n);
  // Runs cycles until the rig is at rest and the scene drawn.
  void Reposo();
  int Dibujos() const { return static_cast<int>(dibujos.size()); }

  std::unique_ptr<ui::TForm1> f;
  sim::EstadoMaqueta& e;
  // What each Dibujar saw: the state of the rig when it drew.
  std::vector<sim::EstadoMaqueta> dibujos;
  int pitidos = 0;
};

// Runs accion on the modal dialog of type T as soon as it is open (the
// caller then opens it); accion must close it.
void CuandoHayaModal(std::function<void(QDialog*)> accion);

template <typename T>
void CuandoHaya(std::function<void(T*)> accion) {
  CuandoHayaModal([accion](QDialog* d) {
    T* dialogo = qobject_cast<T*>(d);
    EXPECT_NE(dialogo, nullptr) << "unexpected dialog " << d->metaObject()->className();
    if (dialogo) {
      accion(dialogo);
    } else {
      d->reject();
    }
  });
}

}  // namespace prueba
