// The connection modes: what the three mode buttons do on entering their
// mode and leaving the others, and what becomes of the links when a device
// fails in the cycle or the program ends. The rig state and the devices
// change here; what the mode controls must show comes back as a VistaModo.
//
// Device steps run on the exchange thread: closing the PLC link and setting
// the board idle are queued and need no waiting; the PLC connection reports
// its end through a completion on the window's thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "link/ciclo.h"
#include "link/hilo.h"
#include "link/inves.h"
#include "link/plc.h"
#include "link/senales.h"
#include "sim/estado.h"

namespace enlace {

class Modos {
 public:
  using FinConexion = std::function<void(VistaModo vista, std::optional<std::string> error)>;

  Modos(sim::EstadoMaqueta& e, Ciclo& ciclo, HiloIntercambio& hilo, EnlacePLC& plc,
        EnlaceInves& inves);

  VistaModo BotonManualClick();
  // Opens the PLC link and enters PLC mode. Returns what shows at once (the
  // port caption); the steps with the PLC then run on the exchange thread
  // and `fin` gets the view at their end, with the error that cut them
  // short if any: the captions are set in every case. `puerto` is the index
  // of the port chosen in the communications dialog. No cycle may run until
  // `fin` was called.
  VistaModo BotonSerieClick(int puerto, FinConexion fin);
  VistaModo BotoninvesClick();

  // A device of the cycle failed: the rig goes back to manual mode (the
  // link is closed, a failure of that swallowed) with the manual button
  // shown pressed. The caller then shows the error once.
  VistaModo FallaEnCiclo();
  // The device steps of closing the program: close an open PLC link, then
  // put the board into its idle state when in board mode. Blocks until
  // both are done.
  void CerrarAlSalir();

  // True between BotonSerieClick and its completion.
  bool Conectando() const { return conectando_; }

 private:
  struct PasosSerie;
  void SalirModoInves();
  void SalirModoSerie();
  VistaModo TerminarConexion(const PasosSerie& pasos, const std::optional<std::string>& error);

  sim::EstadoMaqueta& e_;
  Ciclo& ciclo_;
  HiloIntercambio& hilo_;
  EnlacePLC& plc_;
  EnlaceInves& inves_;
  bool conectando_ = false;
};

}  // namespace enlace
