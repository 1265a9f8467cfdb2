// Host Link frames read back into Spanish, for the frame monitor: what a
// command asks, what a reply says, whether its FCS is right, and what an
// end code means with what to do about it.
//
//   "@00RR0100000140*\r\r"  ->  "Leer canal 0100 (S0 a S9)"
//   "@00RR00000343*\r"      ->  "Leer canal 0100: 0003 → S0 y S1 activas"
//   "@00KSCIO 0000023F*"    ->  "Forzar a 1 el bit 0000.02 (D2)"
//   "@00KC0149*\r"          ->  "Anular los forzados: rechazada. 01: el autómata
//                                está en RUN; ponlo en MONITOR para escribir"
//
// Pure functions over the bytes, on the codec of plc/hostlink.h (frames
// taken apart, FCS, end codes, models); DecodificadorTramas pairs each
// reply with the command it answers.
#pragma once

#include <string>
#include <string_view>

namespace io {

// The PLC channels that carry the rig's signals, so that meanings can name
// them: bits 00 to 09 of `salidas` are S0 to S9, bits 00 to 07 of
// `entradas` are D0 to D7.
struct CanalesPLC {
  std::string salidas = "0100";  // as typed, four digits (CanalSalidasPLC)
  int entradas = 0;              // the typed digits read as hexadecimal (CanalEntradasPLC)
};

// The bytes with every control character shown by name in angle brackets
// ("<CR>", "<LF>", "<NUL>"...), and bytes above 126 as "<0xNN>".
std::string TextoVisible(std::string_view bytes);

// An end code with what it means and what to do about it, from the table
// of plc/hostlink.h:
//   "01: el autómata está en RUN; ponlo en MONITOR para escribir".
// Knows 00 to 23, A3 to A8 and IC (the reply to an unknown command);
// anything else is "XX: código de fin desconocido", the code shown with
// TextoVisible.
std::string ExplicarCodigoFin(std::string_view codigo);

enum class EstadoFcs { kSinFcs, kCorrecto, kIncorrecto };

struct TramaDecodificada {
  std::string visible;                 // TextoVisible of the bytes
  std::string significado;             // Spanish meaning, with any fault found
  bool error = false;                  // FCS or form wrong, an end code other than 00, IC
  EstadoFcs fcs = EstadoFcs::kSinFcs;  // "@**" frames and broken ones carry none
};

// A command as the program sends it.
TramaDecodificada DecodificarOrden(std::string_view bytes, const CanalesPLC& canales);

// A reply; `orden` holds the bytes of the command it answers ("" when not
// known), which names the channel of a read and checks a test's echo.
TramaDecodificada DecodificarRespuesta(std::string_view bytes, std::string_view orden,
                                       const CanalesPLC& canales);

// Keeps the last command sent, to decode the reply that follows it.
class DecodificadorTramas {
 public:
  void PonerCanales(const CanalesPLC& canales) { canales_ = canales; }
  const CanalesPLC& Canales() const { return canales_; }

  TramaDecodificada Enviada(std::string_view bytes);
  TramaDecodificada Recibida(std::string_view bytes);

 private:
  CanalesPLC canales_;
  std::string orden_;
};

}  // namespace io
