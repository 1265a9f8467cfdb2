// What the window tests share: a main window whose cycle the test runs by
// hand, the same window against the emulated PLC and the simulated board,
// a way to act on a modal dialog while it is open, and a watch on the
// error boxes.
// A guard by name as well: test_ui's precompiled header includes this file
// by its absolute path and the tests by "comun.h", and GCC's #pragma once
// did not take the two for one file in a fresh build tree.
#ifndef MAQUETA_TESTS_UI_COMUN_H
#define MAQUETA_TESTS_UI_COMUN_H

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apoyo.h"
#include "io/espera.h"
#include "io/registros.h"
#include "tools/plc/emulador.h"
#include "ui/Main.h"

namespace prueba {

class Ventana : public ::testing::Test {
 protected:
  Ventana();

  // Runs n cycles of the simulation.
  void Ciclos(int n);
  // Runs cycles until the rig is at rest and the scene drawn.
  void Reposo();
  // Runs cycles, letting the exchange thread's completions in between,
  // until `condicion` holds (for at most 20 s); whether it held.
  bool Hasta(const std::function<bool()>& condicion);
  int Dibujos() const { return static_cast<int>(dibujos.size()); }

  std::unique_ptr<ui::TForm1> f;
  sim::EstadoMaqueta& e;
  // What each Dibujar saw: the state of the rig when it drew.
  std::vector<sim::EstadoMaqueta> dibujos;
  int pitidos = 0;
};

// The board's registers as the window holds them: every access goes on to a
// register file the test owns, so that what the window writes while it is
// destroyed (quitting in board mode) can still be read. `alEscribir`, when
// set, is called after each write, on the thread that wrote.
class RegistrosReenviados : public io::RegistrosPuerto {
 public:
  using AlEscribir = std::function<void(const io::EscrituraRegistro&)>;
  RegistrosReenviados(io::RegistrosSimulados& destino, const AlEscribir& alEscribir)
      : destino_(destino), alEscribir_(alEscribir) {}

  void Escribir(std::uint16_t direccion, std::uint8_t valor) override;
  std::uint8_t Leer(std::uint16_t direccion) override { return destino_.Leer(direccion); }

 private:
  io::RegistrosSimulados& destino_;
  const AlEscribir& alEscribir_;
};

// The window against the real device components: COM2 is an emulated PLC
// on a pseudo-terminal, the board a simulated register file that outlives
// the window, and the fixed waits are recorded instead of slept. The cycle
// runs by hand; before each cycle the exchange thread is given time to
// write what waits and to read the devices afresh, so that a cycle sees the
// devices as they are.
class Banco {
 public:
  Banco();
  ~Banco();
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  void Ciclos(int n);
  // Waits until the active devices have written every detector state
  // handed to them and completed a read that began after the call (or
  // failed).
  void Sincronizar();
  // Waits until the exchange thread has run every job queued so far, and
  // delivers their completions.
  void EsperarHilo();
  // Runs cycles until the rig is at rest; false when it never comes to rest.
  bool Reposo();
  // Runs cycles until `condicion` holds, at most `maximo`; whether it held.
  bool CiclosHasta(const std::function<bool()>& condicion, int maximo = 50);
  // A click with the mouse, as the user gives it, and whatever the click
  // set off on the exchange thread, with its completion.
  void Pulsar(QWidget* boton);
  // Enters PLC mode and waits for the connection's steps; the cycle stays
  // stopped. Fails the test when the link did not open.
  void ConectarPLC();
  // Waits until the PLC connection's steps ended.
  bool EsperarConexion();
  std::string Recibido() const { return emulador->Recibido(); }

  std::unique_ptr<plc::EmuladorPLC> emulador;  // outlives the window
  // The fixed waits, recorded on the exchange thread; read them once the
  // connection ended.
  std::vector<int> esperas;
  // Called at every wait, on the exchange thread, after it was recorded.
  std::function<void(int)> alEsperar;
  // Called after every write to the board's registers, on the exchange
  // thread; set it before the board is used.
  RegistrosReenviados::AlEscribir alEscribir;

 private:
  std::string com2Anterior_;
  io::SustitutoDormir dormir_;  // before the window, whose thread calls it
  // Before the window, which writes to it until it is destroyed.
  std::unique_ptr<io::RegistrosSimulados> placa_;

 public:
  // The board's register file.
  io::RegistrosSimulados* registros;
  // Destroying the window is quitting the program; `e` is then gone with it.
  std::unique_ptr<ui::TForm1> f;
  sim::EstadoMaqueta& e;
};

class ConDispositivos : public ::testing::Test, public Banco {};

// While alive, watches for the application's error box: keeps the text and
// the moment of every one that opens, leaves it open for `abierta_ms` (the
// cycle timer keeps firing meanwhile) and then closes it.
class Cajas {
 public:
  using Reloj = std::chrono::steady_clock;
  Cajas(const ui::TForm1& ventana, int abierta_ms);

  const QStringList& Textos() const { return textos_; }
  // When the first box opened.
  Reloj::time_point Primera() const { return primera_; }
  // Cycles run while the boxes were open.
  long long CiclosConCaja() const { return ciclosConCaja_; }
  // Runs the event loop until a box was closed or `ms` passed.
  bool EsperarCierre(int ms);

 private:
  void Vigilar();

  const ui::TForm1& ventana_;
  int abierta_ms_;
  QTimer vigia_;
  QStringList textos_;
  QWidget* abierta_ = nullptr;
  Reloj::time_point apertura_{};
  Reloj::time_point primera_{};
  long long ciclosApertura_ = 0;
  long long ciclosConCaja_ = 0;
  int cerradas_ = 0;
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

#endif  // MAQUETA_TESTS_UI_COMUN_H
