// The connection modes: what the three mode buttons do on entering their
// mode and leaving the others, the "Comunicación:" box, and what becomes of
// the PLC link when a transaction of the cycle fails.
#pragma once

#include <functional>

#include "io/Curplc.h"
#include "io/inves.h"
#include "link/MenuCom.h"
#include "link/intercambio.h"
#include "sim/estado.h"

namespace enlace {

class Modos {
 public:
  // `desenganchar` and `enganchar` stop and restart the simulation cycle:
  // no cycle runs while the PLC link is being set up.
  Modos(sim::EstadoMaqueta& e, Intercambio& intercambio, io::TCurPLC& plc, io::TInves& inves,
        TForm3& form3, std::function<void()> desenganchar, std::function<void()> enganchar);

  void BotonManualClick();
  // Opens the PLC link and enters PLC mode. May raise (the not-connected
  // message when the port did not open, a PLC error after it opened); the
  // captions are set and the cycle re-attached in every case.
  void BotonSerieClick();
  void BotoninvesClick();
  // Open the communications dialog for its tests while the link is open.
  void Label22Click();
  void SpeedButton7Click();

  // A PLC transaction of the cycle failed: the link is closed (a failure of
  // that is swallowed) and the rig goes back to manual mode, with the manual
  // button shown pressed. The caller then shows the error once.
  void FallaEnCiclo();
  // The device steps of closing the program: close an open PLC link, then
  // put the board into its idle state when in board mode.
  void CerrarAlSalir();

 private:
  void SalirModoInves();
  void SalirModoSerie();
  void DetenerDemo();
  void PasosSerie();

  sim::EstadoMaqueta& e_;
  Intercambio& intercambio_;
  io::TCurPLC& plc_;
  io::TInves& inves_;
  TForm3& form3_;
  std::function<void()> desenganchar_;
  std::function<void()> enganchar_;
};

}  // namespace enlace
