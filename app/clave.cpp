#include "app/clave.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "app/opciones.h"
#include "link/sellado.h"

namespace app {

namespace {

// The terminal as it was before the echo went off, put back also when a
// signal ends the program meanwhile.
termios terminal;

void RestaurarYTerminar(int senal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal);
  signal(senal, SIG_DFL);
  raise(senal);
}

std::optional<std::string> LeerSinEco(const char* pregunta, std::ostream& salida) {
  // Before anything is typed: no other process of the user reads it.
  enlace::ProtegerProceso();
  salida << pregunta << std::flush;
  if (tcgetattr(STDIN_FILENO, &terminal) != 0) return std::nullopt;
  constexpr int kSenales[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction nueva {};
  struct sigaction antes[std::size(kSenales)] = {};
  nueva.sa_handler = RestaurarYTerminar;
  sigemptyset(&nueva.sa_mask);
  for (std::size_t i = 0; i < std::size(kSenales); ++i) sigaction(kSenales[i], &nueva, &antes[i]);
  termios sinEco = terminal;
  // The line's end still shows, so that the next question starts below.
  sinEco.c_lflag = (sinEco.c_lflag & ~static_cast<tcflag_t>(ECHO)) | ECHONL;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
  std::string linea;
  const bool leida = static_cast<bool>(std::getline(std::cin, linea));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminal);
  for (std::size_t i = 0; i < std::size(kSenales); ++i) sigaction(kSenales[i], &antes[i], nullptr);
  if (!leida) {
    salida << "\n";
    return std::nullopt;
  }
  return linea;
}

}  // namespace

int FijarClaveSistema(const LeerLinea& leer, std::ostream& salida, std::ostream& errores,
                      const ui::ClaveSistema& sistema) {
  const auto sinCambio = [&errores] {
    errores << "maqueta: no se ha cambiado la clave del profesor.\n";
    return 1;
  };
  // The lines typed, wiped whichever way this returns.
  std::optional<std::string> clave;
  std::optional<std::string> repetida;
  QString texto;
  struct Borrado {
    std::optional<std::string>& a;
    std::optional<std::string>& b;
    QString& t;
    ~Borrado() {
      if (a) enlace::Borrar(*a);
      if (b) enlace::Borrar(*b);
      enlace::Borrar(t);
    }
  } borrado{clave, repetida, texto};
  for (int intento = 0; intento < kIntentosClave; ++intento) {
    if (clave) enlace::Borrar(*clave);
    if (repetida) enlace::Borrar(*repetida);
    enlace::Borrar(texto);
    clave = leer("Clave nueva del profesor: ");
    if (!clave) return sinCambio();
    if (clave->empty()) {
      // One made up here, of the exam codes' letters: about 79 bits. It is
      // typed back below, so that it is known to be written down right.
      QString inventada = enlace::NuevoCodigoExamen();
      *clave = inventada.toStdString();
      enlace::Borrar(inventada);
      salida << "La clave nueva es " << *clave
             << " . Apúntala y escríbela tal cual, en mayúsculas y con los guiones.\n";
    }
    texto = QString::fromStdString(*clave);
    if (const QString problema = ui::ProblemaClaveNueva(texto); !problema.isEmpty()) {
      errores << "maqueta: " << problema.toStdString() << ".\n";
      continue;
    }
    repetida = leer("Repite la clave: ");
    if (!repetida) return sinCambio();
    if (*repetida != *clave) {
      errores << "maqueta: las dos claves no son iguales; escríbelas otra vez.\n";
      continue;
    }
    QString error;
    if (!ui::GuardarClaveSistema(sistema, texto, error)) {
      errores << "maqueta: " << error.toStdString() << ".\n";
      return sinCambio();
    }
    // Written, but a folder above it may still let others replace it.
    const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
    if (leida.estado != ui::LecturaClaveSistema::kValida) {
      errores << "maqueta: " << leida.problema.toStdString() << ".\n";
      return 1;
    }
    salida << "La clave del profesor está guardada en " << sistema.ruta.toStdString()
           << ". Desde ahora es la única que abre las averías en este ordenador, para todos sus "
              "usuarios. Los exámenes sellados no se abren con ella: cada uno tiene su código.\n";
    return 0;
  }
  return sinCambio();
}

int ClaveProfesorDesdeTerminal(std::ostream& salida, std::ostream& errores) {
  if (isatty(STDIN_FILENO) == 0) {
    errores << "maqueta: --clave-profesor pide la clave en un terminal, dos veces y sin que se "
               "vea.\n";
    return kSalidaUsoIncorrecto;
  }
  const ui::ClaveSistema sistema;
  if (geteuid() != 0) {
    errores << "maqueta: la clave del profesor de este ordenador está en "
            << sistema.ruta.toStdString()
            << ", que solo puede escribir el administrador: sudo maqueta --clave-profesor\n";
    return 1;
  }
  salida << "Clave del profesor para todos los usuarios de este ordenador, de al menos "
         << ui::kLargoMinimoClave
         << " caracteres (una frase de varias palabras sirve), o ninguna para que el programa "
            "invente una. No se verá al escribirla.\n";
  return FijarClaveSistema([&salida](const char* pregunta) { return LeerSinEco(pregunta, salida); },
                           salida, errores, sistema);
}

}  // namespace app
