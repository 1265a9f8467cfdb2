// What noting one cycle in the signal record costs, against the 40 ms of
// the program's cycle: a rig at rest (nothing changes), and a busy one
// (all four actuators moving, so four changes a cycle) once the record is
// full and drops its oldest change for every new one. And the same busy
// cycle written to a VCD file as it happens (maqueta --historial).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "link/historial.h"

namespace {

// The goal, as a share of the cycle: "next to nothing" is a thousandth of
// a percent at rest (400 ns) and a hundredth with changes.
void Referencia(benchmark::State& state, double objetivo_pct) {
  state.SetLabel("ciclo de 40 ms");
  state.counters["referencia_ms"] = 40;
  state.counters["objetivo_pct"] = objetivo_pct;
}

// One pixel a cycle, back and forth, for each actuator.
void Mover(sim::EstadoMaqueta& e, std::uint64_t ciclo) {
  for (int a = 0; a < 4; ++a) {
    const auto limite = static_cast<std::uint64_t>(sim::kLimite[a]);
    const std::uint64_t fase = (ciclo + static_cast<std::uint64_t>(a)) % (2 * limite);
    e.Posiciones[a] = static_cast<std::int32_t>(fase < limite ? fase : 2 * limite - fase);
  }
}

void SinCambios(benchmark::State& state) {
  enlace::HistorialSenales historial;
  sim::EstadoMaqueta e;
  std::uint64_t ciclo = 0;
  for (auto _ : state) {
    e.DetectoresPublicados = e.Detectores;
    historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    ++ciclo;
  }
  Referencia(state, 0.001);
}

void ConCambios(benchmark::State& state) {
  enlace::HistorialSenales historial;
  sim::EstadoMaqueta e;
  std::uint64_t ciclo = 0;
  // Full before timing: from here every change drops the oldest.
  while (historial.Copia().descartados == 0) {
    for (int i = 0; i < 10000; ++i, ++ciclo) {
      Mover(e, ciclo);
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    }
  }
  for (auto _ : state) {
    Mover(e, ciclo);
    e.DetectoresPublicados = e.Detectores;
    historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    ++ciclo;
  }
  Referencia(state, 0.01);
}

void FicheroConCambios(benchmark::State& state) {
  // A regular file: the record refuses a device such as /dev/null.
  const std::string ruta = (std::filesystem::temp_directory_path() /
                            ("bench-registro-" + std::to_string(::getpid()) + ".vcd"))
                               .string();
  enlace::EscritorVCD escritor(ruta);
  sim::EstadoMaqueta e;
  std::uint64_t ciclo = 0;
  for (auto _ : state) {
    Mover(e, ciclo);
    e.DetectoresPublicados = e.Detectores;
    escritor.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    ++ciclo;
  }
  if (!escritor.Correcto()) state.SkipWithError(escritor.Error().c_str());
  std::filesystem::remove(ruta);
  Referencia(state, 0.1);
}

const bool registrados = [] {
  benchmark::RegisterBenchmark("ciclo sin cambios", SinCambios);
  benchmark::RegisterBenchmark("ciclo con cambios", ConCambios);
  benchmark::RegisterBenchmark("ciclo con cambios al fichero VCD", FicheroConCambios);
  return true;
}();

}  // namespace
