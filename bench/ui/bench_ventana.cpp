// The window against a PLC on a real line: the emulator paces its
// pseudo-terminal as 9600 baud 7E2 with a 10 ms scan before each reply, so
// every Host Link frame costs its wire time. Measured: the pace of the
// cycle and the stroke of A as the rig sees them, against manual mode; the
// window's latency while detector writes keep the line busy; how long a
// detector change takes to reach the PLC; and the memory of a long run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "io/registros.h"
#include "tools/plc/emulador.h"
#include "ui/Main.h"
#include "ui/aplicacion.h"
#include "ui/boton.h"

namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the event loop until `condicion` holds or `ms` passed.
bool Esperar(const std::function<bool()>& condicion, int ms) {
  QElapsedTimer reloj;
  reloj.start();
  while (!condicion()) {
    if (reloj.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(200);
  }
  return true;
}

// Runs the event loop for `ms`.
void Correr(int ms) {
  Esperar([] { return false; }, ms);
}

// The window with the emulator behind COM2 on a paced line, the board on a
// simulated register file. The cycle runs on its own timer, as in the
// program.
class Banco {
 public:
  Banco() {
    plc::OpcionesEmulador opciones;
    opciones.ritmo_de_linea = true;
    opciones.guardar_recibido = true;
    emulador = std::make_unique<plc::EmuladorPLC>(opciones);
    ::setenv("MAQUETA_COM2", emulador->RutaEsclavo().c_str(), 1);
    f = std::make_unique<ui::TForm1>(nullptr, std::make_unique<io::RegistrosSimulados>());
    f->PonerPitido({});
  }
  ~Banco() {
    f.reset();
    emulador.reset();
  }
  sim::EstadoMaqueta& e() { return f->Estado(); }

  // Rig at place 1, at rest.
  bool Reposo() {
    return Esperar([&] { return e().Posiciones[sim::A] == 160 && e().Detectores[0]; }, 5000);
  }
  bool ConectarPLC() {
    f->BotonSerie->click();
    return Esperar([&] { return !f->Conectando(); }, 10000) && f->CurPLC1.Conectado();
  }
  // At rest, then driven by the emulated PLC; otherwise the benchmark is
  // skipped with the reason.
  bool EnReposoConPLC(benchmark::State& state) {
    if (Reposo() && ConectarPLC()) return true;
    state.SkipWithError("no link to the emulator");
    return false;
  }

  std::unique_ptr<plc::EmuladorPLC> emulador;
  std::unique_ptr<ui::TForm1> f;
};

// Every benchmark sets the same counters: the CSV report takes its columns
// from the first.
void Referencia(benchmark::State& state, const std::string& etiqueta, double referencia_ms,
                double objetivo_ms, double objetivo_pct) {
  state.SetLabel(etiqueta);
  state.counters["referencia_ms"] = referencia_ms;
  state.counters["objetivo_ms"] = objetivo_ms;
  state.counters["objetivo_pct"] = objetivo_pct;
  state.counters["kib"] = -1;
  state.counters["objetivo_kib"] = 0;
}

// The rig moving back and forth on A for `ms`: in PLC mode the PLC's coils
// follow the ends of the stroke, in manual mode the valve button does.
// Returns the cycles run per second.
double CiclosPorSegundo(Banco& b, bool plc, int ms) {
  auto& e = b.e();
  QTimer vaiven;
  QObject::connect(&vaiven, &QTimer::timeout, [&] {
    const bool hacia0 = e.Detectores[0];
    const bool hacia160 = e.Detectores[1];
    if (!hacia0 && !hacia160) return;
    if (plc) {
      b.emulador->PonerPalabra(100, hacia0 ? 0x0001 : 0x0002);
    } else if (hacia0 != e.Salidas[0]) {
      b.f->SpeedButton1->click();
    }
  });
  vaiven.start(5);
  const long long antes = b.f->CuentaCiclos();
  const auto inicio = Reloj::now();
  Correr(ms);
  const double s = Ms(Reloj::now() - inicio) / 1000.0;
  return static_cast<double>(b.f->CuentaCiclos() - antes) / s;
}

void BM_CiclosPLCEnLineaReal(benchmark::State& state) {
  for (auto _ : state) {
    double manual = 0;
    {
      Banco b;
      b.Reposo();
      manual = CiclosPorSegundo(b, false, 3000);
    }
    Banco b;
    if (!b.EnReposoConPLC(state)) return;
    const double plc = CiclosPorSegundo(b, true, 3000);
    // The figure is the time per cycle; the reference manual mode's.
    state.SetIterationTime(1.0 / plc);
    Referencia(state,
               "periodo en modo manual (" + std::to_string(static_cast<int>(manual)) +
                   " ciclos/s) - antes: 8-20 frente a 100 ciclos/s",
               1000.0 / manual, 0, 100.0 / 0.95);
  }
}
BENCHMARK(BM_CiclosPLCEnLineaReal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One stroke of A toward 0 at "Media" (20 pixels a cycle), from the cycle
// that takes S0 to the one that sees D1.
double CarreraA(Banco& b, bool plc) {
  auto& e = b.e();
  e.VelocidadGeneral = 20;
  std::optional<Reloj::time_point> desde;
  std::optional<Reloj::time_point> hasta;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (!desde && e.Salidas[0] && !e.Salidas[1]) desde = Reloj::now();
    if (desde && !hasta && e.Detectores[1]) hasta = Reloj::now();
  });
  vigia.start(0);
  if (plc) {
    b.emulador->PonerPalabra(100, 0x0001);
  } else {
    b.f->SpeedButton1->click();
  }
  Esperar([&] { return hasta.has_value(); }, 10000);
  return desde && hasta ? Ms(*hasta - *desde) : -1;
}

void BM_CarreraAEnLineaReal(benchmark::State& state) {
  for (auto _ : state) {
    double manual = 0;
    {
      Banco b;
      b.Reposo();
      manual = CarreraA(b, false);
    }
    Banco b;
    if (!b.EnReposoConPLC(state)) return;
    Correr(300);
    const double plc = CarreraA(b, true);
    if (plc < 0 || manual < 0) {
      state.SkipWithError("the stroke never ended");
      return;
    }
    state.SetIterationTime(plc / 1000.0);
    Referencia(state, "la misma carrera en modo manual - antes: de 5 a 12 veces mas larga", manual,
               0, 105);
  }
}
BENCHMARK(BM_CarreraAEnLineaReal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Clicks on a valve button at random moments while the PLC keeps the rig
// moving and every detector change sends eight forced-bit frames: from the
// press posted to the button's repaint done, the 99th percentile.
void BM_LatenciaVentanaConLineaOcupada(benchmark::State& state) {
  for (auto _ : state) {
    Banco b;
    if (!b.EnReposoConPLC(state)) return;
    auto& e = b.e();
    QTimer vaiven;
    QObject::connect(&vaiven, &QTimer::timeout, [&] {
      if (e.Detectores[0]) b.emulador->PonerPalabra(100, 0x0001);
      if (e.Detectores[1]) b.emulador->PonerPalabra(100, 0x0002);
    });
    vaiven.start(5);
    std::vector<double> latencias;
    Reloj::time_point enviada;
    bool esperando = false;
    QAbstractButton* boton = b.f->SpeedButton2;
    // Connected after the window's own handler: it runs once the click has
    // been handled and the drawing repainted.
    QObject::connect(boton, &QAbstractButton::clicked, [&] {
      if (!esperando) return;
      latencias.push_back(Ms(Reloj::now() - enviada));
      esperando = false;
    });
    std::mt19937 azar(12345);
    std::uniform_int_distribution<int> pausa(20, 120);
    const QPoint centro = boton->rect().center();
    for (int i = 0; i < 100; ++i) {
      Correr(pausa(azar));
      enviada = Reloj::now();
      esperando = true;
      const QPointF p(centro), g(boton->mapToGlobal(centro));
      QCoreApplication::postEvent(
          boton, new QMouseEvent(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton,
                                 Qt::NoModifier));
      QCoreApplication::postEvent(
          boton, new QMouseEvent(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton,
                                 Qt::NoModifier));
      Esperar([&] { return !esperando; }, 2000);
    }
    if (latencias.size() < 90) {
      state.SkipWithError("clicks were lost");
      return;
    }
    std::sort(latencias.begin(), latencias.end());
    const double p99 = latencias[latencias.size() * 99 / 100 - 1];
    state.SetIterationTime(p99 / 1000.0);
    Referencia(state, "percentil 99 de 100 pulsaciones - antes: hasta unos 300 ms", 0, 20, 0);
  }
}
BENCHMARK(BM_LatenciaVentanaConLineaOcupada)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A detector change with the input channel 0: eight forced-bit frames on
// the paced line. From the cycle that publishes the change to the last
// frame received by the PLC.
void BM_DetectoresHastaElPLC(benchmark::State& state) {
  for (auto _ : state) {
    Banco b;
    if (!b.EnReposoConPLC(state)) return;
    auto& e = b.e();
    Correr(200);
    const std::string ultima = "@00KRCIO 000007";
    std::vector<double> tiempos;
    for (int vez = 0; vez < 4; ++vez) {
      const bool hacia0 = e.Detectores[0];
      b.emulador->BorrarRecibido();
      const auto publicados = e.DetectoresPublicados;
      b.emulador->PonerPalabra(100, hacia0 ? 0x0001 : 0x0002);
      // The first change: A leaves its end.
      if (!Esperar([&] { return e.DetectoresPublicados != publicados; }, 5000)) break;
      const auto cambio = Reloj::now();
      const std::size_t desde = b.emulador->Recibido().size();
      const std::string bit7 = e.DetectoresPublicados[7] ? "@00KSCIO 000007" : ultima;
      if (!Esperar([&] { return b.emulador->Recibido().find(bit7, desde) != std::string::npos; },
                   5000)) {
        break;
      }
      tiempos.push_back(Ms(Reloj::now() - cambio));
      Esperar([&] { return e.Detectores[0] || e.Detectores[1]; }, 5000);
      Correr(300);
    }
    if (tiempos.size() < 4) {
      state.SkipWithError("the frames never came");
      return;
    }
    std::sort(tiempos.begin(), tiempos.end());
    state.SetIterationTime(tiempos[tiempos.size() / 2] / 1000.0);
    Referencia(state, "8 tramas KS/KR a 9600 baudios 7E2 con 10 ms de ciclo del PLC", 0, 0, 0);
  }
}
BENCHMARK(BM_DetectoresHastaElPLC)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

long MemoriaResidenteKb() {
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.rfind("VmRSS:", 0) == 0) return std::stol(linea.substr(6));
  }
  return -1;
}

// A hundred thousand cycles with the PLC moving A now and then, on an
// unpaced line so that the exchange keeps up: the resident memory before
// and after, once the warm-up has run every path.
void BM_MemoriaCienMilCiclosPLC(benchmark::State& state) {
  for (auto _ : state) {
    plc::OpcionesEmulador opciones;
    opciones.guardar_recibido = false;
    auto emulador = std::make_unique<plc::EmuladorPLC>(opciones);
    ::setenv("MAQUETA_COM2", emulador->RutaEsclavo().c_str(), 1);
    auto f = std::make_unique<ui::TForm1>(nullptr, std::make_unique<io::RegistrosSimulados>());
    f->PonerPitido({});
    f->BotonSerie->click();
    Esperar([&] { return !f->Conectando(); }, 10000);
    f->TimerCiclo->stop();
    const auto correr = [&](int ciclos) {
      for (int i = 0; i < ciclos; ++i) {
        if (i % 500 == 0) {
          emulador->PonerPalabra(100, (i / 500) % 2 == 0 ? 0x0001 : 0x0002);
          Correr(20);
        }
        f->Animador();
      }
    };
    correr(2000);
    const long antes = MemoriaResidenteKb();
    const auto inicio = Reloj::now();
    correr(100000);
    const long despues = MemoriaResidenteKb();
    state.SetIterationTime(Ms(Reloj::now() - inicio) / 1000.0);
    Referencia(state, "crecimiento de la memoria residente en 100.000 ciclos", 0, 0, 0);
    state.counters["kib"] = static_cast<double>(despues - antes);
    state.counters["objetivo_kib"] = 512;
    f.reset();
  }
}
BENCHMARK(BM_MemoriaCienMilCiclosPLC)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows measured start from the start values, whatever the user
  // keeps in the real settings file.
  QTemporaryDir configuracion;
  if (!configuracion.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", configuracion.path().toUtf8());
  ui::Aplicacion app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
