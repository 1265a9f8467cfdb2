// The scene is redrawn from the simulation cycle, which runs at most every
// 10 ms: a composition must take a small part of that. The desktop's scene
// (into a QImage) and the Qt-free core's (into a plain picture, as the
// browser draws it) are the same code on different memory.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "render/escena.h"

namespace {

constexpr double kCicloMs = 10.0;
// A full composition must leave the cycle nearly all of its time.
constexpr double kObjetivoEscenaMs = 0.5;

// What scripts/bench.sh prints beside the figure: the label, the counter it
// takes the share from and the goal (0: none). Every benchmark here sets
// the same counters, as the CSV report takes its columns from the first.
void Referencia(benchmark::State& state, double objetivo_ms) {
  state.SetLabel("ciclo de 10 ms");
  state.counters["referencia_ms"] = kCicloMs;
  state.counters["objetivo_ms"] = objetivo_ms;
}

// Every part shown, actuators cut open with air, names, pieces, the held
// piece and all four double-pilot warnings.
sim::EstadoMaqueta EscenaOcupada() {
  sim::EstadoMaqueta e;
  e.Posiciones = {100, 40, 40, 40};
  e.Salidas.fill(true);
  e.PiezaEnMano = true;
  for (int n = 1; n <= 10; ++n) e.PiezaEn[n] = n % 3 != 0;
  e.Detectores = {false, false, true, false, false, true, true, false};
  e.Opciones.ActuadoresTransparentes = true;
  return e;
}

void BM_DibujarEscenaOcupada(benchmark::State& state) {
  render::Escena escena;
  const sim::EstadoMaqueta e = EscenaOcupada();
  QImage destino;
  for (auto _ : state) {
    escena.Dibujar(e, destino);
    benchmark::DoNotOptimize(destino.constBits());
  }
  Referencia(state, kObjetivoEscenaMs);
}
BENCHMARK(BM_DibujarEscenaOcupada)->Unit(benchmark::kMicrosecond);

void BM_DibujarEscenaNucleo(benchmark::State& state) {
  render::EscenaNucleo escena;
  const sim::EstadoMaqueta e = EscenaOcupada();
  render::ImagenRgba destino;
  for (auto _ : state) {
    escena.Dibujar(e, destino);
    benchmark::DoNotOptimize(destino.Datos());
  }
  Referencia(state, kObjetivoEscenaMs);
}
BENCHMARK(BM_DibujarEscenaNucleo)->Unit(benchmark::kMicrosecond);

// The largest region of the pictures: the inside of cylinder A with its air
// lines, without a piston. Each fill passes through every pixel of it again.
void BM_RellenarCilindroA(benchmark::State& state) {
  QImage base = render::CargarArte().ImagenBase;
  render::Rellenador relleno;
  QRgb color = 0xFF0000FF;
  for (auto _ : state) {
    relleno.Rellenar(base, 512, 205, color);
    color ^= 0x00FFFF00;
    benchmark::DoNotOptimize(base.constBits());
  }
  Referencia(state, 0);
}
BENCHMARK(BM_RellenarCilindroA)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
