// A user's program read from its file, for the emulator and its tests; the
// reading itself is plc::LeerPrograma (plc/programa.h), on the text.
#pragma once

#include <string>

#include "plc/programa.h"

namespace plc {

// Reads the file and its program; a file that cannot be read is one error.
ProgramaLeido LeerFicheroPrograma(const std::string& ruta);

}  // namespace plc
