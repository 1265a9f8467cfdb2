// A program read by LeerPrograma (programa.h) drawn as a ladder diagram:
// its rungs laid out on a grid, and the power flow through them computed
// from the PLC's memory, so that a window can paint both.
//
//   plc::Escalera escalera = plc::TrazarEscalera(*leido.programa, texto);
//   plc::Flujo flujo;
//   plc::CalcularFlujo(escalera, memoria, flujo);   // at every refresh
//
// A rung is what the console lists from an LD that starts one to its last
// output. Its conditions are contacts in series (AND, AND LD) and in
// parallel (OR, OR LD); its outputs stand in the rightmost column, the
// same for every rung, one under the other in the order they run, each
// joined to the point of the logic where it was taken: LD a / OUT x /
// AND b / OUT y puts x on the first row, and b and y go on below from
// after a; LD TR n goes on from where OUT TR n branched. KEEP(11), CNT
// and CNTR(12) are boxes with one input for each of their conditions.
// ILC(03), JME(05) and END(01) are marks across a rung of their own. A
// rung wider than kContactosPorFila columns is cut into bands.
//
// Time and memory are linear in the program, however deep its blocks
// nest: nothing is copied when blocks are joined, and no walk recurses.
//
// An instruction's drawing, in one place each: its figure
// (Trazador::Salida), its texts (Trazador::Textos), its inputs (Entradas),
// what the flow shows of it (Evaluador::Salida); ui/escalera.cpp draws
// each figure (DiagramaEscalera::PintarElemento).
//
// The grid: a rung's cells are rows × columns; an element sits in a cell
// (a box may span rows), its input on the cell's left edge and its output
// on the right edge, both on its first row. Wires run between cell edges:
// column c's left edge is point c, its right edge c + 1.
//
// The power flow is the logic evaluated on the memory as it is now, as a
// PLC's monitor shows it: a contact closes by its bit, power runs through
// closed contacts from the left rail, an output shows the power its
// condition gives it and, apart, its bit. Rungs in a section whose IL(02)
// is off, or skipped by a JMP(04) that is off, have no power on their
// rail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plc/memoria.h"
#include "plc/programa.h"

namespace plc {

enum class Figura {
  kContactoAbierto,  // LD, AND, OR: closes when its bit is ON
  kContactoCerrado,  // the NOT forms: closes when its bit is OFF
  kBobina,           // OUT
  kBobinaNegada,     // OUT NOT
  kBobinaSet,        // SET
  kBobinaReset,      // RSET
  kCaja,             // KEEP, DIFU, DIFD, TIM, CNT, CNTR, MOV, CMP, IL, JMP
  kMarca,            // ILC, JME, END: across the rung
};

struct Elemento {
  Figura figura = Figura::kContactoAbierto;
  int fila = 0;  // within its rung
  int columna = 0;
  int alto = 1;                 // rows
  std::size_t instruccion = 0;  // in the program
  Instruccion ins;              // a copy: its code, operands and line
  // The bit a contact reads or an output writes, "100.01", "HR 10.05",
  // "TIM 000"; empty for the rest.
  std::string rotulo;
  // A box's or mark's text, one line each: its name, then its operands
  // ("TIM 000", "#0020"; "MOV(21)", "#0005", "HR 10").
  std::vector<std::string> textos;
  // The name the program gives the bit (Simbolo), or empty.
  std::string nombre;
  // The rows, from `fila`, where a box's inputs come in (KEEP: set and
  // reset; CNT: count and reset; CNTR: up, down and reset).
  std::vector<int> entradas;
  // Signals (see Flujo): the power at the element's input or inputs.
  std::vector<int> senales;
};

// A wire from point (fila0, columna0) to (fila1, columna1): horizontal
// (same row) or vertical (same column, on the left edge of that column).
struct Cable {
  int fila0 = 0, columna0 = 0;
  int fila1 = 0, columna1 = 0;
  int senal = 0;  // the power it carries
  // Between outputs stacked in the outputs' column, which it stays in when
  // the rungs' outputs are aligned (a wire of the logic may end there too).
  bool salidas = false;
  bool operator==(const Cable&) const = default;
};

struct Red {
  int filas = 0;
  int columnas = 0;                                    // the last is the outputs' column
  std::size_t primer_elemento = 0, fin_elementos = 0;  // in Escalera::elementos
  std::size_t primer_cable = 0, fin_cables = 0;        // in Escalera::cables
  int primera_linea = 0, ultima_linea = 0;             // of its instructions
  std::vector<int> lineas;                             // every line, in order
  // Where a rung too long for one row goes on in the band under it: a wire
  // leaving row `fila` at the outputs' column comes back on row `llegada`
  // at the left rail. A cut rung has more than one band.
  struct Corte {
    int fila = 0, llegada = 0;
    int senal = 0;
    bool operator==(const Corte&) const = default;
  };
  std::vector<Corte> cortes;
  int bandas = 1;
  // Its comments, without the ";": each of the ";" lines just above it (no
  // blank line between), then one line with those among its lines and at
  // the end of them, joined by " · ".
  std::vector<std::string> comentarios;
};

// The outputs of every rung stand in one column, after this many columns
// of contacts at most; a longer rung is cut into bands.
inline constexpr int kContactosPorFila = 10;

struct Escalera {
  std::vector<Red> redes;
  std::vector<Elemento> elementos;
  std::vector<Cable> cables;
  int senales = 0;

  // The rung whose instructions take `linea` (between its first and its
  // last line); -1 when none.
  int RedDeLinea(int linea) const;

  // What the power flow needs, in the order it is evaluated.
  struct Nodo {
    enum class Tipo { kContacto, kSerie, kParalelo };
    Tipo tipo = Tipo::kContacto;
    int elemento = -1;  // the contact's
    std::vector<int> hijos;
    int entrada = 0, salida = 0;  // signals
  };
  struct Rama {
    int desde = -1;  // the signal it starts from; -1: the rail
    std::vector<int> raices;
  };
  struct Paso {
    std::vector<Rama> ramas;
    // The contacts and parallels of every branch, each after what feeds
    // it: the power flow walks this, with no recursion however deep the
    // blocks nest.
    std::vector<int> orden;
    std::vector<int> salidas;             // elements, in program order
    std::vector<std::pair<int, int>> tr;  // OUT TR n: n and its signal
    int carril = 0;                       // the signal of the rung's rail
  };
  std::vector<Nodo> nodos;
  std::vector<Paso> pasos;  // one for each rung
  // JMP(04) element → the rung of its JME(05).
  std::vector<std::pair<int, int>> saltos;
};

Escalera TrazarEscalera(const Programa& programa);

// A bit's name, given in the program's text on a comment line of its own:
//   ;@ 010.00 marcha
//   ;@ HR 10.05 pieza en la mesa
//   ;@ TIM 000 espera
// The operand is written as in an instruction; the rest of the line is the
// name. The console ignores these lines, as any comment.
struct Simbolo {
  OperandoBit bit;
  std::string nombre;
  int linea = 0;  // in the text
};
inline constexpr std::string_view kMarcaSimbolo = ";@";
// Every name line of `texto`, in order; lines that name no bit are left out.
std::vector<Simbolo> LeerSimbolos(std::string_view texto);
// Whether two operands name the same bit (TIM and CNT of one number alike),
// and a key that says so, for a map of names.
bool MismoBit(const OperandoBit& a, const OperandoBit& b);
std::tuple<bool, Area, int, int> ClaveBit(const OperandoBit& b);

// The layout of `programa` read from `texto`, with the rungs' comments and
// the names of the bits (LeerSimbolos) on their contacts and outputs.
Escalera TrazarEscalera(const Programa& programa, std::string_view texto);

// An element's state in the power flow.
struct EstadoElemento {
  bool energia = false;  // power at its (first) input
  bool cierra = false;   // a contact: it closes
  bool bit = false;      // its bit is ON (a TIM's or CNT's: the completion flag)
  bool forzado = false;  // its bit is forced
  int valor = -1;        // TIM, CNT, CNTR: the present value; MOV: the destination
                         // word; CMP: the first operand; -1: none
  int valor2 = -1;       // CMP: the second operand
};

struct Flujo {
  std::vector<std::uint8_t> senales;  // by signal: 1 with power
  std::vector<EstadoElemento> elementos;
};

// Reuses `flujo`'s storage: no allocation after the first call.
void CalcularFlujo(const Escalera& escalera, const Memoria& memoria, Flujo& flujo);

// The rung as text, for tests and for reading it in a terminal: one line a
// row, each cell 12 characters wide after a junction character ("+" where
// wires meet, "|" where one passes down). A contact is "[000.00]" or
// "[/000.00]", a coil "(100.00)", "(/100.00)", "(S 100.00)" or
// "(R 100.00)", a box "[" and its texts. In a rung cut into bands, a row
// that goes on in the next band ends in "->", and the row it goes on in
// starts with ">" instead of the rail.
std::string TextoRed(const Escalera& escalera, std::size_t red);

// A word the program names, for a table of live values.
struct PalabraUsada {
  Area area = Area::kIR;  // kTC: a timer's or counter's number
  int palabra = 0;
  bool operator==(const PalabraUsada&) const = default;
  bool operator<(const PalabraUsada& o) const {
    return area != o.area ? area < o.area : palabra < o.palabra;
  }
};
// In order: IR (inputs, outputs, work words), HR, LR, AR, then timers and
// counters; the SR words 253 to 255 (flags) apart.
std::vector<PalabraUsada> PalabrasUsadas(const Programa& programa);

// "000.01", "HR 10.05", "TIM 000", "TR 0".
std::string TextoBit(const OperandoBit& bit);
// "HR 10", "100", "#0005", "TIM 000".
std::string TextoPalabra(const OperandoPalabra& palabra);

}  // namespace plc
