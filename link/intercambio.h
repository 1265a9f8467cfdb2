// The exchange of every simulation cycle between the rig and whatever
// drives it: the outputs taken from the driving source (ActualizarSalidas),
// the detectors sent out (PublicarDetectores), and the captions of each
// connection mode (RotulosModo).
//
// Each step runs for every mode flag that is set, in a fixed order, because
// a failed PLC connection may leave ModoSerie set beside another flag.
// Errors of a PLC transaction are not caught here: they reach the cycle.
#pragma once

#include <functional>

#include "io/Curplc.h"
#include "io/inves.h"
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
  Intercambio(sim::EstadoMaqueta& e, const ControlesModo& controles, io::TCurPLC& plc,
              io::TInves& inves);

  // Takes the outputs from the driving source; true when the image changed
  // and Salidas and the output panel were brought up to date.
  bool ActualizarSalidas();
  // The publisher of the detector step: lamps, beep and device writes.
  void PublicarDetectores(bool cambiado);

  void LamparasSalidas();
  void LamparasEntradas();
  // The ten outputs from bits 00 to 09 of the PLC's output channel.
  std::array<bool, 10> LeerSalidasPLC();
  // The detectors to the PLC's input channel, only in monitor mode: bit by
  // bit as forced bits for channel 0, one word write for any other.
  void EscribirDetectoresPLC();
  // The detectors to board outputs 1 to 8, all eight every time.
  void EscribirDetectoresInves();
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
  void RotulosPLC();
  void RotulosInves();
  void ColorearSalidas(sim::Color encendida, const std::array<bool, 10>& senales);

  sim::EstadoMaqueta& e_;
  ControlesModo c_;
  io::TCurPLC& plc_;
  io::TInves& inves_;
  std::function<void()> pitido_;
};

}  // namespace enlace
