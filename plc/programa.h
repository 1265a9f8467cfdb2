// A CQM1 program in Omron mnemonics, as typed on the programming console or
// listed by the programming software, read into instructions that Automata
// (automata.h) runs. One instruction a line:
//
//   LD 000.00        ; text after ";" is a comment
//   AND NOT TIM 000
//   OUT 100.01
//   TIM 000 #0020    ; 2 s
//   KEEP(11) HR 10.00
//   END(01)
//
// The basic set of the CQM1: LD, AND, OR (each also NOT), AND LD, OR LD,
// OUT, OUT NOT, SET, RSET, KEEP(11), DIFU(13), DIFD(14), IL(02), ILC(03),
// JMP(04), JME(05), TIM, TIMH(15), CNT, CNTR(12), SFT(10), MOV(21), CMP(20),
// ADD(30), SUB(31), INC(38), DEC(39), STC(40), CLC(41), END(01), NOP(00);
// the function code may be left out. MOV, ADD, SUB, INC, DEC, STC and CLC
// also come differentiated, "@MOV(21)": executed only in the scan where
// their condition turns ON. Names are read in any case, and a
// leading step number ("00012 LD 000.00") is skipped; lines may end in LF,
// CRLF or CR, and a UTF-8 byte-order mark at the start is ignored. A word
// operand may be TIM 000 or CNT 000: the timer's or counter's present value,
// or DM 0000 to DM 1023 (a word only: DM has no bits).
// The program is checked as the console checks it (conditions for every
// output, blocks joined, JMP/JME and IL/ILC paired, each timer/counter
// number used once, END at the end), and a program with any error is refused
// as a whole. Each bad line is reported once, and the lines after it are
// judged as if it had been the instruction it names (or, when it names none,
// as if it were not there), so that one mistake does not bring others.
// Traps that are not errors come as warnings, apart: lines after END(01), a
// bit written by two OUTs, a set value taken from a word for want of "#".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plc/memoria.h"

namespace plc {

enum class Codigo {
  kLd,
  kLdNot,
  kAnd,
  kAndNot,
  kOr,
  kOrNot,
  kAndLd,
  kOrLd,
  kOut,
  kOutNot,
  kSet,
  kRset,
  kKeep,
  kDifu,
  kDifd,
  kIl,
  kIlc,
  kJmp,
  kJme,
  kTim,
  kTimh,
  kCnt,
  kCntr,
  kSft,
  kMov,
  kCmp,
  kAdd,
  kSub,
  kInc,
  kDec,
  kStc,
  kClc,
  kEnd,
  kNop,
};

// A bit of an area (for TC: the completion flag `palabra`, bit 0), or one of
// the temporary bits TR 0 to TR 7.
struct OperandoBit {
  bool tr = false;
  Area area = Area::kIR;
  int palabra = 0;  // the TR number when `tr`
  int bit = 0;
};

// A word of an area, or a constant. Area::kTC is the present value of
// timer or counter `palabra`, in BCD.
struct OperandoPalabra {
  bool constante = false;
  Area area = Area::kIR;
  int palabra = 0;
  std::uint16_t valor = 0;  // the constant
};

struct Instruccion {
  Codigo codigo = Codigo::kNop;
  OperandoBit bit;  // the bit of LD ... DIFD
  // MOV source, CMP first operand, TIM/TIMH/CNT/CNTR set value, ADD augend,
  // SUB minuend, the word INC/DEC change, SFT starting word.
  OperandoPalabra primero;
  // MOV destination, CMP second operand, ADD addend, SUB subtrahend, SFT
  // end word.
  OperandoPalabra segundo;
  OperandoPalabra tercero;    // ADD/SUB result word
  int numero = 0;             // TIM/TIMH/CNT/CNTR number, JMP/JME number
  int destino = -1;           // JMP: the index of its JME
  bool diferenciada = false;  // written with "@"
  bool empieza_red = false;   // an LD that starts a new rung
  int linea = 0;              // in the source text
};

struct Programa {
  std::vector<Instruccion> instrucciones;  // up to END(01), which is the last
};

// The warnings shown; past them, one more says there are more.
inline constexpr std::size_t kAvisosMaximos = 50;

// Something that is not an error but seldom what the student meant. Every
// warning names a line (1 or more); at most kAvisosMaximos of them, then the
// notice «hay más avisos; se muestran los primeros 50» at the line of the
// first one left out.
struct Aviso {
  int linea = 0;      // in the source text
  std::string texto;  // in Spanish, without the line
  bool operator==(const Aviso&) const = default;
};

struct ProgramaLeido {
  std::optional<Programa> programa;  // nothing when there is any error
  std::vector<std::string> errores;  // in Spanish: "línea 7: ..."
  std::vector<Aviso> avisos;         // also when there are errors
};

// The longest text read as a program: a program for the rig takes a few
// KB; anything past this is not one (a wrong file, a device).
inline constexpr std::size_t kTamanoMaximoPrograma = std::size_t{1} << 20;

// A longer text is one error, unread.
ProgramaLeido LeerPrograma(std::string_view texto);

// "línea 7: " and the warning's text.
std::string TextoAviso(const Aviso& aviso);

// "LD", "KEEP(11)", ...: the instruction's name as the console shows it.
std::string NombreInstruccion(Codigo codigo);
// The same with "@" in front when `ins` is differentiated.
std::string NombreInstruccion(const Instruccion& ins);

// What an instruction does with its bit operand: reads it as a condition
// (LD, AND, OR and their NOTs), or writes it (OUT, SET, KEEP, DIFU...).
bool LeeBit(Codigo c);
bool EscribeBit(Codigo c);
bool EsTemporizadorOContador(Codigo c);  // TIM, TIMH, CNT, CNTR
bool EsTemporizador(Codigo c);           // TIM, TIMH
// Each word `ins` uses as a word operand (a source, a destination, a set
// value in a word, SFT's words), not its bit nor its timer's number, given
// to `anotar`; constants are left out. The runner and the ladder's table
// of words take the program's words from here.
void PalabrasDeOperandos(const Instruccion& ins,
                         const std::function<void(Area area, int palabra)>& anotar);

}  // namespace plc
