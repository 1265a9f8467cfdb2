// One PLC transaction as the simulator makes it in every cycle, and one
// whole PLC-mode cycle, over a pseudo-terminal against the Host Link
// emulator of maqueta-plc (in-process, on a thread of its own). A
// pseudo-terminal has no baud pacing, so this is the cost of the software
// alone, both ends included; the reference is the time the same bytes take
// on a real 9600-baud 7E2 line. And one Modbus request as the server
// answers it, against the time it takes on a 9600-baud 8E1 line.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>

#include "io/Curplc.h"
#include "io/espera.h"
#include "io/modbus_mapa.h"
#include "tools/plc/emulador.h"

namespace {

// 7E2: a start bit, 7 data bits, the parity bit and 2 stop bits; 8E1, the
// usual line of Modbus RTU, has as many.
constexpr double kMsPorCaracter = 11 * 1000.0 / 9600;
// RR of one word: "@00RR0100000140*" and two CRs out, "@00RR00001544*" and
// CR back.
constexpr int kCaracteresRR = 18 + 15;
// WR of one word: "@00WR0010000541*" and two CRs out, "@00WR0045*" and CR
// back.
constexpr int kCaracteresWR = 18 + 11;
// The software may add at most this share of the wire time.
constexpr double kObjetivoPorCiento = 1.0;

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

// What scripts/bench.sh prints beside the figure: the label, the counter it
// takes the share from and the goal as a share of it.
void Referencia(benchmark::State& state, int caracteres, const char* linea = "7E2") {
  const double ms = caracteres * kMsPorCaracter;
  char etiqueta[64];
  std::snprintf(etiqueta, sizeof etiqueta, "%.1f ms en línea de 9600 baudios %s", ms, linea);
  state.SetLabel(etiqueta);
  state.counters["referencia_ms"] = ms;
  state.counters["objetivo_pct"] = kObjetivoPorCiento;
}

void BM_LeerCanal(benchmark::State& state) {
  Enlace enlace;
  if (!enlace.plc.Conectado()) {
    state.SkipWithError("el emulador no contesta");
    return;
  }
  enlace.emulador.PonerPalabra(100, 0x0015);
  for (auto _ : state) benchmark::DoNotOptimize(enlace.plc.LeerCanal("0100"));
  Referencia(state, kCaracteresRR);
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
  Referencia(state, kCaracteresRR + kCaracteresWR);
}
BENCHMARK(BM_CicloPLC)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One Modbus RTU request read from the line, reading the ten coils, to
// the bytes of its reply: the server's path between the line's bytes, in
// memory. Request 8 bytes, reply 7.
void BM_PeticionModbus(benchmark::State& state) {
  const io::TraductorModbus traductor(io::TransporteModbus::kRtu, 1);
  io::MapaModbus mapa;
  const std::uint8_t peticion[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x0A, 0xBC, 0x0D};
  if (traductor.Tramitar(mapa, peticion, sizeof peticion).resultado !=
      io::ResultadoTrama::kRespondida) {
    state.SkipWithError("la petición no tiene respuesta");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(traductor.Tramitar(mapa, peticion, sizeof peticion));
  Referencia(state, 8 + 7, "8E1");
}
BENCHMARK(BM_PeticionModbus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
