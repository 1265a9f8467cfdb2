// maqueta --corregir PRÁCTICA PROGRAMA...: a class's programs judged
// against a practice without a window, one line per program on standard
// output (or the grade and comments Moodle VPL reads), and the class's
// table with --informe.
#pragma once

#include <ostream>

#include "app/opciones.h"

namespace app {

// A practice file longer than this is no practice a teacher wrote.
constexpr std::size_t kMaximoPractica = 64 * 1024;

// The exit status: 0 when every program is correct, 1 when one is not (one
// that does not load is not), kSalidaUsoIncorrecto when the practice, the
// options or the report cannot be used.
int Corregir(const Opciones& o, std::ostream& salida, std::ostream& errores);

}  // namespace app
