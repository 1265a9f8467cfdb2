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

// The demo: one step of the sequence, and one tick of its 100 ms timer.
constexpr int kPasosDemo = 76;
void demo(EstadoMaqueta& e, unsigned n);
void TimerDemoTimer(EstadoMaqueta& e);

}  // namespace sim
