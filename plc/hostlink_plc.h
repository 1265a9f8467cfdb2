// The PLC side of Host Link C-mode, as a CQM1 answers it: the memory (IR/SR
// words 0000 to 0255 and the other areas of memoria.h), forced bits, the
// operating mode and the model code; how command lines are cut out of the
// bytes of the line; faults that a test or a teacher can switch on; and the
// control lines that set and read all of that. The commands: RR, RH, RJ,
// RC, RG, RD (IR/SR words, HR words, AR words, timer/counter present values
// in BCD, completion flags as "1"/"0", DM words), WR, WH, WD, KS, KR, KC,
// SC, MS, MM, TS, XZ and
// "@**"; any other header is answered IC. Frames come from the codec
// of hostlink.h. Pure logic, no I/O: EmuladorPLC (tools/plc/emulador.h)
// puts it on a line.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "plc/hostlink.h"
#include "plc/memoria.h"

namespace plc {

class PLCHostLink {
 public:
  static constexpr int kPalabras = 256;          // words 0000 to 0255 are read
  static constexpr int kUltimaEscribible = 252;  // WR, KS, KR up to 0252
  static constexpr int kPalabrasDM = 6656;       // RD reads DM 0000 to 6655

  // One command line, without its CR. Returns the reply frame without its
  // CR, or nothing when the PLC stays silent: "@**" (link reset), XZ
  // (abort), frames for another unit, and noise that does not start a
  // frame. An RR reply too long for one frame is divided (TramasLectura):
  // this frame ends with its FCS and no "*", and each following line (the
  // host sends a lone CR, an empty line here; any other command counts as
  // one) gets the next frame; "@**" or XZ instead ends the reply.
  std::optional<std::string> Atender(std::string_view linea);

  // The IR word as the PLC sees it; forced bits included.
  std::uint16_t Palabra(int palabra) const { return memoria_.Palabra(Area::kIR, palabra); }
  // Writes an IR word as the PLC's program would: forced bits keep their
  // state.
  void PonerPalabra(int palabra, std::uint16_t valor) {
    memoria_.PonerPalabra(Area::kIR, palabra, valor);
  }
  // Bits of the IR word held by KS or KR until KC.
  std::uint16_t Forzados(int palabra) const { return memoria_.Forzados(Area::kIR, palabra); }
  // Every area, for the user's program.
  Memoria& Datos() { return memoria_; }
  const Memoria& Datos() const { return memoria_; }

  ModoPLC Modo() const { return modo_; }
  void PonerModo(ModoPLC modo) { modo_ = modo; }
  // Answered by MM: 0x11 CQM1/CPM1, 0x12 C20H.
  int Modelo() const { return modelo_; }
  void PonerModelo(int modelo) { modelo_ = modelo & 0xFF; }

 private:
  std::string Ejecutar(std::string_view cabecera, std::string_view texto);
  std::string LeerPalabras(std::string_view cabecera, std::string_view texto);
  std::string EscribirPalabras(std::string_view cabecera, std::string_view texto);
  std::string LeerEstado(std::string_view texto);
  std::string Forzar(std::string_view texto, bool set);
  std::string CancelarForzados(std::string_view texto);
  std::string CambiarModo(std::string_view texto);

  Memoria memoria_;
  std::deque<std::string> siguientes_;  // frames of a divided reply still to send
  ModoPLC modo_ = ModoPLC::kRun;
  int modelo_ = 0x11;
};

// Cuts command lines out of the bytes that come over the line, as the Host
// Link port of a CQM1 does: a frame starts at every "@" (bytes before it
// are dropped), a frame left without its CR for `silencio` is dropped, and
// on a 7-bit line a byte with the eighth bit set (which such a line cannot
// carry) spoils its frame, which is then dropped at its CR.
class Receptor {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  // Longest frame kept while waiting for its CR; a real one is 131 at most.
  static constexpr std::size_t kLineaMaxima = 1024;

  Receptor(bool siete_bits, std::chrono::milliseconds silencio)
      : siete_bits_(siete_bits), silencio_(silencio) {}

  // One byte that finished arriving at `t`. At a CR returns the frame
  // without its CR, or "" for a CR outside any frame (the delimiter with
  // which the host asks for the next frame of a divided reply); otherwise,
  // and for a spoilt frame, nothing. Frames longer than kLineaMaxima keep
  // their first kLineaMaxima characters.
  std::optional<std::string> Byte(char c, Instante t);
  // When the open frame will be dropped, if one is open.
  std::optional<Instante> Caducidad() const;
  // Drops the open frame if its quiet time has passed by `ahora`.
  void Caducar(Instante ahora);
  void Vaciar();

 private:
  bool siete_bits_;
  std::chrono::milliseconds silencio_;
  std::string trama_;
  bool abierta_ = false;
  bool estropeada_ = false;
  Instante ultimo_{};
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
