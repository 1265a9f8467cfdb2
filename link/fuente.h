// A source drives the rig: it gives the ten outputs and receives the
// detectors. The cycle knows sources only through this interface, so a new
// way of driving the rig (another protocol, a recorded file) is a new
// source plugged into one of the cycle's slots.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "link/senales.h"
#include "sim/estado.h"

namespace enlace {

class Fuente {
 public:
  virtual ~Fuente() = default;

  // The ten signals as the source has them now; nothing while it has none
  // yet (a device whose first read has not come back).
  virtual std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta& e) = 0;
  // The detectors after a change. A device receives every state in order.
  virtual void EscribirDetectores(const Detectores& d) = 0;
  // A device error since the last call, handed out once.
  virtual std::optional<std::string> Error() { return std::nullopt; }

  // The colours of the ten output captions after the outputs changed.
  virtual std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const = 0;
  // The captions of both panels in this source's mode.
  virtual Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const = 0;
};

// The window itself: the outputs are the state's own, the detectors go
// nowhere, and the captions show the outputs in yellow.
class FuenteManual : public Fuente {
 public:
  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta& e) override;
  void EscribirDetectores(const Detectores&) override {}
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override;
  Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const override;
};

// The captions of a PLC's mode: the channels as the Host Link client
// addresses them.
Rotulos RotulosPLC(const sim::EstadoMaqueta& e);

// Output caption colours: `encendida` where the signal is on, the 3-D light
// colour elsewhere.
std::array<sim::Color, 10> Colorear(const Senales& senales, sim::Color encendida);

}  // namespace enlace
