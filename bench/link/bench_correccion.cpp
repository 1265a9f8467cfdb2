// How fast a practice is corrected: the rig's time judged per second of the
// machine, with the student's program on the simulated CQM1. The goal is
// 100 times the rig's own pace: a practice of 60 s in less than 0.6 s, a
// class of thirty in well under a minute. The share of the rig time the
// table shows is 100 divided by that speed (1 %: 100 times).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "link/correccion.h"

namespace {

const std::string kPracticas = MAQUETA_EJEMPLOS "/practicas/";

std::string Texto(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  return texto.str();
}

// Practice `nombre` with its reference solution; `tiempo_ms`, when given,
// replaces its time, and then the cycle repeats for all of it.
void Corregir(benchmark::State& state, const std::string& nombre, std::int64_t tiempo_ms) {
  sim::LecturaPractica l = sim::LeerPractica(Texto(kPracticas + nombre + ".ini"));
  const plc::ProgramaLeido programa =
      plc::LeerPrograma(Texto(kPracticas + nombre + ".solucion.txt"));
  if (!l.practica || !programa.programa) {
    state.SkipWithError("la práctica o su solución no se leen");
    return;
  }
  sim::Practica& p = *l.practica;
  if (tiempo_ms > 0) {
    p.tiempo_ms = tiempo_ms;
    p.repeticion = sim::Repeticion::kSiempre;
    p.estimulos.resize(2);   // marcha only: no paro
    p.cilindros_final = {};  // cut in the middle of a round
  }
  for (auto _ : state) {
    const sim::Veredicto v = enlace::Corregir(p, *programa.programa);
    if (!v.correcta) state.SkipWithError(v.motivo.c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(std::to_string(p.tiempo_ms / 1000) + " s de maqueta");
  state.counters["referencia_ms"] = static_cast<double>(p.tiempo_ms);
  state.counters["objetivo_pct"] = 1;
}

const bool registrados = [] {
  benchmark::RegisterBenchmark("corregir marcha y paro, 60 s sin parar", Corregir, "3-marcha-paro",
                               60000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("corregir el reparto", Corregir, "5-reparto", 0)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
