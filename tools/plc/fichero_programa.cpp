#include "tools/plc/fichero_programa.h"

#include <exception>
#include <fstream>
#include <iterator>

namespace plc {

ProgramaLeido LeerFicheroPrograma(const std::string& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  std::string texto;
  bool leido = fichero.is_open();
  try {
    if (leido) {
      texto.assign(std::istreambuf_iterator<char>(fichero), std::istreambuf_iterator<char>());
    }
  } catch (const std::exception&) {
    leido = false;  // a directory, a device that fails...
  }
  if (!leido || fichero.bad()) {
    ProgramaLeido error;
    error.errores.push_back("no se pudo leer el programa " + ruta);
    return error;
  }
  return LeerPrograma(texto);
}

}  // namespace plc
