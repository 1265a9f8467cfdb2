// A user's program read from its file, for the emulator and the simulated
// CQM1 of the window; the reading itself is plc::LeerPrograma
// (plc/programa.h), on the text.
#pragma once

#include <string>

#include "plc/programa.h"

namespace io {

// Reads the file and its program (io::LeerFichero, io/fichero.h); a file
// that cannot be read is one error, and so is anything that is not a
// regular file (a FIFO, a device, a folder) and a file of more than
// kTamanoMaximoPrograma bytes.
plc::ProgramaLeido LeerFicheroPrograma(const std::string& ruta);

}  // namespace io
