#include "io/fichero_programa.h"

#include "io/fichero.h"

namespace io {

plc::ProgramaLeido LeerFicheroPrograma(const std::string& ruta) {
  LecturaFichero lectura = LeerFichero(ruta, plc::kTamanoMaximoPrograma);
  if (!lectura) {
    plc::ProgramaLeido error;
    error.errores.push_back(
        lectura.demasiadoGrande
            ? "el programa " + ruta +
                  " ocupa más de 1 MiB, el máximo para un programa: no se lee (¿es el fichero "
                  "correcto?)"
            : "no se pudo leer el programa " + ruta + ": " + lectura.error);
    return error;
  }
  return plc::LeerPrograma(lectura.texto);
}

}  // namespace io
