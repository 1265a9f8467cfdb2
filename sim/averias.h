// The faults a teacher sets for a fault-finding practice. Plain data: the
// rules that apply them are the motion, pieces and detector steps
// (maqueta.h); the scenario text that holds them is read and written by
// escenario.h.
//
// Each fault acts where the real one would:
// - a detector fault changes only what the controller and the input lamps
//   receive; the rig's own rules (the hand's place, the end of a stroke)
//   keep using where the actuators really are;
// - a crossed pair of input wires exchanges two detectors after the
//   detector faults, on the way to the controller;
// - a crossed pair of output wires exchanges two outputs on the way to the
//   valves, and a dead coil then ignores what reaches it;
// - slow and jammed cylinders, low pressure, the hand and the feeder act in
//   the motion and piece steps.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum FallaDetector : std::uint8_t {
  fdNinguna,
  fdSiempreEncendido,  // the signal is always on
  fdSiempreApagado,    // the signal never comes
  fdIntermitente,      // a loose contact: while on, the signal drops out now and then
};

enum FallaCilindro : std::uint8_t {
  fcNinguna,
  fcLento,     // Valor: how many times slower, kFactorLentoMinimo..kFactorLentoMaximo
  fcAtascado,  // Valor: the position where it stalls for good, strictly between its ends
};

struct AveriaCilindro {
  FallaCilindro Falla = fcNinguna;
  std::int32_t Valor = 0;
  bool operator==(const AveriaCilindro&) const = default;
};

// Where each detector is and what each output does, as the scenario file's
// comments and the teacher's dialog name them.
inline constexpr const char* kDetectorDonde[8] = {"A en 160", "A en 0",  "B en 80",  "B en 0",
                                                  "C en 0",   "C en 80", "D arriba", "D abajo"};
inline constexpr const char* kSalidaQueHace[10] = {
    "A hacia 0", "A hacia 160", "B hacia 0", "B hacia 80",     "C hacia 80",
    "C hacia 0", "D baja",      "D sube",    "cierra la mano", "pone pieza"};

// Two signals whose wires are exchanged: detectors 0..7 or outputs 0..9.
struct Cruce {
  int Primera = -1;
  int Segunda = -1;
  bool Activo() const { return Primera >= 0 && Segunda >= 0; }
  bool operator==(const Cruce&) const = default;
};

struct Averias {
  std::array<FallaDetector, 8> Detector{};   // D0..D7
  std::array<bool, 10> BobinaNoActua{};      // S0..S9: the signal arrives, nothing happens
  std::array<AveriaCilindro, 4> Cilindro{};  // A..D
  bool PresionBaja = false;       // every cylinder slower, and the hand cannot hold a piece
  bool ManoSueltaPieza = false;   // the piece is lost as soon as the hand leaves its place
  bool AlimentadorVacio = false;  // S9 puts no piece
  Cruce CruceEntradas;            // two detectors, on the way to the controller
  Cruce CruceSalidas;             // two outputs, on the way to the valves
  bool operator==(const Averias&) const = default;
};

constexpr int kFactorLentoMinimo = 2;
constexpr int kFactorLentoMaximo = 20;
// Low pressure slows every cylinder by this factor (times its own, if slow).
constexpr int kFactorPresionBaja = 3;
// An intermittent detector decides once per stretch of this many cycles
// whether its contact is open; about one stretch in three is.
constexpr int kCiclosTramoIntermitente = 20;

// Whether any fault is set: a practice with faults is active.
bool HayAverias(const Averias& a);
// Whether a fault changes from cycle to cycle by itself (a loose contact),
// so that a rig at rest is not still.
bool AveriasCambiantes(const Averias& a);
// Whether a fault changes what reaches the valves (a dead coil or crossed
// output wires).
bool HayAveriasDeSalidas(const Averias& a);
// How many times slower actuator `actuador` runs: 1 without a fault.
int FactorLentitud(const Averias& a, int actuador);
// Whether the loose contact of intermittent detector `detector` is open in
// cycle `ciclo`. The same detector and cycle always give the same answer.
bool ContactoAbierto(int detector, std::uint32_t ciclo);

// What the faults keep from one cycle to the next. Reset by PonerAverias.
struct MarchaAverias {
  // The ten outputs as the valves hold them after crossed wires and dead
  // coils, kept by the bistable rule; used only while HayAveriasDeSalidas.
  std::array<bool, 10> Valvulas{};
  // Slow strokes: pixels owed to each stroke step, always below its factor.
  std::array<std::int32_t, 8> Resto{};
  // Cycles counted by ActualizarDetectoresPublicados, for the loose contacts.
  std::uint32_t Ciclo = 0;
  // The place where the hand took the piece it holds; 0 when not known.
  int LugarRecogida = 0;
};

}  // namespace sim
