// The operator panel's controls without a device in sight: what a control
// is, its text in the settings, the rules by which a press turns into the
// bit the PLC reads and a lamp lights from the output word. The desktop's
// panel (link/panel.h) and the web page's build on these.
//
// A control is kept in the settings as one text:
//   "pulsador 010.00 F5 marcha"     normally open: 1 while pressed
//   "pulsador-nc 010.01 F6 paro"    normally closed: 0 while pressed
//   "selector 010.03 F8 automático" two positions: 1 in position 1
//   "seta 010.02 F7 emergencia"     mushroom, latching, normally closed:
//                                   0 while pushed in, until pulled out
//   "piloto 100.10 - en marcha"     a lamp, lit while the bit is on
// the kind, the bit as word.bit, the key ("-" for none) and the name; a
// whole panel is its controls' texts separated by " | ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/practica.h"

namespace enlace {

enum class TipoMando { kPulsador, kPulsadorNC, kSelector, kSeta, kPiloto };

struct Mando {
  TipoMando tipo = TipoMando::kPulsador;
  int palabra = 10;   // IR word, 0 to 255
  int bit = 0;        // 0 to 15
  std::string tecla;  // a key name as Qt writes it ("F5"), empty for none
  std::string nombre;
  bool operator==(const Mando&) const = default;
};

// The most controls a panel holds.
inline constexpr std::size_t kMaximoMandos = 16;

// The panel a first run starts with: marcha 010.00, paro 010.01 (NC),
// emergencia 010.02 (mushroom), selector 010.03, and six lamps on the free
// bits of the output word, 100.10 to 100.15.
std::vector<Mando> PanelInicial();

bool EsEntrada(TipoMando t);
// The bit a control gives the PLC when it is actuated (pressed, pushed
// in, in position 1) or not.
bool BitDeMando(TipoMando t, bool accionado);
// Whether a click latches it (switch, mushroom) instead of holding it.
bool SeEnclava(TipoMando t);
// Whether a control is actuated after a press (`pulsado`) or a release of
// it, from `antes`: a latching one toggles on each press and ignores the
// release; the others are actuated while held. A lamp never is.
bool AccionadoTras(TipoMando t, bool antes, bool pulsado);
// The channel argument of the Host Link client for IR word `palabra`.
int CanalHostLink(int palabra);
// The IR word of the output channel's text as Host Link numbers it
// ("0100": 100); nullopt when it is no word.
std::optional<int> PalabraCanal(const std::string& canal);
// Whether a lamp on `m` is lit by output word `valor`, read from the
// output channel `canal` (only lamps on that channel light).
bool PilotoEncendido(const Mando& m, std::optional<int> canal, std::optional<std::uint16_t> valor);

// The controls a practice's stimuli call for, one per bit in the order
// they first come: a push button for a bit the practice presses («pulsa»),
// a selector for one it switches («enciende», «apaga») or repeats on
// («repetir = mientras»). `texto` is the practice file, where the action
// words are; a bit it does not switch is a push button. The practice's
// files give their bits no names, so each is named after its bit
// («010.00»). No keys.
std::vector<Mando> MandosDePractica(const sim::Practica& p, std::string_view texto);

// The kinds in the order a configuration form lists them, and the name it
// shows each under ("Pulsador (NA)").
inline constexpr TipoMando kTiposMando[] = {TipoMando::kPulsador, TipoMando::kPulsadorNC,
                                            TipoMando::kSelector, TipoMando::kSeta,
                                            TipoMando::kPiloto};
std::string NombreDeTipo(TipoMando t);
// The caption under a control: "marcha (F5)", its name and its key.
std::string RotuloMando(const Mando& m);
// "pulsador", "pulsador-nc"...; and back.
std::string TextoTipo(TipoMando t);
std::optional<TipoMando> LeerTipo(std::string_view texto);
// The settings' text of a control, and back (nullopt: not a control).
std::string TextoMando(const Mando& m);
std::optional<Mando> LeerMando(std::string_view texto);
// The settings' text of a whole panel, and back (nullopt: a part is no
// control, or there are more than kMaximoMandos).
std::string TextoPanel(const std::vector<Mando>& mandos);
std::optional<std::vector<Mando>> LeerPanel(std::string_view texto);
// A row of a panel's configuration form: the kind, the bit as typed, the
// key (empty for none) and the name; the control, or why it is none (a
// Spanish reason, without the row). A name loses any "|", which separates
// controls in the settings. `tecla` is taken as it comes: which key names
// exist is the front end's to check.
std::variant<Mando, std::string> LeerFilaMando(TipoMando tipo, std::string_view bit,
                                               std::string_view tecla, std::string_view nombre);
// "010.00".
std::string TextoBitMando(const Mando& m);
// The name a control is shown under elsewhere (the signal diagram): its
// own, or its bit when it has none.
std::string NombreMando(const Mando& m);

// An input bit of the panel with the value it gives the PLC.
struct BitMando {
  int palabra, bit;
  bool valor;
};

// The controls of a panel and which are actuated, as both front ends keep
// them: the student's own, and while a practice is open, those it asks for
// (MandosDePractica). The desktop's panel (link/panel.h) sends what this
// says over its PLC link; the web page writes it in its PLC's memory.
class EstadoMandos {
 public:
  EstadoMandos() : EstadoMandos(PanelInicial()) {}
  explicit EstadoMandos(std::vector<Mando> mandos);

  // The panel's controls: the student's, then those of the open practice.
  const std::vector<Mando>& Mandos() const { return mandos_; }
  // The student's own, as the settings keep them.
  const std::vector<Mando>& Propios() const { return propios_; }
  // A new set of the student's controls: none actuated (the mushrooms
  // pulled out), the practice's controls again after them.
  void Poner(std::vector<Mando> mandos);
  // The controls of the practice open now (none: no practice). Each comes
  // after the student's, while the panel has room (kMaximoMandos), unless
  // the student's panel already has an input on its bit: that one then
  // works as the practice's kind (a push button for «pulsa», a selector
  // for «enciende») while the practice is open, keeping its name, key and
  // state. A practice's control that stays keeps its state; one that goes
  // is released: the bits of those, at rest, are returned, for the PLC to
  // get before the bit is left alone. A practice's control gives the PLC
  // nothing until it is first actuated (BitsEntrada): until then a run of
  // the practice's own presses in the PLC's memory is not overridden.
  std::vector<BitMando> PonerPractica(std::vector<Mando> mandos);
  const std::vector<Mando>& Practica() const { return practica_; }
  // Grows whenever Mandos() changes, so that a front end knows to rebuild.
  std::uint64_t Revision() const { return revision_; }

  bool Accionado(std::size_t i) const { return i < accionados_.size() && accionados_[i]; }
  // Presses (true) or releases control `i` (AccionadoTras); whether its
  // state changed.
  bool Accionar(std::size_t i, bool pulsado);
  // The control whose key is `tecla` (as a browser or Qt names it: "F5";
  // a letter in either case), if any.
  std::optional<std::size_t> DeTecla(std::string_view tecla) const;
  // The bit input `i` gives the PLC now.
  BitMando BitDe(std::size_t i) const;
  // Each input the PLC gets, with the bit it gives now: the student's, and
  // a practice's once actuated.
  std::vector<BitMando> BitsEntrada() const;

 private:
  // Mandos() again from the student's and the practice's; the states of
  // the controls that stay are kept when `conservar`, and the bits of
  // those released are returned.
  std::vector<BitMando> Recomponer(bool conservar);

  std::vector<Mando> propios_;
  std::vector<Mando> practica_;
  std::vector<Mando> mandos_;
  std::vector<bool> accionados_;
  std::vector<bool> tocados_;  // given to the PLC: the student's, and those actuated
  std::uint64_t revision_ = 0;
};

}  // namespace enlace
