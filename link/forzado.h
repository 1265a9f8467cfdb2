// Forcing by hand without a line: the bits a student forced, and the PLC's
// own rules for forcing, taking it off and writing a word in a CQM1's
// memory (nothing of it in RUN); which ladder element can be forced and
// how a typed word value reads. The desktop's program window
// (link/forzados.h) uses these where the rig does not work over its line,
// and the web page, whose simulated CQM1 is in memory, always.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "plc/cqm1.h"
#include "plc/escalera.h"
#include "plc/memoria.h"

namespace enlace {

// Why a PLC in `modo` refuses `que` ("forzar bits"), as a CQM1 answers KS,
// KR, KC and WR with end code 01 in RUN; nullopt outside RUN.
std::optional<std::string> RechazoEnRun(plc::ModoPLC modo, const char* que);

// The bit a ladder element reads or writes, when it has one.
std::optional<plc::OperandoBit> BitDeElemento(const plc::Elemento& elemento);
// Whether it is one Host Link forces: an IR or SR bit (not a TR, HR, LR,
// AR, timer or counter). What a menu says of the others:
bool SeFuerza(const plc::OperandoBit& bit);
inline constexpr const char* kSoloBitsIR =
    "Solo se fuerzan bits de entradas, salidas y trabajo (IR)";

// A word's new value as typed: up to four hexadecimal digits, "#" before
// them or not, spaces around; the value, or the Spanish message of why it
// is none.
std::variant<std::uint16_t, std::string> LeerValorPalabra(std::string_view texto);

class TablaForzados {
 public:
  // The bits forced by hand, and to what.
  std::optional<bool> Forzado(int palabra, int bit) const;
  // The bits of IR word `palabra` forced by hand, as a mask: the rig's
  // writes leave them alone.
  std::uint16_t Mascara(int palabra) const;
  const std::map<std::pair<int, int>, bool>& Bits() const { return bits_; }
  bool Vacia() const { return bits_.empty(); }

  void Anotar(int palabra, int bit, bool valor) { bits_[{palabra, bit}] = valor; }
  void Olvidar(int palabra, int bit) { bits_.erase({palabra, bit}); }
  // Forgets the bits `m` no longer holds forced (the forcing cancelled, a
  // program loaded, a switch between PROGRAM and MONITOR): the PLC's memory
  // is the truth.
  void Depurar(const plc::Memoria& m);

  // In the memory of a PLC in `modo`: nullopt when done, else the reason.
  // Forcing takes it forced by hand; taking it off cancels every forcing
  // and forces again those by hand that stay (the PLC has no command for
  // one bit), so whoever else holds bits forced must force them again.
  std::optional<std::string> Forzar(plc::Memoria& m, plc::ModoPLC modo, int palabra, int bit,
                                    bool valor);
  std::optional<std::string> Quitar(plc::Memoria& m, plc::ModoPLC modo, int palabra, int bit);
  static std::optional<std::string> CambiarPalabra(plc::Memoria& m, plc::ModoPLC modo, int palabra,
                                                   std::uint16_t valor);

 private:
  std::map<std::pair<int, int>, bool> bits_;
};

}  // namespace enlace
