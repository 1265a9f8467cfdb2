// A user's program read from its file, for the emulator and the simulated
// CQM1 of the window; the reading itself is plc::LeerPrograma
// (plc/programa.h), on the text.
#pragma once

#include <string>

#include "plc/programa.h"

namespace io {

// How long a pipe or a device may keep the reader waiting for more.
inline constexpr int kEsperaFicheroMs = 3000;

// Reads the file and its program; a file that cannot be read is one error,
// and so is one of more than kTamanoMaximoPrograma bytes (of which no more
// is read: /dev/zero ends at once).
plc::ProgramaLeido LeerFicheroPrograma(const std::string& ruta);

}  // namespace io
