// The rig driven by hand: what a valve button and a click on the drawing
// do to the outputs. The window's session and the web page both call these,
// so the rule is written once.
#pragma once

#include <optional>

#include "sim/estado.h"

namespace sim {

// Valve k (0..3) has the even coil S(2k) and the odd coil S(2k+1); a click
// leaves exactly one of them on.
void ConmutarValvula(EstadoMaqueta& e, int valvula);

// A click at (x, y) of the drawing (520 × 380): the bands of places and
// column stations send the rig there, the hand's box toggles S8 and the
// feeder's box S9. When the click fell in the hand's column (x between
// 470 and 520) the drawing is redrawn at once: the state to draw comes
// back, taken before the feeder's toggle, which shows at the next cycle.
std::optional<EstadoMaqueta> PulsarEnPantalla(EstadoMaqueta& e, int x, int y);

// The percentage the speed dialog shows for a bar position (1..80): 1.25
// per step, truncated.
int PorcentajeVelocidad(int posicion);

}  // namespace sim
