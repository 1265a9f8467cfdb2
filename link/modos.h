// The connection modes: what the three mode buttons do on entering their
// mode and leaving the others, and what becomes of the links when a device
// fails in the cycle or the program ends. The rig state and the devices
// change here; what the mode controls must show comes back as a VistaModo.
//
// Device steps run on the exchange thread: closing the PLC link and setting
// the board idle are queued and need no waiting; the PLC connection reports
// its end through a completion on the window's thread.
//
// The PLC button connects with the protocol of the Modbus settings: Host
// Link through EnlacePLC, or Modbus RTU or TCP through EnlaceModbus. The
// PLC slot of the cycle holds that protocol's source; it is swapped only
// while no PLC link is open.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/ciclo.h"
#include "link/cqm1.h"
#include "link/hilo.h"
#include "link/inves.h"
#include "link/modbus.h"
#include "link/plc.h"
#include "link/senales.h"
#include "sim/estado.h"

namespace enlace {

class Modos {
 public:
  using FinConexion = std::function<void(VistaModo vista, std::optional<std::string> error)>;

  Modos(sim::EstadoMaqueta& e, Ciclo& ciclo, HiloIntercambio& hilo, EnlacePLC& plc,
        EnlaceInves& inves, EnlaceModbus& modbus, CQM1Simulado& cqm1, LineaElegida& linea);

  VistaModo BotonManualClick();
  // Opens the PLC link and enters PLC mode. Returns what shows at once (the
  // port caption); the steps with the PLC then run on the exchange thread
  // and `fin` gets the view at their end, with the error that cut them
  // short if any: the captions are set in every case. The port is the one
  // of the link's settings. No cycle may run until `fin` was called.
  // With a Modbus protocol the server starts on the exchange thread (after
  // any PLC job still queued, so a serial port being closed is free by
  // then). Started, it is PLC mode; refused (port in use, no such device),
  // `fin` gets its message and the previous mode stays untouched, shown
  // pressed when it is manual mode. Clicked again while serving, the server
  // goes on.
  VistaModo BotonSerieClick(FinConexion fin);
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
  // A PLC link is open, being opened, or left in the mode flags: the
  // protocol cannot change now.
  bool PLCOcupado() const;

  // The Modbus settings and the protocol; a change of protocol puts its
  // source into the PLC slot. Raises while the PLC is busy and the protocol
  // would change, or as EnlaceModbus::PonerAjustes does.
  void PonerAjustesModbus(const AjustesModbus& ajustes);
  const EnlaceModbus& Modbus() const { return modbus_; }

 private:
  struct PasosSerie;
  void SalirModoInves();
  void SalirModoSerie();
  VistaModo TerminarConexion(const PasosSerie& pasos, const std::optional<std::string>& error);
  // Exchange thread: the simulated CQM1 gets the program of its settings,
  // unless it runs it already; raises when there is none or it has errors.
  void ProgramaSimulado(const AjustesCQM1& ajustes);
  VistaModo ConectarModbus(FinConexion fin);
  VistaModo TerminarModbus(std::unique_ptr<io::ServidorModbus> servidor,
                           const std::optional<std::string>& error);

  sim::EstadoMaqueta& e_;
  Ciclo& ciclo_;
  HiloIntercambio& hilo_;
  EnlacePLC& plc_;
  EnlaceInves& inves_;
  EnlaceModbus& modbus_;
  CQM1Simulado& cqm1_;
  LineaElegida& linea_;
  bool conectando_ = false;
};

}  // namespace enlace
