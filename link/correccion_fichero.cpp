// The grader on a program file, read as the simulated CQM1 reads it: the
// desktop's (io/ reads the file), outside the core; the grading itself is
// the core's (link/correccion.cpp).
#include <optional>

#include "io/fichero.h"
#include "io/fichero_programa.h"
#include "link/correccion.h"
#include "link/historial.h"

namespace enlace {

namespace {

// A program file as the simulated CQM1 reads it; when it does not load,
// its bytes say what it is if it is no program at all (read again only
// then, as a regular file and no more than a program may hold).
sim::Veredicto CorregirFicheroCon(const sim::Practica& p, const std::string& ruta,
                                  HistorialSenales* registro) {
  plc::ProgramaLeido leido = io::LeerFicheroPrograma(ruta);
  if (!leido.programa) {
    const io::LecturaFichero bytes = io::LeerFichero(ruta, plc::kTamanoMaximoPrograma);
    if (bytes) {
      if (std::optional<sim::Veredicto> v = NoEsPrograma(bytes.texto)) return *v;
    }
  }
  return CorregirLeido(p, leido, registro);
}

}  // namespace

sim::Veredicto CorregirFichero(const sim::Practica& p, const std::string& ruta) {
  return CorregirFicheroCon(p, ruta, nullptr);
}

// The record is timed on the grader's clock from 0, one entry a cycle.
sim::Veredicto CorregirFichero(const sim::Practica& p, const std::string& ruta, Traza& traza) {
  HistorialSenales registro;
  const sim::Veredicto v = CorregirFicheroCon(p, ruta, &registro);
  if (!NoCarga(v)) registro.Copiar(traza);
  return v;
}

}  // namespace enlace
