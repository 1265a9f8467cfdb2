// maqueta --corregir PRÁCTICA PROGRAMA...: a class's programs judged
// against a practice without a window, one line per program on standard
// output (or the grade and comments Moodle VPL reads), and the class's
// table with --informe.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/opciones.h"
#include "sim/practica.h"

namespace app {

// A practice file longer than this is no practice a teacher wrote.
constexpr std::size_t kMaximoPractica = 64 * 1024;

// The exit status: 0 when every program is correct, 1 when one is not (one
// that does not load is not), kSalidaUsoIncorrecto when the practice, the
// options or the report cannot be used.
int Corregir(const Opciones& o, std::ostream& salida, std::ostream& errores);

// One program of the class and its verdict.
struct Corregido {
  std::string programa;
  sim::Veredicto veredicto;
};

// What --formato vpl prints: a comment per program (its verdict as a title,
// then its checks and the reader's warnings) and the grade, the mean of
// the programs' grades scaled from 10 to `maxima`.
std::string TextoVpl(const std::vector<Corregido>& clase, double maxima);
// The class's table, as --informe saves it.
std::string TextoInforme(const std::vector<Corregido>& clase);

}  // namespace app
