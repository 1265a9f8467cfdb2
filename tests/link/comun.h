// What the tests of link/ share: the controls of the main window that the
// exchange writes, on a bare parent widget; the same with a PLC emulated on
// a pseudo-terminal behind COM2 and the communications dialog; and a way to
// act on a modal window while it is open.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/Curplc.h"
#include "io/espera.h"
#include "io/inves.h"
#include "link/MenuCom.h"
#include "link/controles.h"
#include "link/intercambio.h"
#include "sim/estado.h"
#include "tools/plc/emulador.h"

namespace prueba {

class Intercambio : public ::testing::Test {
 protected:
  Intercambio();

  QLabel* Rotulo(const QString& texto = {}) { return new QLabel(texto, &ventana); }
  QLabel* RotuloFijo();
  QRgb Pixel(int x, int y) const { return c.Pizarra->Lienzo().pixel(x, y) & 0xFFFFFFu; }
  QString Valvula(int v) const { return c.RotulosValvulas[static_cast<std::size_t>(v)]->text(); }

  QWidget ventana;
  sim::EstadoMaqueta e;
  enlace::ControlesModo c;
  io::TCurPLC plc;
  io::RegistrosSimulados* registros = new io::RegistrosSimulados;
  io::TInves inves{std::unique_ptr<io::RegistrosPuerto>(registros)};
  std::unique_ptr<enlace::Intercambio> intercambio;
  int pitidos = 0;
};

// The exchange against the real components: COM2 is the emulator's
// pseudo-terminal, the board a simulated register file, and the fixed waits
// are recorded instead of slept. The communications dialog works on the
// same state and PLC component.
class ConPLC : public Intercambio {
 protected:
  ConPLC();
  ~ConPLC() override;

  // Opens the link (the PLC goes to monitor mode) and forgets what it sent.
  void Conectar();
  std::string Recibido() const { return emulador.Recibido(); }

  plc::EmuladorPLC emulador;
  std::vector<int> esperas;
  // Called at every wait, after it was recorded.
  std::function<void(int)> alEsperar;
  enlace::TForm3 form3;

 private:
  std::string com2Anterior_;
  bool habiaCom2_ = false;
  io::SustitutoDormir dormir_;
};

// While alive, closes every message box that becomes the active modal
// window and keeps its text.
class Avisos {
 public:
  Avisos();
  const QStringList& Textos() const { return textos_; }

 private:
  QTimer vigia_;
  QStringList textos_;
};

// A Host Link frame as the client puts it on the line: text, FCS, "*" and
// two carriage returns.
std::string Trama(const std::string& texto, const std::string& fcs);

// Runs accion on the first modal window of type T that becomes the active
// one (the caller then opens it); accion must close it. Fails the test when
// none comes within a second.
void CuandoHayaModal(std::function<bool(QWidget*)> accion);

template <typename T>
void CuandoHaya(std::function<void(T*)> accion) {
  CuandoHayaModal([accion](QWidget* w) {
    T* ventana = qobject_cast<T*>(w);
    if (ventana == nullptr) return false;
    accion(ventana);
    return true;
  });
}

}  // namespace prueba
