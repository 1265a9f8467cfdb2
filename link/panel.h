// The operator panel: push buttons, switches, an emergency stop and pilot
// lamps, each wired to a bit of the PLC, as on the trainers a workshop
// buys. The controls write the PLC's input bits the way the detectors do,
// as forced bits over the same Host Link client and line (so the frame
// monitor shows them and a real PLC gets them too); the lamps light from
// the output word the exchange reads. When a Modbus PLC drives the rig,
// the panel is part of the Modbus map instead (io/modbus_servidor.h): the
// k-th input control of the panel is discrete input 16 + k (bit k of
// input register 1) and the k-th lamp is coil 16 + k (bit k of holding
// register 1), counting inputs and lamps apart, in the panel's order; the
// PLC bits written beside the controls mean nothing there.
//
// A control's kinds, its text and its rules are link/mandos.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/mandos.h"
#include "link/modbus.h"
#include "link/plc.h"
#include "sim/estado.h"
#include "sim/practica.h"

namespace enlace {

// The same as ForzarBit (link/intercambio_plc.h), unless the student holds that bit forced by hand
// (link/forzados.h).
void ForzarBitPLC(io::TCurPLC& plc, const EnlacePLC& enlace, int palabra, int bit, bool valor);

// The Modbus address of control `i` of `mandos`: the discrete input of an
// input, the coil of a lamp (16 and on, by its place among those of its
// sort); nullopt past the map's sixteen of either.
std::optional<int> DireccionModbus(const std::vector<Mando>& mandos, std::size_t i);

// The panel's state during a run: which controls are actuated, and what
// the PLC link must be sent for it. The window's thread only.
class PanelOperador {
 public:
  PanelOperador(EnlacePLC& plc, const EnlaceModbus& modbus, const sim::EstadoMaqueta& e);

  // The panel's controls: the student's, then those of the open practice
  // (EstadoMandos, whose rules they follow).
  const std::vector<Mando>& Mandos() const { return estado_.Mandos(); }
  // The student's own, as the settings keep them.
  const std::vector<Mando>& MandosPropios() const { return estado_.Propios(); }
  // A new set of the student's controls: none actuated (the mushrooms
  // pulled out), and their bits sent when the PLC drives the rig.
  void PonerMandos(const std::vector<Mando>& mandos);
  // The controls of the practice open now (MandosDePractica; none: no
  // practice), as EstadoMandos::PonerPractica puts them: one that goes is
  // released first, and a practice's control sends nothing to the PLC
  // until it is first actuated.
  void PonerMandosPractica(const std::vector<Mando>& mandos);
  // Grows whenever Mandos() changes, so that a window knows to rebuild.
  std::uint64_t Revision() const { return estado_.Revision(); }

  bool Accionado(std::size_t i) const { return estado_.Accionado(i); }
  // Presses (true) or releases control `i`; for a latching one each press
  // toggles and a release does nothing. Its bit goes to the PLC when it
  // changed.
  void Accionar(std::size_t i, bool pulsado);
  // The panel is in use from the first time it is shown in a run: only
  // then do its bits go to the PLC (a PLC whose program gives word 010
  // other uses never gets them otherwise), all at once then and at every
  // opening of the link, so that a normally closed button reads 1 from the
  // first scan. A Modbus PLC reads the panel at addresses of its own, which
  // nothing else uses: there the inputs are in the map from the start.
  void Usar();
  bool EnUso() const { return en_uso_; }
  void EnviarTodo();
  // Each input bit of the panel with the value it gives the PLC now; none
  // while the panel is not in use.
  using BitPanel = BitMando;
  std::vector<BitPanel> BitsEntrada() const;
  // Whether lamp `i` is lit: its bit in the last output word read (only
  // lamps on the output channel light), or with Modbus its coil; off when
  // no PLC drives the rig.
  bool Encendido(std::size_t i) const;
  // What the signal record notes of the panel: bit k = control k (up to
  // the record's sixteen), the bit an input gives the PLC (whether or not
  // the panel is in use) or 1 while a lamp is lit.
  std::uint16_t BitsRegistro() const;

 private:
  // `bits` over Host Link; with Modbus, the whole panel into the map.
  void Enviar(std::vector<BitPanel> bits);
  // The Modbus server when a Modbus PLC drives the rig, else null.
  io::ServidorModbus* Modbus() const;

  EnlacePLC& plc_;
  const EnlaceModbus& modbus_;
  const sim::EstadoMaqueta& e_;
  EstadoMandos estado_;
  bool en_uso_ = false;
};

}  // namespace enlace
