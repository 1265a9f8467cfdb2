// The practice reader on any text: a practice that does not read says why;
// one that reads starts the rig and is checked over its cycles (the rig
// left to itself, with its valves as the start sets them) to a verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/maqueta.h"
#include "sim/practica.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const sim::LecturaPractica lectura =
      sim::LeerPractica(std::string_view(reinterpret_cast<const char*>(datos), n));
  if (!lectura.practica) {
    if (lectura.error.empty()) std::abort();
    return 0;
  }
  const sim::Practica& p = *lectura.practica;
  sim::EstadoMaqueta e;
  sim::PrepararInicio(p, e);
  sim::Comprobador c(p, e);
  // A few seconds at most: the point is the checker's paths, not the time.
  std::int64_t ms = 0;
  for (int ciclo = 0; ciclo < 100 && ms <= p.tiempo_ms; ++ciclo, ms += 40) {
    e.Salidas[static_cast<std::size_t>(ciclo % 10)] =
        !e.Salidas[static_cast<std::size_t>(ciclo % 10)];
    sim::PasoSimulacion(e);
    sim::ActualizarDetectores(e);
    if (!c.Observar(ms, e)) break;
  }
  const sim::Veredicto v = c.Terminar(ms, e);
  if (v.motivo.empty()) std::abort();
  return 0;
}
