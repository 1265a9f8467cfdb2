// The symbols of the window's buttons, drawn as shapes so that they are
// drawn anew, sharp, at whatever size the window is zoomed to.
#pragma once

#include "ui/boton.h"

namespace ui {

// ISO 1219 symbol of a 4/2 valve with two solenoids. Up: the left coil is
// energised (marked red) and the left square is in use; down: the right
// coil and the right square; held: both coils at rest.
Glifo GlifoValvula();
// The gripper of the hand valve: open when up, closed on a piece when down.
Glifo GlifoMano();
// The piece feeder: a piece dropped onto place 1.
Glifo GlifoPieza();
// The communication button: a serial connector with its cable.
Glifo GlifoComunicacion();

// The three connection modes: a hand, a PLC, the controller board.
Glifo GlifoManual();
Glifo GlifoPLC();
Glifo GlifoControladora();

}  // namespace ui
