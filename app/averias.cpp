#include "app/averias.h"

#include <fstream>

#include "sim/escenario.h"

namespace app {

std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error,
                                        const PedirCodigo& pedir, QByteArray* selladoLeido) {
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
              ": es un examen sellado, y sin ventana no hay dónde escribir su código; el "
              "programa sigue sin averías.";
      return std::nullopt;
    }
    const std::optional<enlace::Secreto> codigo = pedir(ruta);
    if (!codigo) {
      error = sinAverias +
              ": es un examen sellado y no se ha escrito su código; el programa sigue sin "
              "averías.";
      return std::nullopt;
    }
    QString problema;
    const std::optional<enlace::Secreto> abierto =
        enlace::AbrirSellado(sellado, *codigo, &problema);
    if (!abierto) {
      error = sinAverias + ": " + problema.toStdString() + "; el programa sigue sin averías.";
      return std::nullopt;
    }
    // Read straight from the guarded memory, which is wiped on return.
    const sim::LecturaEscenario lectura = sim::LeerEscenario(abierto->Vista());
    if (!lectura.averias) {
      error = sinAverias + ": el examen sellado está mal hecho; el programa sigue sin averías.";
      return std::nullopt;
    }
    if (selladoLeido != nullptr) *selladoLeido = sellado;
    return lectura.averias;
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
