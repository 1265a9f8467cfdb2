// The program: the command line, the application object, the main window
// and the event loop.
#include "ui/Main.h"

#include <QTimer>
#include <cstdio>
#include <iostream>

#include "app/opciones.h"
#include "app/salida.h"
#include "app/traduccion.h"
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
  [[maybe_unused]] const app::Opciones& opciones = lectura.opciones;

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
  Form1.show();
  return app.exec();
}
