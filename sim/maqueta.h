// The rules of the rig: motion and detectors, pieces and the hand, the
// simulation step, the presets and the demo. Every operation works on the
// state it is given; the program holds the one instance for the run.
#pragma once

#include "estado.h"

namespace sim {

// Motion and detectors.
bool MoverSalida(EstadoMaqueta& e, int n);
bool MoverActuadores(EstadoMaqueta& e);
// Derives D0..D7 from the positions; true when any of them changed. The
// cycle then publishes them (lamps, devices).
bool ActualizarDetectores(EstadoMaqueta& e);

// Pieces and the hand.
void CalcularManoEn(EstadoMaqueta& e);
bool ActualizarPiezas(EstadoMaqueta& e);

// One motion-and-pieces step; true when the scene must be redrawn now.
bool PasoSimulacion(EstadoMaqueta& e);

// Presets: they set valve outputs only and never draw.
void ira0(EstadoMaqueta& e);
void ira1(EstadoMaqueta& e);
void ira2(EstadoMaqueta& e);
void ira3(EstadoMaqueta& e);
void ira4(EstadoMaqueta& e);
void ira5(EstadoMaqueta& e);
void ira6(EstadoMaqueta& e);
void ira7(EstadoMaqueta& e);
void ira8(EstadoMaqueta& e);
void ira9(EstadoMaqueta& e);
void IrA00(EstadoMaqueta& e);
void IrA90(EstadoMaqueta& e);
void IrA180(EstadoMaqueta& e);
void irA270(EstadoMaqueta& e);
// ira(e, p) for a place p in 0..9, as the click zones and the demo use them.
void ira(EstadoMaqueta& e, int lugar);

// Faults of a fault-finding practice (averias.h). With none set every rule
// above behaves as without them.
//
// PonerAverias sets the faults (an empty set removes them) and restarts
// what they keep between cycles; the valves start as Salidas holds them.
void PonerAverias(EstadoMaqueta& e, const Averias& a);
// The ten outputs as the valves receive them and hold them: Salidas without
// output faults; otherwise the controller's outputs through the crossed
// wires and dead coils, kept by the bistable rule. The stroke and piece steps
// call it themselves; a drawing of the valves and the air may read the
// result through SalidasEnValvulas.
void ActualizarValvulas(EstadoMaqueta& e);
const std::array<bool, 10>& SalidasEnValvulas(const EstadoMaqueta& e);
// Once per cycle, after ActualizarDetectores has stored the detectors and
// before anything is published: derives DetectoresPublicados (what the input
// lamps, the PLC and the board receive) from Detectores through the detector
// faults and crossed input wires; true when it changed.
bool ActualizarDetectoresPublicados(EstadoMaqueta& e);

// The demo: one step of the sequence, and one tick of its 100 ms timer.
constexpr int kPasosDemo = 76;
void demo(EstadoMaqueta& e, unsigned n);
void TimerDemoTimer(EstadoMaqueta& e);
// The tick without its own simulation step, for a program whose cycle runs
// often enough to say whether the rig is at rest: the step counter moves on
// only when it is, and the current step is applied again.
void AvanzarDemo(EstadoMaqueta& e, bool en_reposo);

}  // namespace sim
