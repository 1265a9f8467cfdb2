// The program: the command line, the application object, the main window
// and the event loop.
#include "ui/Main.h"

#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/averias.h"
#include "app/opciones.h"
#include "app/salida.h"
#include "app/traduccion.h"
#include "link/historial.h"
#include "link/modbus.h"
#include "ui/aplicacion.h"

namespace {

// With MAQUETA_CICLOS set, prints once a second how many cycles ran in it.
void InformarCiclos(ui::TForm1& ventana) {
  if (!qEnvironmentVariableIsSet("MAQUETA_CICLOS")) return;
  auto* reloj = new QTimer(&ventana);
  auto anterior = std::make_shared<long long>(0);
  QObject::connect(reloj, &QTimer::timeout, &ventana, [&ventana, anterior] {
    const long long ahora = ventana.CuentaCiclos();
    std::fprintf(stderr, "ciclos/s %lld A %d\n", ahora - *anterior,
                 ventana.Estado().Posiciones[sim::A]);
    *anterior = ahora;
  });
  reloj->start(1000);
}

}  // namespace

int main(int argc, char** argv) {
  // Before the application object: --help and --version need no display.
  const app::Lectura lectura = app::LeerOpciones(argc, argv);
  if (const auto estado = app::Responder(lectura, std::cout, std::cerr)) return *estado;
  const app::Opciones& opciones = lectura.opciones;
  std::optional<enlace::DireccionTcp> modbus;
  if (!opciones.modbusTcp.empty()) {
    try {
      modbus = enlace::LeerDireccionTcp(opciones.modbusTcp);
    } catch (const std::exception& e) {
      std::cerr << "maqueta: --modbus-tcp: " << e.what() << "\n";
      return app::kSalidaUsoIncorrecto;
    }
  }
  // The whole run's record, from start-up to exit: it outlives the window,
  // whose cycle writes to it, and is closed complete when the program ends
  // (also on SIGTERM, which ends the event loop).
  std::unique_ptr<enlace::EscritorVCD> vcd;
  if (!opciones.historialVcd.empty()) {
    try {
      vcd = std::make_unique<enlace::EscritorVCD>(opciones.historialVcd);
    } catch (const std::exception& e) {
      std::cerr << "maqueta: " << e.what() << "\n";
      return 1;
    }
  }

  // Qt sees the program's name only: the command line is the program's, and
  // a value such as a file name must not be taken for one of Qt's options.
  int argcQt = 1;
  ui::Aplicacion app(argcQt, argv);
  app::TraducirQt();
  // The desktop entry the windows belong to (menus, task bar, Wayland).
  QGuiApplication::setDesktopFileName(QStringLiteral("es.valdemora.maqueta"));
  ui::TForm1 Form1;
  // The communications dialog Form3 is created here, hidden, with the
  // connection modes.
  SalidaPorSenal salida;
  InformarCiclos(Form1);
  if (vcd) Form1.Enlace().CicloMaqueta().PonerEscritor(vcd.get());
  Form1.show();
  // Once the event loop runs: a box these may open must end with it (a
  // SIGTERM ends every loop that is running).
  QTimer::singleShot(0, &Form1, [&Form1, &opciones, modbus] {
    if (!opciones.averias.empty()) {
      std::string error;
      if (const auto averias = app::LeerAverias(opciones.averias, error)) {
        Form1.PonerAverias(*averias);
      } else {
        ui::MostrarError(QString::fromStdString(error));
      }
    }
    if (modbus) Form1.ConectarModbusTcp(*modbus);
  });
  const int estado = app.exec();
  // The record ends at the moment the program does, then is closed.
  Form1.Enlace().CicloMaqueta().Anotar();
  Form1.Enlace().CicloMaqueta().PonerEscritor(nullptr);
  if (vcd) {
    vcd->Cerrar();
    if (!vcd->Correcto()) std::cerr << "maqueta: " << vcd->Error() << "\n";
  }
  return estado;
}
