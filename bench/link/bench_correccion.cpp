// How fast a practice is corrected: the rig's time judged per second of the
// machine, with the student's program on the simulated CQM1. The goal is
// 100 times the rig's own pace: a practice of 60 s in less than 0.6 s, a
// class of thirty in well under a minute. The share of the rig time the
// table shows is 100 divided by that speed (1 %: 100 times).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Every shipped practice with its solution and its typical wrong program,
// as a class would be graded: the rig seconds judged per CPU second. The
// goal is 1,000 times (a wrong program stops at its verdict, so it costs
// only the rig time up to it).
void CorregirTodas(benchmark::State& state) {
  const char* nombres[] = {"1-ida-y-vuelta", "2-a-mas-b-mas", "3-marcha-paro", "4-contador",
                           "5-reparto",      "6-averia-d1",   "7-prensa"};
  struct Caso {
    sim::Practica practica;
    plc::ProgramaLeido programa;
  };
  std::vector<Caso> casos;
  for (const char* n : nombres) {
    sim::LecturaPractica l = sim::LeerPractica(Texto(kPracticas + n + ".ini"));
    if (!l.practica) {
      state.SkipWithError("una práctica no se lee");
      return;
    }
    for (const char* cual : {".solucion.txt", ".mal.txt"}) {
      casos.push_back({*l.practica, plc::LeerPrograma(Texto(kPracticas + n + cual))});
    }
  }
  double maqueta_s = 0;
  for (auto _ : state) {
    for (const Caso& c : casos) {
      const sim::Veredicto v = enlace::CorregirLeido(c.practica, c.programa);
      maqueta_s += static_cast<double>(v.ms) / 1000.0;
      benchmark::DoNotOptimize(v);
    }
  }
  // The rig time of one round is the reference, as for the rows below
  // (every benchmark of a program sets the same counters, or the CSV report
  // aborts): 1,000 times is a share under 0.1 %; the rig seconds per CPU
  // second are that time over the round's CPU time.
  const double ronda_ms = maqueta_s * 1000.0 / static_cast<double>(state.iterations());
  state.SetLabel(std::to_string(static_cast<long long>(ronda_ms / 1000)) + " s de maqueta en " +
                 std::to_string(casos.size()) + " programas");
  state.counters["referencia_ms"] = ronda_ms;
  state.counters["objetivo_pct"] = 0.1;
}

const bool registrados = [] {
  benchmark::RegisterBenchmark("corregir las prácticas de ejemplo, solución y error típico",
                               CorregirTodas)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("corregir marcha y paro, 60 s sin parar", Corregir, "3-marcha-paro",
                               60000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("corregir el reparto", Corregir, "5-reparto", 0)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
