// The PLC side of Host Link C-mode, as a CQM1 answers it: the memory (IR/SR
// words 0000 to 0255), forced bits, the operating mode and the model code;
// faults that a test or a teacher can switch on; and the control lines that
// set and read all of that. Pure logic, no I/O: EmuladorPLC (emulador.h)
// puts it on a line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plc {

enum class ModoPLC { kProgram, kMonitor, kRun };

// Exclusive-or of the characters, as two upper-case hexadecimal digits.
std::string Fcs(std::string_view texto);

class PLCHostLink {
 public:
  static constexpr int kPalabras = 256;           // words 0000 to 0255 are read
  static constexpr int kUltimaEscribible = 252;   // WR, KS, KR up to 0252
  static constexpr int kPalabrasPorLectura = 30;  // what fits in one reply frame

  // One command line, without its CR. Returns the reply frame without its
  // CR, or nothing when the PLC stays silent: "@**" (link reset), XZ
  // (abort), frames for another unit, and noise that does not start a
  // frame.
  std::optional<std::string> Atender(std::string_view linea);

  // The word as the PLC sees it; forced bits included.
  std::uint16_t Palabra(int palabra) const { return memoria_.at(palabra); }
  // Writes a word as the PLC's program would: forced bits keep their state.
  void PonerPalabra(int palabra, std::uint16_t valor);
  // Bits of the word held by KS or KR until KC.
  std::uint16_t Forzados(int palabra) const { return forzados_.at(palabra); }

  ModoPLC Modo() const { return modo_; }
  void PonerModo(ModoPLC modo) { modo_ = modo; }
  // Answered by MM: 0x11 CQM1/CPM1, 0x12 C20H.
  int Modelo() const { return modelo_; }
  void PonerModelo(int modelo) { modelo_ = modelo & 0xFF; }

 private:
  std::string Ejecutar(std::string_view cabecera, std::string_view texto);
  std::string LeerPalabras(std::string_view texto);
  std::string EscribirPalabras(std::string_view texto);
  std::string Forzar(std::string_view texto, bool set);
  std::string CancelarForzados(std::string_view texto);
  std::string CambiarModo(std::string_view texto);

  std::array<std::uint16_t, kPalabras> memoria_{};
  std::array<std::uint16_t, kPalabras> forzados_{};
  ModoPLC modo_ = ModoPLC::kRun;
  int modelo_ = 0x11;
};

// Faults of the line side; several may be on at once.
struct Fallas {
  bool silencio = false;        // never replies
  int retardo_ms = 0;           // waits this long before replying
  bool fcs_erroneo = false;     // reply FCS off by one
  bool unidad_erronea = false;  // reply from unit 01 (FCS right)
  bool sin_retorno = false;     // reply without its CR
  int basura = 0;               // > 0: that many junk characters and CR instead
  bool operator==(const Fallas&) const = default;
};

// The bytes that go on the line for `respuesta` (a reply frame without CR)
// under `fallas`: normally the frame and CR; empty when nothing is sent.
// The delay is the caller's business.
std::string BytesRespuesta(const std::optional<std::string>& respuesta, const Fallas& fallas);

// One control line ("set 0100 0002", "get 0000", "falla silencio", "ok",
// ...; see TextoAyudaControl). Returns the answer text, one or more lines
// each ending in "\n".
std::string OrdenControl(std::string_view linea, PLCHostLink& plc, Fallas& fallas);

// The help of the control lines, in Spanish.
const char* TextoAyudaControl();

}  // namespace plc
