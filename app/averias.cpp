#include "app/averias.h"

#include "io/fichero.h"
#include "link/sellado.h"
#include "sim/escenario.h"

namespace app {

std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error,
                                        const PedirCodigo& pedir, QByteArray* selladoLeido) {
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
    const sim::LecturaEscenario examen = sim::LeerEscenario(abierto->Vista());
    if (!examen.averias) {
      error = sinAverias + ": el examen sellado está mal hecho; el programa sigue sin averías.";
      return std::nullopt;
    }
    if (selladoLeido != nullptr) *selladoLeido = sellado;
    return examen.averias;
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
