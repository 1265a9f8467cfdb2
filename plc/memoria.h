// The data areas of a CQM1 as Host Link and the user's program see them:
// IR/SR words 000 to 255, HR 00 to 99, LR 00 to 63, AR 00 to 27, the
// timers and counters (TC) 000 to 511 (their completion flags and their
// present values), and the data memory DM 0000 to 1023, the read/write part
// every CQM1 has. Every bit but DM's may be forced: a forced bit keeps its state
// whatever writes it, until the forcing is cancelled. Plain data, no
// locking: the owner serialises access.
#pragma once

#include <array>
#include <cstdint>

namespace plc {

enum class Area { kIR, kHR, kLR, kAR, kTC, kDM };

class Memoria {
 public:
  // Words in `area`: 256, 100, 64, 28, 1024 for DM; for TC, the 512
  // completion flags, each held in bit 0 of a word of its own.
  static int Palabras(Area area);

  // Every access checks its address and raises std::out_of_range.
  std::uint16_t Palabra(Area area, int palabra) const;
  // Forced bits keep their state.
  void PonerPalabra(Area area, int palabra, std::uint16_t valor);
  bool LeerBit(Area area, int palabra, int bit) const;
  void PonerBit(Area area, int palabra, int bit, bool valor);

  std::uint16_t Forzados(Area area, int palabra) const;
  // Forces the bit to `valor` until CancelarForzados.
  void Forzar(Area area, int palabra, int bit, bool valor);
  // The bits keep the state they were forced to.
  void CancelarForzados() { forzados_.fill(0); }

  // Clears the words of `area` from `desde` to `hasta`, forced bits apart.
  void Borrar(Area area, int desde, int hasta);

  // The present value of timer or counter `numero` (000 to 511), in BCD as
  // the PLC keeps it: what RC reads and what a program reads as the word
  // TIM 000. Automata keeps it up to date.
  std::uint16_t ValorActual(int numero) const { return actuales_[IndiceTC(numero)]; }
  void PonerValorActual(int numero, std::uint16_t bcd) { actuales_[IndiceTC(numero)] = bcd; }

 private:
  static std::size_t Indice(Area area, int palabra);
  static std::uint16_t Mascara(Area area, int bit);
  static std::size_t IndiceTC(int numero);

  static constexpr std::size_t kTotal = 256 + 100 + 64 + 28 + 512 + 1024;
  std::array<std::uint16_t, kTotal> valores_{};
  std::array<std::uint16_t, kTotal> forzados_{};
  std::array<std::uint16_t, 512> actuales_{};
};

}  // namespace plc
