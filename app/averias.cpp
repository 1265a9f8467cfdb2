#include "app/averias.h"

#include <fstream>

#include "sim/escenario.h"

namespace app {

std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error) {
  std::ifstream fichero(ruta, std::ios::binary);
  if (!fichero) {
    error = "No se pudo leer el fichero de averías «" + ruta + "».";
    return std::nullopt;
  }
  std::string texto(kMaximoEscenario + 1, '\0');
  fichero.read(texto.data(), static_cast<std::streamsize>(texto.size()));
  texto.resize(static_cast<std::size_t>(fichero.gcount()));
  if (fichero.bad() || texto.size() > kMaximoEscenario) {
    error = "No se pudo leer el fichero de averías «" + ruta +
            "»: no es un escenario (más de 64 KiB o ilegible).";
    return std::nullopt;
  }
  const sim::LecturaEscenario lectura = sim::LeerEscenario(texto);
  if (!lectura.averias) {
    error = "No se han puesto las averías de «" + ruta + "»; el programa sigue sin averías.\r" +
            lectura.error;
    return std::nullopt;
  }
  return lectura.averias;
}

}  // namespace app
