// The program: the application object, the main window and the event loop.
#include "ui/Main.h"

#include <QTimer>
#include <cstdio>

#include "app/salida.h"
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
  ui::Aplicacion app(argc, argv);
  ui::TForm1 Form1;
  // The communications dialog Form3 is created here, hidden, with the
  // connection modes.
  SalidaPorSenal salida;
  InformarCiclos(Form1);
  Form1.show();
  return app.exec();
}
