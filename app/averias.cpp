#include "app/averias.h"

#include "io/fichero.h"
#include "link/sellado.h"
#include "sim/escenario.h"

namespace app {

std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error,
                                        const PedirClave& pedir) {
  io::LecturaFichero lectura = io::LeerFichero(ruta, kMaximoEscenario);
  if (!lectura) {
    error = "No se pudo leer el fichero de averías «" + ruta + "»: " +
            (lectura.demasiadoGrande ? "no es un escenario (más de 64 KiB)" : lectura.error) + ".";
    return std::nullopt;
  }
  std::string texto = std::move(lectura.texto);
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
  const sim::LecturaEscenario escenario = sim::LeerEscenario(texto);
  if (!escenario.averias) {
    error = "No se han puesto las averías de «" + ruta + "»; el programa sigue sin averías.\r" +
            escenario.error;
    return std::nullopt;
  }
  return escenario.averias;
}

}  // namespace app
