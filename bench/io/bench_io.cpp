// One PLC transaction as the simulator makes it in every cycle, over a
// pseudo-terminal against the in-process emulator. A pseudo-terminal has no
// baud pacing, so this is the cost of the software alone; the same read on
// a real 9600-baud 7E2 line takes about 37 ms (33 characters of 11 bits,
// 1.15 ms each).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "io/Curplc.h"
#include "io/espera.h"
#include "tools/plc/emulador.h"

namespace {

constexpr double kReferenciaMs = 37.0;

// An emulated PLC on COM2 and a TCurPLC connected to it in MONITOR mode.
struct Enlace {
  Enlace() {
    ::setenv("MAQUETA_COM2", emulador.RutaEsclavo().c_str(), 1);
    io::SustitutoDormir sin_esperas([](int) {});
    plc.Abrir();
  }
  plc::EmuladorPLC emulador;
  io::TCurPLC plc;
};

void Referencia(benchmark::State& state) {
  state.SetLabel("referencia: 37 ms en una línea real a 9600 baudios 7E2");
  state.counters["referencia_ms"] = kReferenciaMs;
}

void BM_LeerCanal(benchmark::State& state) {
  Enlace enlace;
  if (!enlace.plc.Conectado()) {
    state.SkipWithError("el emulador no contesta");
    return;
  }
  enlace.emulador.PonerPalabra(100, 0x0015);
  for (auto _ : state) benchmark::DoNotOptimize(enlace.plc.LeerCanal("0100"));
  Referencia(state);
}
BENCHMARK(BM_LeerCanal)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One PLC-mode cycle: the outputs read, then a detector change written.
void BM_CicloPLC(benchmark::State& state) {
  Enlace enlace;
  if (!enlace.plc.Conectado()) {
    state.SkipWithError("el emulador no contesta");
    return;
  }
  int detectores = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(enlace.plc.LeerCanal("0100"));
    detectores = (detectores + 1) & 0xFF;
    enlace.plc.EscribirCanal(0x10, detectores);
  }
  // WR of one word: 18 characters out, 11 back.
  state.SetLabel("referencia: unos 70 ms en una línea real a 9600 baudios 7E2");
  state.counters["referencia_ms"] = kReferenciaMs + 33.0;
}
BENCHMARK(BM_CicloPLC)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
