// The ladder of a 2,000-step program: laying it out (once per program
// loaded), and its power flow from the PLC's memory (at every refresh of
// the window, which can come once per scan), against the CQM1's 10 ms scan.
// Then programs of blocks nested 16,000 and 60,000 deep (AND LD / OR LD;
// 60,000 is about 1 MiB, the longest program read): the time to lay them
// out and the most memory the layout holds at once, which must grow with
// the program and not with its square.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of the program counted, for the layout's peak.
namespace {
std::atomic<std::int64_t> vivos{0}, pico{0};
void Contar(void* p) {
  const auto n = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t ahora = vivos.fetch_add(n) + n;
  std::int64_t antes = pico.load();
  while (ahora > antes && !pico.compare_exchange_weak(antes, ahora)) {
  }
}
void* Reservar(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  Contar(p);
  return p;
}
void Liberar(void* p) noexcept {
  if (p == nullptr) return;
  vivos.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  return Reservar(n);
}
void* operator new[](std::size_t n) {
  return Reservar(n);
}
void operator delete(void* p) noexcept {
  Liberar(p);
}
void operator delete[](void* p) noexcept {
  Liberar(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Liberar(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Liberar(p);
}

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

// Every row sets the same counters (scripts/bench.sh takes the columns
// from the first).
void Contadores(benchmark::State& state, double referencia_ms, double objetivo_pct,
                double objetivo_ms, double kib, double objetivo_kib) {
  state.counters["referencia_ms"] = referencia_ms;
  state.counters["objetivo_pct"] = objetivo_pct;
  state.counters["objetivo_ms"] = objetivo_ms;
  state.counters["kib"] = kib;
  state.counters["objetivo_kib"] = objetivo_kib;
}

void Referencia(benchmark::State& state, double objetivo_pct) {
  state.SetLabel("ciclo del CQM1 de 10 ms");
  Contadores(state, 10, objetivo_pct, 0, -1, 0);
}

enum class Union { kAndLd, kOrLd, kAlternas };

const char* Nombre(Union u) {
  return u == Union::kAndLd ? "AND LD" : u == Union::kOrLd ? "OR LD" : "AND LD / OR LD";
}

// `bloques` LDs, then the blocks joined from the last: all by AND LD, all
// by OR LD, or by both in turn, which nests a series in a parallel in a
// series as deep as the program goes.
std::string Anidado(int bloques, Union u) {
  std::string texto;
  texto.reserve(static_cast<std::size_t>(bloques) * 18 + 32);
  for (int i = 0; i < bloques; ++i) texto += "LD 000.00\n";
  for (int i = 1; i < bloques; ++i) {
    const bool y = u == Union::kAndLd || (u == Union::kAlternas && i % 2 == 1);
    texto += y ? "AND LD\n" : "OR LD\n";
  }
  texto += "OUT 100.00\nEND(01)\n";
  return texto;
}

plc::Programa LeidoAnidado(benchmark::State& state, int bloques, Union u) {
  const plc::ProgramaLeido leido = plc::LeerPrograma(Anidado(bloques, u));
  if (!leido.programa) state.SkipWithError("el programa no se lee");
  return leido.programa.value_or(plc::Programa{});
}

// Goal: a 1 MiB program in under 1 s.
void TrazarAnidado(benchmark::State& state, int bloques, Union u) {
  const plc::Programa programa = LeidoAnidado(state, bloques, u);
  for (auto _ : state) benchmark::DoNotOptimize(plc::TrazarEscalera(programa));
  state.SetLabel("programa de 1 MiB en 1 s");
  Contadores(state, 1000, 0, bloques >= 60000 ? 1000 : 0, -1, 0);
}

// The most the layout holds at once, over the program already read.
// Goal: a 1 MiB program in under 200 MB.
void MemoriaAnidado(benchmark::State& state, int bloques, Union u) {
  const plc::Programa programa = LeidoAnidado(state, bloques, u);
  std::int64_t mayor = 0;
  for (auto _ : state) {
    const std::int64_t base = vivos.load();
    pico.store(base);
    {
      const plc::Escalera escalera = plc::TrazarEscalera(programa);
      benchmark::DoNotOptimize(escalera.elementos.data());
    }
    mayor = std::max(mayor, pico.load() - base);
  }
  state.SetLabel("programa de 1 MiB en 200 MB");
  Contadores(state, 0, 0, 0, static_cast<double>(mayor) / 1024,
             bloques >= 60000 ? 200.0 * 1024 : 0);
}

// The power flow of the deepest program, at a refresh.
void FlujoAnidado(benchmark::State& state, int bloques, Union u) {
  const plc::Escalera escalera = plc::TrazarEscalera(LeidoAnidado(state, bloques, u));
  plc::Memoria memoria;
  plc::Flujo flujo;
  for (auto _ : state) {
    plc::CalcularFlujo(escalera, memoria, flujo);
    benchmark::DoNotOptimize(flujo.senales.data());
  }
  Referencia(state, 0);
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
  for (const int bloques : {16000, 60000}) {
    for (const Union u : {Union::kAndLd, Union::kOrLd, Union::kAlternas}) {
      const std::string nombre = std::string("escalera de ") +
                                 (bloques == 16000 ? "16.000" : "60.000") + " bloques " +
                                 Nombre(u) + ": ";
      benchmark::RegisterBenchmark((nombre + "trazado").c_str(), TrazarAnidado, bloques, u)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((nombre + "memoria").c_str(), MemoriaAnidado, bloques, u)
          ->Iterations(1);
      if (bloques == 60000 && u == Union::kAlternas) {
        benchmark::RegisterBenchmark((nombre + "flujo de energía").c_str(), FlujoAnidado, bloques,
                                     u);
      }
    }
  }
  return true;
}();

}  // namespace
