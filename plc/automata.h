// The scan of a CQM1 running a Programa (programa.h) over a Memoria
// (memoria.h), on a clock its caller drives: Ciclo(ms) is one scan at
// time ms. EmuladorPLC runs it between the Host Link commands it serves;
// tests run it directly.
//
//   plc::Memoria memoria;
//   plc::Automata automata(memoria);
//   automata.Cargar(*plc::LeerPrograma("LD 000.00\nOUT 100.00\nEND\n").programa);
//   memoria.PonerBit(plc::Area::kIR, 0, 0, true);
//   automata.Ciclo(0);  // 100.00 is now ON
//
// As the CQM1 does it (its programming manuals, and the C200H family's):
// an OUT does not end the rung's logic; KEEP(11) takes its set condition
// first and its reset second, and reset wins; DIFU(13)/DIFD(14) turn their
// bit ON for exactly one scan; with IL(02)'s condition OFF every OUT and OUT
// NOT up to ILC(03) turns OFF, timers are reset, and KEEP, SET, RSET,
// counters, DIFU, DIFD, SFT and the data instructions are left as they are
// (not executed, their last condition kept); a JMP(04) with its condition
// OFF skips to its JME(05), leaving everything between as it was, except
// that a timer there that was timing goes on timing (only the totalizing
// timers, which are not emulated, stop) while counters, not executed, count
// nothing. TIM counts down in 0.1 s units, TIMH(15) in 0.01 s units, from
// the set value (BCD) it read when its condition turned ON, while the
// condition stays ON; CNT counts the rising edges of its count input down
// to zero; CNTR(12) counts up and down between 0 and its set value, around
// the ends. A timer's or counter's present value is kept in BCD in Memoria
// (ValorActual), where MOV(21) and CMP(20) read it as the word TIM 000 and
// MOV(21) may write it. SFT(10) shifts its words one bit up at each rising
// edge of its shift input. ADD(30), SUB(31), INC(38) and DEC(39) count in
// BCD; STC(40) and CLC(41) set and clear CY. An "@" instruction runs only
// in the scan its condition turns ON. The special flags: 253.13 always ON,
// 253.14 always OFF, 253.15 ON in the first scan, 254.00 and 254.01 clock
// pulses of 1 min and 0.02 s, 255.00 to 255.02 clock pulses of 0.1 s, 0.2 s
// and 1 s (each ON for the first half of its period, on the caller's
// clock), 255.03 ER (an operand or a value written that is not BCD), 255.04
// CY (the carry of ADD and SUB), 255.05 to 255.07 GR, EQ and LE of CMP(20)
// (EQ also after MOV(21), ADD, SUB, INC, DEC of a zero). ER and CY start
// each scan OFF. AR 26 and AR 27 hold the longest cycle time since the
// start and the last one, from the start of one scan to the next, in BCD
// and 0.1 ms units (999.9 ms at most).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "plc/memoria.h"
#include "plc/programa.h"

namespace plc {

class Automata {
 public:
  explicit Automata(Memoria& memoria) : m_(memoria) {}

  // Replaces the program; the next scan starts it as after a switch from
  // PROGRAM to RUN. A counter number the old program also counted with
  // keeps its present value and flag, as the PLC's memory keeps them; other
  // timers and counters start afresh.
  void Cargar(Programa programa);
  bool TienePrograma() const { return programa_.has_value(); }
  std::size_t Instrucciones() const { return programa_ ? programa_->instrucciones.size() : 0; }

  // One scan at time `ms` (milliseconds on any steady clock): the special
  // flags, then the program from its first instruction to END(01). The
  // first scan after Cargar or Parar starts the program as a CQM1 does when
  // it goes to RUN: the IR words 016 to 243 (work bits and outputs) and the
  // LR area are cleared, and so are the bits the program writes in the input
  // words 000 to 015 (the rest of those is what the inputs bring); timers
  // and TR bits are reset; HR, AR and the counters keep their values.
  void Ciclo(std::int64_t ms);
  // PROGRAM mode: the program stops and the output words 100 to 115 go
  // OFF (forced bits apart).
  void Parar();

  struct TemporizadorOContador {
    Codigo codigo;  // kTim, kCnt or kCntr
    int numero;
    int actual;    // the present value
    int consigna;  // the set value, -1 while a word holds one that is not BCD
    bool fin;      // the completion flag
  };
  // Those the program uses, by number.
  std::vector<TemporizadorOContador> TemporizadoresYContadores() const;
  // The input words (000 to 015) and output words (100 to 115) the program
  // names, in order.
  std::vector<int> PalabrasES() const;
  // The DM words the program names, in order.
  std::vector<int> PalabrasDM() const;

 private:
  static constexpr int kNumeros = 512;

  void Arrancar();
  void Limpiar();
  void Ejecutar();
  bool Leer(const OperandoBit& b) const;
  void Escribir(const OperandoBit& b, bool valor);
  std::uint16_t Valor(const OperandoPalabra& w) const;
  // A BCD word in decimal, or -1 (and ER) when it is not BCD.
  int Decimal(std::uint16_t bcd);
  bool Sacar();
  void Bandera(int bit, bool valor);
  void Temporizar(const Instruccion& ins, bool condicion);
  void Avanzar(int n);
  bool Ejecuta(const Instruccion& ins, std::size_t pc, bool c, bool interbloqueo);
  void Calcular(const Instruccion& ins);
  void Incrementar(const Instruccion& ins);
  void Desplazar(const Instruccion& ins, std::size_t pc, bool dato, bool reloj, bool puesta_a_cero);
  void SeguirTemporizando(std::size_t salto);
  void Contar(const Instruccion& ins, bool cuenta, bool puesta_a_cero);
  void ContarReversible(const Instruccion& ins, bool sube, bool baja, bool puesta_a_cero);
  void PonerActual(int n, int valor);
  void EscribirActual(int n, std::uint16_t bcd);
  // The present value shown before the first execution too.
  int Mostrado(const Instruccion& ins) const;

  Memoria& m_;
  std::optional<Programa> programa_;
  bool arrancar_ = true;
  bool primer_ciclo_ = false;
  std::int64_t ahora_ = 0;  // the time of this scan
  // For each JMP(04) of the program, the TIM instructions up to its JME(05).
  std::vector<std::vector<std::size_t>> saltados_;
  std::array<int, kNumeros> definicion_{};  // the instruction using each number; -1

  // The blocks of the scan's logic waiting for AND LD / OR LD (or for
  // KEEP, CNT, CNTR), and the temporary bits.
  std::vector<bool> pila_;
  std::array<bool, 8> tr_{};

  // DIFU/DIFD and the "@" forms: the condition in their last execution;
  // SFT: its shift input.
  std::vector<bool> anteriores_;
  int ciclo_maximo_ = 0;                          // since the start, in 0.1 ms
  std::array<bool, kNumeros> en_marcha_{};        // TIM: timing
  std::array<std::int64_t, kNumeros> inicio_{};   // TIM: when it would have started
  std::array<int, kNumeros> consigna_inicio_{};   // TIM: the set value when it started
  std::array<std::int64_t, kNumeros> unidad_{};   // TIM: its time unit in ms
  std::array<int, kNumeros> actual_{};            // present values; -1 before the first execution
  std::array<int, kNumeros> consigna_{};          // the last set value read
  std::array<bool, kNumeros> cuenta_anterior_{};  // CNT count input, CNTR increment input
  std::array<bool, kNumeros> baja_anterior_{};    // CNTR decrement input
};

}  // namespace plc
