#include "app/averias.h"

#include <fstream>

#include "link/sellado.h"
#include "sim/escenario.h"

namespace app {

std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error,
                                        const PedirClave& pedir) {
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
  if (enlace::EsSellado(QByteArray::fromStdString(texto))) {
    const QByteArray sellado = QByteArray::fromStdString(texto);
    const std::string sinAverias = "No se han puesto las averías de «" + ruta + "»";
    if (const QString forma = enlace::ProblemaForma(sellado); !forma.isEmpty()) {
      error = sinAverias + ": " + forma.toStdString() + "; el programa sigue sin averías.";
      return std::nullopt;
    }
    if (!pedir) {
      error = sinAverias +
              ": la práctica está sellada, y sin ventana no hay dónde escribir la clave del "
              "profesor; el programa sigue sin averías.";
      return std::nullopt;
    }
    const std::optional<QString> clave = pedir(ruta);
    if (!clave) {
      error = sinAverias +
              ": la práctica está sellada y no se ha escrito la clave del profesor; "
              "el programa sigue sin averías.";
      return std::nullopt;
    }
    QString problema;
    const std::optional<QByteArray> abierto = enlace::AbrirSellado(sellado, *clave, &problema);
    if (!abierto) {
      error = sinAverias + ": " + problema.toStdString() + "; el programa sigue sin averías.";
      return std::nullopt;
    }
    texto = abierto->toStdString();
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
