// Scenario files of a fault-finding practice: plain text, one fault a line
// as "clave = valor", comments after ";" or "#". Text only: the caller reads
// and writes the file.
//
//   detector.D0 .. detector.D7 = siempre-encendido | siempre-apagado | intermitente
//   bobina.S0 .. bobina.S9     = no-actua
//   cilindro.A .. cilindro.D   = lento N (N from 2 to 20) | atascado P (between its ends)
//   presion                    = baja
//   mano                       = suelta-pieza
//   alimentador                = vacio
//   cruce-entradas             = Dx Dy (two different detectors)
//   cruce-salidas              = Sx Sy (two different outputs)
//
// Keys, values and signal names are read without regard to case or to the
// accents of Spanish ("presión", "vacío", "no-actúa").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/averias.h"

namespace sim {

struct LecturaEscenario {
  // The faults, only when every line of the text is valid.
  std::optional<Averias> averias;
  // Otherwise one Spanish message per bad line, "Línea n: ...", joined by
  // line breaks.
  std::string error;
};

LecturaEscenario LeerEscenario(std::string_view texto);

// The scenario text of a valid fault set, one line per fault with a comment
// on what it does; LeerEscenario gives the same set back.
std::string EscribirEscenario(const Averias& a);

}  // namespace sim
