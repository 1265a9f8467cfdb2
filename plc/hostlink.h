// The Host Link (C-mode) codec that both ends of the line share: the FCS,
// the frames of a command and of a reply, a frame taken apart, a reply
// checked against the command it answers, a long RR reply divided into
// frames and joined back, and the tables of end codes (with their meaning
// in Spanish and what to do), model codes and mode codes.
//
//   plc::TramaOrden("RR", "01000001")                        "@00RR0100000140*"
//   plc::ComprobarRespuesta("RR", "@00RR00001544*").datos    "0015"
//   plc::ExplicarCodigoFin("01")    "el autómata está en RUN; ponlo en MONITOR para escribir"
//
// Frames are written here without their CR, as they are cut off the line;
// whoever puts one on the line adds it. Every frame is of unit 00.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plc {

// The longest frame, "*" and CR included.
inline constexpr std::size_t kLongitudMaximaTrama = 131;

enum class ModoPLC { kProgram, kMonitor, kRun };

// The two characters SC carries for a mode: "00", "02", "03".
std::string_view CodigoModo(ModoPLC modo);
// The mode of the text of an SC; nothing for any other text.
std::optional<ModoPLC> ModoDeCodigo(std::string_view codigo);

// Exclusive-or of every character, as two upper-case hexadecimal digits.
std::string Fcs(std::string_view texto);
// `valor` in upper-case hexadecimal, at least `digitos` digits, never cut.
std::string Hex(unsigned valor, int digitos);
// A channel or a word as commands carry it: Hex of at least four digits
// (a negative value is taken as unsigned).
std::string Hex4(int valor);

// `texto` closed as a frame: its FCS and "*".
std::string CerrarTrama(std::string_view texto);
// "@00" + cabecera + datos, closed. `cabecera` may be longer than the two
// letters ("KSCIO ").
std::string TramaOrden(std::string_view cabecera, std::string_view datos);
// "@00" + cabecera + codigo + datos, closed: a reply. TS carries no end
// code (its echo in `datos`), nor does IC.
std::string TramaRespuesta(std::string_view cabecera, std::string_view codigo,
                           std::string_view datos = {});

// A frame taken apart: "@" unit header body FCS "*", then carriage
// returns. The views point into the bytes taken apart.
struct PartesTrama {
  std::string_view texto;  // without the carriage returns at the end
  bool con_retorno = false;
  std::string_view unidad, cabecera, cuerpo, fcs;
  std::string fcs_calculado;  // over everything in front of `fcs`
  std::string fallo;          // the frame's form is wrong, in Spanish: why
  bool corta = false;         // "@**" frames: no unit, no FCS; `cuerpo` what follows
};
// Fills unit, header, body and FCS only when `fallo` is empty and the frame
// is not `corta`. The faults: "trama vacía", "no empieza por @",
// "incompleta: falta el * final", "demasiado corta".
PartesTrama SepararTrama(std::string_view bytes);

// True when `linea` starts as the reply to the command with header
// `cabecera` does: "@00" and the header's first two letters ("KSCIO " is
// answered "@00KS...").
bool RespondeA(std::string_view cabecera, std::string_view linea);
// Whether the reply to this command carries an end code: RR RH RC RG WR WH
// KS KR KC SC MS MM do (only the first two letters of `cabecera` count); TS
// does not.
bool LlevaCodigoFin(std::string_view cabecera);

enum class FalloRespuesta { kNinguno, kNoContesta, kTrama, kComunicacion, kRechazo };

struct RespuestaComprobada {
  FalloRespuesta fallo = FalloRespuesta::kNinguno;
  std::string datos;    // when it passed: the reply less "@00", header, end code, FCS, "*"
  std::string codigo;   // kRechazo: the end code
  std::string mensaje;  // when it failed: what the user reads
  bool Valida() const { return fallo == FalloRespuesta::kNinguno; }
};

// The checks of one reply line (without its CR) to the command with header
// `cabecera` ("RR", "KSCIO ", ...), in this order:
//   fewer than 10 characters             kNoContesta    "El PLC no contesta"
//   not "@00" + the command's two header letters, or not "...*":
//                                         kTrama         "Error de Trama"
//   FCS wrong                             kComunicacion  "Error en la comunicación"
//   those with an end code (LlevaCodigoFin), end code not "00":
//                                         kRechazo
//     "El PLC rechaza la orden WR (código 01: " + ExplicarCodigoFin("01") + ")"
// TS has no end code: its echo is the data from the 8th character on, as
// if its first two characters were one.
RespuestaComprobada ComprobarRespuesta(std::string_view cabecera, std::string_view respuesta);

// Divided replies. A CQM1 answers an RR of more than 30 words in several
// frames: the first with the header, end code and 30 words, each later one
// with up to 31 words and nothing else; every frame but the last ends with
// its FCS alone (over that frame only), the last with its FCS and "*". The
// host asks for each following frame with a lone CR. RH and RC (four
// characters a word too) are divided so; RG, one character a timer or
// counter, carries up to 120 in one frame, else 121 in the first frame of a
// divided reply (which then ends in its FCS and CR: 131 characters) and up
// to 124 in each later one.
inline constexpr int kPalabrasPrimeraTrama = 30;
inline constexpr int kPalabrasTramaSiguiente = 31;

// The frames of an RR reply with end code 00 and `datos` (four
// hexadecimal digits a word): one frame up to 30 words, else divided.
std::vector<std::string> TramasLectura(std::string_view datos);
// The same for the reply to `cabecera` ("RH", "RC", "RG"...), whose first
// frame, when divided, carries `primera` characters of `datos`.
std::vector<std::string> TramasLectura(std::string_view cabecera, std::string_view datos,
                                       std::size_t primera);

// The host's side of a reply that may come divided: each frame as it came
// (without its CR) goes to Anadir, which says whether another is due (the
// host then sends a lone CR), whether the reply is whole, or whether a
// divided frame came spoilt (FCS wrong, too long). A reply in one frame is
// whole as it is, unchecked: ComprobarRespuesta checks it. The next Anadir
// after a whole or spoilt reply starts another.
class LectorRespuesta {
 public:
  enum class Paso { kOtraTrama, kCompleta, kErronea };

  Paso Anadir(std::string_view trama);
  // The whole reply as one frame would carry it: the first frame's text and
  // every later frame's data, closed with its FCS and "*".
  const std::string& Respuesta() const { return respuesta_; }

 private:
  std::string respuesta_;
  bool dividida_ = false;  // a divided reply has begun and is not over
};

// An end code: what it means and what to do about it ("" when nothing is
// to be done).
struct CodigoFin {
  std::string_view codigo;
  std::string_view significado;
  std::string_view remedio;
};

// The end codes of a CQM1, CPM1 or C20H, and IC, the reply to a header the
// PLC does not know.
std::span<const CodigoFin> CodigosFin();
// The entry of `codigo`; nullptr outside the table.
const CodigoFin* BuscarCodigoFin(std::string_view codigo);
// The meaning and, after "; ", the remedy: "el autómata está en RUN;
// ponlo en MONITOR para escribir"; "código de fin desconocido" outside
// the table.
std::string ExplicarCodigoFin(std::string_view codigo);

// The model a MM reply names ("CQM1/CPM1", "C20H", "C250"...), or "" for a
// code outside the table.
std::string_view NombreModelo(std::string_view codigo);
// The models the rig's programs run on: 11 (CQM1/CPM1) and 12 (C20H).
bool ModeloAdmitido(std::string_view codigo);
inline constexpr char kModeloNoAdmitido[] = "No es CQM1 ni CPM1 ni C20H";

}  // namespace plc
