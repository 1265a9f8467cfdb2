// Forcing by hand, from the program window's ladder and word table, as
// the PLC maker's programming tool does it: force an input or work bit to
// 1 or to 0, take the forcing off, or write a word's value, on the
// simulated CQM1. While the rig works with that PLC everything goes over
// the same Host Link line (KS, KR, KC, WR), so the frame monitor shows it;
// otherwise it is done in the PLC's memory directly, with the PLC's own
// rules (nothing of it in RUN).
//
// A bit forced by hand stays as the student forced it: the rig's detector
// writes and the operator panel leave it alone until the forcing is taken
// off. Host Link has no command that takes one bit's forcing off: KC takes
// every forcing off, and the bits that must stay forced (the other bits
// forced by hand, the detectors, the panel) are forced again at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "link/cqm1.h"
#include "link/forzado.h"
#include "link/panel.h"
#include "link/plc.h"
#include "sim/estado.h"

namespace enlace {

class ForzadosManuales {
 public:
  // The outcome: nullopt, or the Spanish message of why it was refused.
  using Fin = std::function<void(std::optional<std::string>)>;

  ForzadosManuales(EnlacePLC& plc, const LineaElegida& linea, CQM1Simulado& cqm1,
                   const sim::EstadoMaqueta& e, const PanelOperador& panel);

  // IR words 000 to 255, bits 00 to 15.
  void Forzar(int palabra, int bit, bool valor, Fin fin);
  void Quitar(int palabra, int bit, Fin fin);
  // A word's value, in MONITOR (WR).
  void CambiarPalabra(int palabra, std::uint16_t valor, Fin fin);

  // The bits forced by hand, and to what.
  std::optional<bool> Forzado(int palabra, int bit) const;
  // The bits of `palabra` forced by hand, as a mask: the rig's writes
  // leave them alone.
  std::uint16_t Mascara(int palabra) const;

  // Whether the rig works with the simulated CQM1 now: the commands then
  // go over its line.
  bool PorLaLinea() const;
  // Forgets the bits the PLC no longer holds forced (a KC when the link
  // closed, a program loaded, a switch between PROGRAM and MONITOR): the
  // PLC's memory is the truth. Cheap while nothing is forced by hand.
  void Depurar();
  // The cycle's look at the PLC: Depurar, unless a forcing of ours is on
  // the line, whose KC and forcing again pass through states that are no
  // truth.
  void Revisar();

 private:
  // In the PLC's memory, under its lock: `f` with it and its mode.
  std::optional<std::string> EnMemoria(
      const std::function<std::optional<std::string>(plc::Memoria&, plc::ModoPLC)>& f);
  void PonerMascaras();
  // The forcing taken off and put back, after the map changed.
  void Rehacer(Fin fin);

  EnlacePLC& plc_;
  const LineaElegida& linea_;
  CQM1Simulado& cqm1_;
  const sim::EstadoMaqueta& e_;
  const PanelOperador& panel_;
  TablaForzados forzados_;
  int en_linea_ = 0;  // forcing jobs on the line not yet completed
};

}  // namespace enlace
