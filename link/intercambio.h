// The exchange of every simulation cycle between the rig and whatever
// drives it: the outputs taken from the driving source (ActualizarSalidas),
// the detectors sent out (PublicarDetectores), and the captions of each
// connection mode (RotulosModo).
//
// Manual mode is complete here. The device modes plug in at the places
// marked "Device modes" below; each step runs for every mode flag that is
// set, in the order given there, because a failed PLC connection may leave
// ModoSerie set beside another flag.
#pragma once

#include <functional>

#include "link/controles.h"
#include "sim/estado.h"

namespace enlace {

// Steps 7 and 8 of ActualizarSalidas: turns the image in SalidasLeidas into
// Salidas the way the valves react. A bistable valve takes the coil that is
// energised, both outputs when both are, and keeps its position when none
// is; the hand valve and the feeder follow their signal.
void AplicarSalidasLeidas(sim::EstadoMaqueta& e);

class Intercambio {
 public:
  Intercambio(sim::EstadoMaqueta& e, const ControlesModo& controles);

  // Takes the outputs from the driving source; true when the image changed
  // and Salidas and the output panel were brought up to date.
  bool ActualizarSalidas();
  // The publisher of the detector step: lamps, beep and device writes.
  void PublicarDetectores(bool cambiado);

  void LamparasSalidas();
  void LamparasEntradas();
  // The captions of the two lamp panels for the mode flags that are set.
  void RotulosModo();

  // The part of the switch to manual mode that needs no device: sets the
  // flag, enables "Demo", the captions, clears the remembered image so the
  // next cycle refreshes the panel, and the status texts.
  void EntrarModoManual();

  // The simple beep; tests replace it to hear it.
  void PonerPitido(std::function<void()> pitido) { pitido_ = std::move(pitido); }

  const ControlesModo& Controles() const { return c_; }

 private:
  bool Panel3Visible() const;
  void RotulosManual();

  sim::EstadoMaqueta& e_;
  ControlesModo c_;
  std::function<void()> pitido_;
};

}  // namespace enlace
