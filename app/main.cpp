// The program: the command line, the session, and the window and its event
// loop, or with --sin-ventana the session alone on an event loop with no
// display.
#include "ui/Main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "app/averias.h"
#include "app/clave.h"
#include "app/correccion.h"
#include "app/opciones.h"
#include "app/salida.h"
#include "app/traduccion.h"
#include "app/web.h"
#include "link/ajustes.h"
#include "link/historial.h"
#include "link/modbus.h"
#include "link/sesion.h"
#include "ui/aplicacion.h"
#include "ui/clave.h"

namespace {

// What the command line asks of the session, read before anything starts.
struct Pedido {
  app::Opciones opciones;
  std::optional<enlace::DireccionTcp> modbus;
  std::string programa;  // absolute
  std::optional<std::chrono::milliseconds> duracion;
  // The whole run's record, from start-up to exit: it outlives the
  // session, whose cycle writes to it, and is closed complete when the
  // program ends (also on SIGTERM, which ends the event loop).
  std::unique_ptr<enlace::EscritorVCD> vcd;
  // The record's failure was already told (in a box, or on standard error).
  bool falloRegistroDicho = false;
};

// The values of the options, or the exit status of a command line that
// cannot be obeyed.
std::optional<int> LeerPedido(const app::Opciones& opciones, Pedido& p) {
  p.opciones = opciones;
  if (!opciones.modbusTcp.empty()) {
    try {
      p.modbus = enlace::LeerDireccionTcp(opciones.modbusTcp);
    } catch (const std::exception& e) {
      std::cerr << "maqueta: --modbus-tcp: " << e.what() << "\n";
      return app::kSalidaUsoIncorrecto;
    }
  }
  if (!opciones.programa.empty()) {
    if (!opciones.modbusTcp.empty()) {
      std::cerr << "maqueta: --programa y --modbus-tcp no van juntas: el autómata es uno\n";
      return app::kSalidaUsoIncorrecto;
    }
    std::error_code error;
    p.programa = std::filesystem::absolute(opciones.programa, error).lexically_normal().string();
    if (error) p.programa = opciones.programa;
  }
  if (!opciones.duracion.empty()) {
    p.duracion = app::LeerDuracion(opciones.duracion);
    if (!p.duracion) {
      std::cerr << "maqueta: --duracion: «" << opciones.duracion
                << "» no es un número de segundos mayor que 0 (como 5 o 2,5), de una semana "
                   "como mucho\n";
      return app::kSalidaUsoIncorrecto;
    }
  }
  if (!opciones.historialVcd.empty()) {
    try {
      p.vcd = std::make_unique<enlace::EscritorVCD>(opciones.historialVcd);
    } catch (const std::exception& e) {
      std::cerr << "maqueta: " << e.what() << "\n";
      return 1;
    }
  }
  return std::nullopt;
}

// With MAQUETA_CICLOS set, prints once a second how many cycles ran in it.
void InformarCiclos(enlace::Sesion& sesion) {
  if (!qEnvironmentVariableIsSet("MAQUETA_CICLOS")) return;
  auto* reloj = new QTimer(&sesion);
  auto anterior = std::make_shared<long long>(0);
  QObject::connect(reloj, &QTimer::timeout, &sesion, [&sesion, anterior] {
    const long long ahora = sesion.CicloMaqueta().Cuenta();
    std::fprintf(stderr, "ciclos/s %lld A %d\n", ahora - *anterior,
                 sesion.Estado().Posiciones[sim::A]);
    *anterior = ahora;
  });
  reloj->start(1000);
}

// The faults of --averias, or their message; a sealed file's password is
// asked with `pedir`.
std::optional<sim::Averias> AveriasPedidas(const Pedido& p, std::string& error,
                                           const app::PedirCodigo& pedir = {},
                                           QByteArray* sellado = nullptr) {
  if (p.opciones.averias.empty()) return std::nullopt;
  return app::LeerAverias(p.opciones.averias, error, pedir, sellado);
}

// The PLC the command line asks for: Modbus TCP on an address, or the
// simulated CQM1 with a program.
enlace::Ajustes AutomataPedido(enlace::Ajustes a, const Pedido& p) {
  if (p.modbus) {
    a.modbus.protocolo = enlace::Protocolo::kModbusTcp;
    a.modbus.direccion = p.modbus->direccion;
    a.modbus.puerto = p.modbus->puerto;
  } else {
    a.modbus.protocolo = enlace::Protocolo::kCQM1Simulado;
    a.cqm1.programa = p.programa;
  }
  return a;
}

// The end of a run: the record ends at the moment the program does, then
// is closed.
int Terminar(enlace::Sesion& sesion, Pedido& p, int estado) {
  sesion.CerrarAlSalir();
  sesion.CicloMaqueta().Anotar();
  sesion.CicloMaqueta().PonerEscritor(nullptr);
  if (p.vcd) {
    p.vcd->Cerrar();
    if (!p.vcd->Correcto()) {
      if (!p.falloRegistroDicho) std::cerr << "maqueta: " << p.vcd->Error() << "\n";
      if (estado == 0) estado = 1;
    }
  }
  return estado;
}

// Tells `decir` once, at the first cycle after the record's file failed (a
// full disk), what happened; the record then writes nothing more.
void VigilarRegistro(enlace::Sesion& sesion, Pedido& p,
                     std::function<void(const std::string&)> decir) {
  if (!p.vcd) return;
  QObject::connect(&sesion, &enlace::Sesion::Ciclado, &sesion,
                   [&p, decir = std::move(decir)](const enlace::ResultadoCiclo&) {
                     if (p.falloRegistroDicho || p.vcd->Correcto()) return;
                     p.falloRegistroDicho = true;
                     decir(p.vcd->Error());
                   });
}

// --sin-ventana: the session with no display. Messages go to standard
// error; a PLC that cannot start, or a device that fails later (the
// server lost, the PLC silent beyond its time-out), ends the run with
// status 1: with no window nothing else can drive the rig.
int SinVentana(int argc, char** argv, Pedido& p) {
  QCoreApplication app(argc, argv);
  enlace::Sesion sesion({}, enlace::CrearAlmacenUsuario());
  SalidaPorSenal salida;
  InformarCiclos(sesion);
  // The boxes' texts break their lines with '\r'; a terminal needs '\n'.
  const auto decir = [](std::string mensaje) {
    std::replace(mensaje.begin(), mensaje.end(), '\r', '\n');
    std::cerr << "maqueta: " << mensaje << "\n";
  };
  QObject::connect(&sesion, &enlace::Sesion::FalloEnCiclo,
                   [decir](const enlace::VistaModo&, const std::string& m) {
                     decir(m);
                     decir("sin ventana nadie más maneja la maqueta: se termina");
                     QCoreApplication::exit(1);
                   });
  QObject::connect(&sesion, &enlace::Sesion::Aviso, decir);
  if (p.vcd) sesion.CicloMaqueta().PonerEscritor(p.vcd.get());
  // A run that cannot record what it was asked to record ends at once.
  VigilarRegistro(sesion, p, [decir](const std::string& error) {
    decir(error + "; la ejecución termina");
    QCoreApplication::exit(1);
  });
  QTimer::singleShot(0, &sesion, [&] {
    std::string error;
    if (const auto averias = AveriasPedidas(p, error)) sesion.PonerAverias(*averias);
    if (!error.empty()) decir(error);
    if (!p.modbus && p.programa.empty()) return;
    sesion.PonerAjustesDeOrden(AutomataPedido(sesion.AjustesUsuario(), p));
    sesion.BotonSerieClick([decir](enlace::VistaModo, std::optional<std::string> fallo) {
      if (!fallo) return;
      decir(*fallo);
      QCoreApplication::exit(1);
    });
  });
  if (p.duracion) QTimer::singleShot(*p.duracion, Qt::PreciseTimer, &app, &QCoreApplication::quit);
  return Terminar(sesion, p, app.exec());
}

int ConVentana(int argc, char** argv, Pedido& p) {
  ui::Aplicacion app(argc, argv);
  app::TraducirQt();
  // The desktop entry the windows belong to (menus, task bar, Wayland).
  QGuiApplication::setDesktopFileName(QStringLiteral("es.valdemora.maqueta"));
  enlace::Sesion sesion({}, enlace::CrearAlmacenUsuario());
  ui::TForm1 Form1(sesion);
  // The communications dialog Form3 is created here, hidden, with the
  // connection modes.
  SalidaPorSenal salida;
  InformarCiclos(sesion);
  if (p.vcd) sesion.CicloMaqueta().PonerEscritor(p.vcd.get());
  // Said in a box once the cycle that found it has ended, and in the log;
  // the window goes on.
  VigilarRegistro(sesion, p, [&Form1](const std::string& error) {
    const std::string mensaje =
        error + ". Lo anotado hasta ahora queda en el fichero; desde ahora no se anota nada";
    std::cerr << "maqueta: " << mensaje << "\n";
    QTimer::singleShot(0, &Form1, [mensaje] { ui::MostrarError(QString::fromStdString(mensaje)); });
  });
  Form1.show();
  // Once the event loop runs: a box these may open must end with it (a
  // SIGTERM ends every loop that is running).
  QTimer::singleShot(0, &Form1, [&Form1, &p] {
    std::string error;
    const QString nombre = QFileInfo(QString::fromStdString(p.opciones.averias)).fileName();
    const auto pedir = [&Form1, &nombre](const std::string&) {
      return ui::PedirCodigoExamen(nombre, &Form1);
    };
    QByteArray sellado;
    if (const auto averias = AveriasPedidas(p, error, pedir, &sellado)) {
      if (sellado.isEmpty()) {
        Form1.PonerAverias(*averias);
      } else {
        Form1.PonerExamen(*averias, {nombre, sellado});
      }
    }
    if (!error.empty()) ui::MostrarError(QString::fromStdString(error));
    if (p.modbus || !p.programa.empty()) {
      Form1.ConectarConAjustes(AutomataPedido(Form1.Sesion().AjustesUsuario(), p));
    }
  });
  if (p.duracion) QTimer::singleShot(*p.duracion, Qt::PreciseTimer, &app, &QCoreApplication::quit);
  const int estado = app.exec();
  Form1.hide();
  return Terminar(sesion, p, estado);
}

// Settings that cannot be used: said on standard error and, with a
// window, in the error box; the program does not start.
int AjustesInservibles(char** argv, const std::string& problema, bool sin_ventana) {
  std::cerr << "maqueta: " << problema << ".\n";
  if (!sin_ventana) {
    int argc = 1;
    ui::Aplicacion app(argc, argv);
    app::TraducirQt();
    // From the event loop, which a SIGTERM ends with the box.
    SalidaPorSenal salida;
    QTimer::singleShot(0, &app, [&problema] {
      ui::MostrarError(QString::fromStdString(problema));
      QCoreApplication::quit();
    });
    app.exec();
  }
  return 1;
}

// --web: the page's folder served on 127.0.0.1 until Ctrl+C or SIGTERM,
// and the browser opened on it (xdg-open, no shell between).
int Web(int argc, char** argv, const app::Opciones& o) {
  std::optional<int> pedido;
  if (!o.puerto.empty()) {
    pedido = app::LeerPuertoWeb(o.puerto);
    if (!pedido) {
      std::cerr << "maqueta: --puerto: «" << o.puerto
                << "» no es un puerto (un número de 0 a 65535)\n";
      return app::kSalidaUsoIncorrecto;
    }
  }
  QCoreApplication app(argc, argv);
  std::string error;
  const std::optional<std::string> carpeta = app::CarpetaWeb(error);
  if (!carpeta) {
    std::cerr << "maqueta: " << error << ".\n";
    return 1;
  }
  app::ServidorWeb servidor(*carpeta);
  std::optional<std::string> fallo;
  if (pedido) {
    fallo = servidor.Escuchar(*pedido);
  } else {
    // The same port as last time if it is free, so that the page finds
    // the settings it kept for that address.
    for (int p = app::kPuertoWeb; p < app::kPuertoWeb + app::kPuertosWebProbados; ++p) {
      fallo = servidor.Escuchar(p);
      if (!fallo) break;
    }
    if (fallo) fallo = servidor.Escuchar(0);
  }
  if (fallo) {
    std::cerr << "maqueta: no puedo servir la edición web: " << *fallo << ".\n";
    return 1;
  }
  SalidaPorSenal salida;
  const std::string direccion = app::DireccionWeb(servidor.Puerto());
  std::cout << "La edición web de la maqueta está en " << direccion
            << " (solo para este ordenador; carpeta " << *carpeta << ").\n";
  if (o.sinNavegador) {
    std::cout << "Ábrela en el navegador.";
  } else if (!qEnvironmentVariableIsSet("DISPLAY") &&
             !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
    std::cout << "No hay pantalla gráfica para abrir el navegador: abre tú esa dirección.";
  } else if (QProcess::startDetached(QStringLiteral("xdg-open"),
                                     {QString::fromStdString(direccion)})) {
    std::cout << "Se abre en el navegador.";
  } else {
    std::cout << "No he podido abrir el navegador (falta xdg-open): abre tú esa dirección.";
  }
  std::cout << " Ctrl+C la para.\n" << std::flush;
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any application object: --help and --version need no display.
  const app::Lectura lectura = app::LeerOpciones(argc, argv);
  if (const auto estado = app::Responder(lectura, std::cout, std::cerr)) return *estado;
  if (lectura.opciones.claveProfesor) return app::ClaveProfesorDesdeTerminal(std::cout, std::cerr);
  if (!lectura.opciones.corregir.empty())
    return app::Corregir(lectura.opciones, std::cout, std::cerr);
  if (!lectura.opciones.informe.empty() || !lectura.opciones.formato.empty() ||
      lectura.opciones.traza) {
    std::cerr << "maqueta: --informe, --formato y --traza van con --corregir\n";
    return app::kSalidaUsoIncorrecto;
  }
  // From here on the program has something to close on its way out.
  RetenerSenalesDeSalida();
  if (lectura.opciones.web) {
    int argcQt = 1;
    return Web(argcQt, argv, lectura.opciones);
  }
  // Before anything reads the settings (QSettings would block on a FIFO).
  if (const std::string problema = enlace::ProblemaAjustesUsuario(); !problema.empty()) {
    return AjustesInservibles(argv, problema, lectura.opciones.sinVentana);
  }
  Pedido pedido;
  if (const auto estado = LeerPedido(lectura.opciones, pedido)) return *estado;
  // Qt sees the program's name only: the command line is the program's, and
  // a value such as a file name must not be taken for one of Qt's options.
  int argcQt = 1;
  if (pedido.opciones.sinVentana) return SinVentana(argcQt, argv, pedido);
  return ConVentana(argcQt, argv, pedido);
}
