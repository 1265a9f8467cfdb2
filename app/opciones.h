// The command line of maqueta: one table of options, read before the
// application object exists, so that --help and --version need no display.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the command line asked for. A value option not given stays empty.
struct Opciones {
  bool ayuda = false;
  bool version = false;
  std::string historialVcd;  // --registro FICHERO.vcd: the signal record of the run
  std::string averias;       // --averias FICHERO
  std::string modbusTcp;     // --modbus-tcp [DIRECCIÓN:]PUERTO, as written
  std::string programa;      // --programa FICHERO: the simulated CQM1's program
  bool sinVentana = false;
  std::string duracion;                // --duracion SEGUNDOS, as written
  bool claveProfesor = false;          // --clave-profesor
  std::string corregir;                // --corregir PRACTICA
  std::vector<std::string> programas;  // the students' programs that follow it
  std::string informe;                 // --informe FICHERO.csv
  std::string formato;                 // --formato texto|vpl
  bool traza = false;                  // --traza: the first changes of each run
  bool web = false;                    // --web: serve the browser edition
  std::string puerto;                  // --puerto PUERTO, as written
  bool sinNavegador = false;           // --sin-navegador: serve only
};

// One row of the table: the option, its short form, the name of its value
// as the help shows it (null for an option without value), the help text
// (a '\n' continues on the next line, under the first), and the field it
// sets: `bandera` for an option without value, `texto` for one with a
// value.
struct Opcion {
  const char* nombre;
  const char* corto;
  const char* valor;
  const char* ayuda;
  bool Opciones::*bandera;
  std::string Opciones::*texto;
};

// The options of maqueta, in the order of the help.
std::span<const Opcion> TablaOpciones();

// The outcome of reading the command line: the options, or the Spanish
// message that says what is wrong with it.
struct Lectura {
  Opciones opciones;
  std::string error;
  bool Correcta() const { return error.empty(); }
};

// Reads argv[1..argc). A value follows its option as the next argument or
// after '=' (--averias=FICHERO). The arguments that are not options are
// the programs of --corregir, and an error without it; an unknown option, an
// option given twice and a missing or empty value are errors, and so are
// --web with any option but its own two, and those two without it.
Lectura LeerOpciones(int argc, const char* const* argv);

// The seconds of --duracion: a positive number, whole or with up to three
// decimals after a point or a comma, up to kDuracionMaxima; nothing when the
// text is not one.
inline constexpr std::chrono::milliseconds kDuracionMaxima{7LL * 24 * 3600 * 1000};
std::optional<std::chrono::milliseconds> LeerDuracion(std::string_view texto);

std::string TextoAyuda();
std::string TextoVersion();

// The exit status of a command line that cannot be obeyed.
constexpr int kSalidaUsoIncorrecto = 2;

// What the program does with the command line before it opens a window:
// prints the help or the version on `salida`, or the error on `errores`,
// and gives the exit status; nothing when the program goes on.
std::optional<int> Responder(const Lectura& lectura, std::ostream& salida, std::ostream& errores);

}  // namespace app
