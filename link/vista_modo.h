// What the connection modes do to the rig and show, whatever the front end:
// the desktop's connection modes (link/modos.h) and the web page both take
// these, so that a mode change reads and acts the same in either.
#pragma once

#include <optional>
#include <string>

#include "link/ciclo.h"
#include "link/senales.h"
#include "sim/estado.h"

namespace enlace {

// The captions both panels show from the start until a mode is first
// chosen: the window's design captions.
Rotulos RotulosIniciales();

// Manual mode entered: the flag, the source's image cleared (so that the
// next cycle refreshes the output panel and the valve buttons) and what
// the mode controls show. The device modes must have been left first.
VistaModo EntrarModoManual(sim::EstadoMaqueta& e, const Ciclo& ciclo);

// PLC mode left: the valves go back to their start position.
void DejarModoSerie(sim::EstadoMaqueta& e);

// The caption of the "Comunicación:" button for the port a connection
// opens; the simulated CQM1's is kPuertoCQM1Simulado.
inline constexpr char kPuertoCQM1Simulado[] = "CQM1 sim";
std::string RotuloPuerto(const std::string& puerto);

// The first line of the refusal of the simulated CQM1 without a program;
// each front end adds where the program is written.
inline constexpr char kFaltaProgramaCQM1[] = "Falta el programa del CQM1 simulado";

// The status lines after a PLC connection's steps, as far as they came:
// the model the PLC named, and whether the test was answered.
void VistaConexion(VistaModo& v, const std::optional<std::string>& modelo,
                   std::optional<bool> prueba);

}  // namespace enlace
