// The simulation cycle: the rig steps, takes the ten outputs from the
// sources of the mode flags that are set, derives the detectors and hands
// them to those sources. It owns no widget and never paints: it returns
// what changed, and the window paints from that.
//
// The three mode flags each have a slot holding a source. A failed PLC
// connection may leave ModoSerie set beside another flag, so every step
// walks the slots whose flag is set, in that step's fixed order:
//   outputs: manual, board, PLC (the later source wins);
//   caption colours: manual, PLC, board;
//   detectors: PLC, then board;
//   panel captions: PLC, manual, board (the last applied stays).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/fuente.h"
#include "link/historial.h"
#include "link/senales.h"
#include "sim/estado.h"

namespace enlace {

// The pace of the simulation cycle: 25 cycles a second. Strokes are steps
// per cycle, so this sets how fast the rig moves: at this pace the six
// general speeds take A across in 0.08, 0.12, 0.16, 0.32, 1.6 and 6.4 s,
// different enough to tell apart and slow enough to follow by eye.
constexpr int kPeriodoCicloMs = 40;
// The demo's pace.
constexpr int kPeriodoDemoMs = 100;

// One tick of the demo's timer (every kPeriodoDemoMs): a step of the rig of
// its own, and the next demo step only when that step moved nothing.
void TickDemo(sim::EstadoMaqueta& e);

enum class Ranura { kManual, kSerie, kInves };

// Turns the image in SalidasLeidas into Salidas the way the valves react:
// a bistable valve takes the coil that is energised, both outputs when both
// are, and keeps its position when none is; the hand valve and the feeder
// follow their signal.
void AplicarSalidasLeidas(sim::EstadoMaqueta& e);

// What one cycle changed, for the window to show.
struct ResultadoCiclo {
  bool redibujar = false;  // the scene must be drawn now
  // When it must: the rig as it stood right after the step, before the
  // exchange, which is what the drawing shows (the lamps drawn in the scene
  // are those of the cycle before: the redraw countdown relies on it).
  std::optional<sim::EstadoMaqueta> escena;
  bool salidas_cambiadas = false;     // a new image was applied to Salidas
  bool detectores_cambiados = false;  // D0..D7 changed and were sent out
  // When the outputs changed: the valve labels that take a new caption (a
  // valve with neither coil on keeps its last one) and the output caption
  // colours, if a mode flag is set.
  std::array<std::optional<std::string>, 4> rotulos_valvulas;
  std::optional<std::array<sim::Color, 10>> colores_salidas;
  // When the detectors changed: the eight lamp colours.
  std::array<sim::Color, 8> lamparas{};
  bool pitido = false;               // the beep of a detector change
  std::optional<std::string> error;  // a device error; the cycle stopped there
  // Nothing moved, nothing changed and nothing waits: in manual mode the
  // next cycle would do exactly the same.
  bool reposo = false;
};

// The caption of each valve's label (Label25 to Label28) as the rig stands:
// the actuator's name and '+' while the valve's even coil is on, '-' while
// its odd coil is (both on: '-'), cut to three characters; nothing for a
// valve with neither coil on, whose label keeps its caption. The cycle
// gives them when the outputs change; the window also shows them when a
// mode starts and when a name changes.
std::array<std::optional<std::string>, 4> RotulosValvulas(const sim::EstadoMaqueta& e);

class Ciclo {
 public:
  explicit Ciclo(sim::EstadoMaqueta& e);

  void PonerFuente(Ranura ranura, Fuente* fuente);
  Fuente* FuenteEn(Ranura ranura) const;

  // One whole cycle.
  ResultadoCiclo Ejecutar();
  // Its exchange half: takes the outputs from the sources; true when the
  // image changed and Salidas were brought up to date.
  bool ActualizarSalidas(ResultadoCiclo& r);
  // The detector step's publication: the detectors as the faults of a
  // practice let them through (DetectoresPublicados).
  void PublicarDetectores(bool cambiado, ResultadoCiclo& r);
  // The captions of both panels for the flags that are set; nothing when
  // none is.
  std::optional<Rotulos> RotulosModo() const;

  // Cycles run since the start.
  long long Cuenta() const { return cuenta_; }
  const sim::EstadoMaqueta& Estado() const { return e_; }

  // Every change of the signals, with the cycle and the milliseconds since
  // the cycle was created; every cycle notes itself, at next to no cost
  // when nothing changed.
  const HistorialSenales& Historial() const { return historial_; }
  // A whole-run VCD file (EscritorVCD) that every cycle also writes to
  // (null: none).
  void PonerEscritor(Anotador* escritor) { escritor_ = escritor; }
  // Where the record takes the operator panel's controls from (bit k =
  // Panel<k>; none: 0). The panel lives outside the core, so the cycle
  // asks a function.
  void PonerPanel(std::function<std::uint16_t()> panel) { panel_ = std::move(panel); }
  // Notes the state as it is now in the record and the file, with the
  // number of the last cycle: every cycle does it; the end of a run (the
  // cycle may have been asleep) does it once more.
  void Anotar();

 private:
  bool Activa(Ranura ranura) const;

  sim::EstadoMaqueta& e_;
  std::array<Fuente*, 3> fuentes_{};
  long long cuenta_ = 0;
  const std::chrono::steady_clock::time_point origen_ = std::chrono::steady_clock::now();
  HistorialSenales historial_;
  Anotador* escritor_ = nullptr;
  std::function<std::uint16_t()> panel_;
};

}  // namespace enlace
