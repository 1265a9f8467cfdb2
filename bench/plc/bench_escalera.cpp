// The ladder of a 2,000-step program: laying it out (once per program
// loaded), and its power flow from the PLC's memory (at every refresh of
// the window, which can come once per scan), against the CQM1's 10 ms scan.
#include <benchmark/benchmark.h>

#include <string>

#include "plc/automata.h"
#include "plc/escalera.h"

namespace {

constexpr std::size_t kPasos = 2000;

// Rungs of every kind, repeated up to 2,000 instructions: series and
// parallel contacts, blocks, TR branches, outputs taken along the way,
// timers, counters, KEEP, DIFU, MOV and CMP.
std::string Programa() {
  std::string texto;
  std::size_t pasos = 0;
  for (int k = 0; pasos < kPasos; ++k) {
    const std::string w = std::to_string(20 + k % 200);  // a work word
    const std::string n = std::to_string(k % 500);
    const auto ins = [&](const std::string& linea) {
      texto += linea + "\n";
      ++pasos;
    };
    switch (k % 6) {
      case 0:
        ins("LD 000.00");
        ins("OR " + w + ".00");
        ins("AND NOT 000.01");
        ins("OUT " + w + ".00");
        ins("AND 000.02");
        ins("OUT " + w + ".01");
        break;
      case 1:
        ins("LD 000.03");
        ins("AND " + w + ".00");
        ins("LD 000.04");
        ins("AND NOT " + w + ".01");
        ins("OR LD");
        ins("LD 000.05");
        ins("OR 000.06");
        ins("AND LD");
        ins("OUT TR 0");
        ins("AND 000.07");
        ins("OUT " + w + ".02");
        ins("LD TR 0");
        ins("OUT " + w + ".03");
        break;
      case 2:
        ins("LD " + w + ".02");
        ins("TIM " + n + " #0010");
        ins("LD 000.08");
        ins("LD 000.09");
        ins("KEEP(11) " + w + ".04");
        break;
      case 3:
        ins("LD 255.02");
        ins("LD 000.10");
        ins("CNT " + n + " #0100");
        ins("LD 000.11");
        ins("DIFU(13) " + w + ".05");
        break;
      case 4:
        ins("LD 253.13");
        ins("MOV(21) 000 " + w);
        ins("CMP(20) " + w + " #00FF");
        break;
      case 5:
        ins("LD 255.06");
        ins("OR 255.05");
        ins("SET " + w + ".06");
        ins("RSET " + w + ".07");
        break;
    }
  }
  texto += "END(01)\n";
  return texto;
}

void Referencia(benchmark::State& state, double objetivo_pct) {
  state.SetLabel("ciclo del CQM1 de 10 ms");
  state.counters["referencia_ms"] = 10;
  state.counters["objetivo_pct"] = objetivo_pct;
}

plc::Programa Leido() {
  const plc::ProgramaLeido leido = plc::LeerPrograma(Programa());
  return leido.programa.value_or(plc::Programa{});
}

void Trazar(benchmark::State& state) {
  const plc::Programa programa = Leido();
  if (programa.instrucciones.size() < kPasos) state.SkipWithError("el programa no se lee");
  for (auto _ : state) benchmark::DoNotOptimize(plc::TrazarEscalera(programa));
  Referencia(state, 100);
}

// The memory changes between refreshes, as the scan changes it.
void FlujoPorCiclo(benchmark::State& state) {
  const plc::Programa programa = Leido();
  if (programa.instrucciones.size() < kPasos) state.SkipWithError("el programa no se lee");
  const plc::Escalera escalera = plc::TrazarEscalera(programa);
  plc::Memoria memoria;
  plc::Automata automata(memoria);
  automata.Cargar(programa);
  plc::Flujo flujo;
  std::int64_t ms = 0;
  std::uint16_t entradas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    memoria.PonerPalabra(plc::Area::kIR, 0, entradas++);
    automata.Ciclo(ms += 10);
    state.ResumeTiming();
    plc::CalcularFlujo(escalera, memoria, flujo);
    benchmark::DoNotOptimize(flujo.senales.data());
  }
  Referencia(state, 10);
}

const bool registrados = [] {
  benchmark::RegisterBenchmark("escalera de 2.000 pasos: trazado", Trazar);
  benchmark::RegisterBenchmark("escalera de 2.000 pasos: flujo de energía por ciclo",
                               FlujoPorCiclo);
  return true;
}();

}  // namespace
