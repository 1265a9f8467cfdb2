// The simulated CQM1 read and written in its memory, as the rig's source:
// S0..S9 from the bits of the output channel's word, D0..D7 to the bits of
// IR 000 as forced bits, the way the Host Link client writes them
// (link/intercambio_plc.h: in PROGRAM and MONITOR, none in RUN, which
// refuses forced bits), and the operator panel's inputs the same way. Bits the student forced by
// hand are left alone.
//
// The web page drives the rig with it. The desktop does not: there the
// simulated CQM1 sits behind a serial line of its own (link/cqm1.h) and is
// reached with the same Host Link client as a real PLC, so that its frame
// monitor, its timings and its messages are those of the cable; only its
// captions and colours (RotulosPLC, Colorear) are shared.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "link/forzado.h"
#include "link/fuente.h"
#include "link/mandos.h"
#include "plc/cqm1.h"

namespace enlace {

// The output channel's word: its text as the Host Link client reads it,
// IR 100 when it is no IR word.
int PalabraSalidasCQM1(const sim::EstadoMaqueta& e);

class FuenteCQM1Memoria : public Fuente {
 public:
  FuenteCQM1Memoria(plc::CQM1& cqm1, const TablaForzados& forzados)
      : cqm1_(cqm1), forzados_(forzados) {}
  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta& e) override;
  void EscribirDetectores(const Detectores& d) override;
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override;
  Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const override;

  // The panel's input bits, forced as the detectors are.
  void EscribirMandos(const std::vector<BitMando>& bits);

 private:
  plc::CQM1& cqm1_;
  const TablaForzados& forzados_;
};

}  // namespace enlace
