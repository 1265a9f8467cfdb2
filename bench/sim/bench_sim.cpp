// One simulation cycle of the rig model (the step, then the detectors),
// moving and at rest, against the 10 ms pace of the program's cycle.
#include <benchmark/benchmark.h>

#include "sim/maqueta.h"

namespace {

// What scripts/bench.sh prints beside the figure: the label, and the
// counter it takes the share from.
void Referencia(benchmark::State& state) {
  state.SetLabel("ciclo de 10 ms");
  state.counters["referencia_ms"] = 10;
}

void BM_CicloEnMovimiento(benchmark::State& state) {
  sim::EstadoMaqueta e;
  e.VelocidadGeneral = 1;
  for (auto _ : state) {
    // Back and forth at one pixel per cycle: A always moving.
    const bool hacia0 = e.Detectores[0] || (e.Salidas[0] && !e.Detectores[1]);
    e.Salidas[0] = hacia0;
    e.Salidas[1] = !hacia0;
    benchmark::DoNotOptimize(sim::PasoSimulacion(e));
    benchmark::DoNotOptimize(sim::ActualizarDetectores(e));
  }
  Referencia(state);
}
BENCHMARK(BM_CicloEnMovimiento);

void BM_CicloEnReposo(benchmark::State& state) {
  sim::EstadoMaqueta e;
  for (int i = 0; i < 10; ++i) {
    sim::PasoSimulacion(e);
    sim::ActualizarDetectores(e);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim::PasoSimulacion(e));
    benchmark::DoNotOptimize(sim::ActualizarDetectores(e));
  }
  Referencia(state);
}
BENCHMARK(BM_CicloEnReposo);

}  // namespace
