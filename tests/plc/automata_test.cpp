// The scan, instruction by instruction, on a clock the test drives: truth
// tables for the logic, timing tables for what remembers.
#include "plc/automata.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using plc::Area;

// A CQM1 with a program, its memory and a clock in ms.
class Escaneo : public ::testing::Test {
 protected:
  void Cargar(const std::string& texto) {
    const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
    ASSERT_EQ(leido.errores, std::vector<std::string>());
    automata_.Cargar(*leido.programa);
  }
  // One scan at the current time, then the clock moves on `ms`.
  void Ciclo(int ms = 10) {
    automata_.Ciclo(t_);
    t_ += ms;
  }
  void Entradas(std::uint16_t valor) { m_.PonerPalabra(Area::kIR, 0, valor); }
  void Entrada(int bit, bool valor) { m_.PonerBit(Area::kIR, 0, bit, valor); }
  bool Salida(int bit) const { return m_.LeerBit(Area::kIR, 100, bit); }
  std::uint16_t Salidas() const { return m_.Palabra(Area::kIR, 100); }
  // The outputs `bits` as a string of 0 and 1, in that order.
  std::string Salidas(std::initializer_list<int> bits) const {
    std::string s;
    for (int b : bits) s += Salida(b) ? '1' : '0';
    return s;
  }

  // One counter in the program, its completion flag on 100.00: after each
  // scan with these inputs, its present value and the flag.
  struct PasoContador {
    std::uint16_t entradas;
    int actual;
    bool fin;
  };
  void Contar(const std::vector<PasoContador>& pasos) {
    for (const auto& p : pasos) {
      Entradas(p.entradas);
      Ciclo();
      const auto tc = automata_.TemporizadoresYContadores();
      ASSERT_EQ(tc.size(), 1u);
      EXPECT_EQ(tc[0].actual, p.actual) << "inputs " << p.entradas;
      EXPECT_EQ(Salida(0), p.fin) << "inputs " << p.entradas;
    }
  }

  plc::Memoria m_;
  plc::Automata automata_{m_};
  std::int64_t t_ = 0;
};

TEST_F(Escaneo, LogicaPorTablaDeVerdad) {
  Cargar(
      "LD 000.00\nAND 000.01\nOUT 100.00\n"
      "LD 000.00\nOR 000.01\nOUT 100.01\n"
      "LD NOT 000.00\nOUT 100.02\n"
      "LD 000.00\nAND NOT 000.01\nOUT 100.03\n"
      "LD 000.00\nOR NOT 000.01\nOUT 100.04\n"
      "LD 000.00\nOUT NOT 100.05\n"
      "LD 000.00\nOR 000.01\nLD 000.02\nOR 000.03\nAND LD\nOUT 100.06\n"
      "LD 000.00\nAND 000.01\nLD 000.02\nAND 000.03\nOR LD\nOUT 100.07\n"
      "LD 000.00\nOUT 100.08\nAND 000.01\nOUT 100.09\n"  // an OUT does not end the logic
      "LD 000.00\nOUT TR 0\nAND 000.01\nOUT 100.10\nLD TR 0\nAND 000.02\nOUT 100.11\n"
      "LD 000.00\nLD 000.01\nLD 000.02\nAND LD\nOR LD\nOUT 100.12\n"
      "END(01)\n");
  using F = std::function<bool(bool, bool, bool, bool)>;
  const std::vector<std::pair<int, F>> salidas = {
      {0, [](bool a, bool b, bool, bool) { return a && b; }},
      {1, [](bool a, bool b, bool, bool) { return a || b; }},
      {2, [](bool a, bool, bool, bool) { return !a; }},
      {3, [](bool a, bool b, bool, bool) { return a && !b; }},
      {4, [](bool a, bool b, bool, bool) { return a || !b; }},
      {5, [](bool a, bool, bool, bool) { return !a; }},
      {6, [](bool a, bool b, bool c, bool d) { return (a || b) && (c || d); }},
      {7, [](bool a, bool b, bool c, bool d) { return (a && b) || (c && d); }},
      {8, [](bool a, bool, bool, bool) { return a; }},
      {9, [](bool a, bool b, bool, bool) { return a && b; }},
      {10, [](bool a, bool b, bool, bool) { return a && b; }},
      {11, [](bool a, bool, bool c, bool) { return a && c; }},
      {12, [](bool a, bool b, bool c, bool) { return a || (b && c); }},
  };
  for (int entradas = 0; entradas < 16; ++entradas) {
    Entradas(static_cast<std::uint16_t>(entradas));
    Ciclo();
    const bool a = entradas & 1, b = entradas & 2, c = entradas & 4, d = entradas & 8;
    for (const auto& [bit, f] : salidas) {
      EXPECT_EQ(Salida(bit), f(a, b, c, d)) << "100." << bit << " with inputs " << entradas;
    }
  }
}

// SET, RSET, KEEP, DIFU and DIFD over a sequence of scans: the inputs of
// each scan and the outputs after it.
TEST_F(Escaneo, MemoriasYFlancosPorTablaDeTiempos) {
  Cargar(
      "LD 000.00\nSET 100.00\n"
      "LD 000.01\nRSET 100.00\n"
      "LD 000.00\nLD 000.01\nKEEP(11) 100.01\n"
      "LD 000.00\nDIFU(13) 100.02\n"
      "LD 000.00\nDIFD(14) 100.03\n"
      "END(01)\n");
  const struct {
    std::uint16_t entradas;  // 000.00 set / count, 000.01 reset
    const char* salidas;     // 100.00 to 100.03
  } pasos[] = {
      {0b00, "0000"}, {0b01, "1110"},  // rising edge: DIFU for this scan only
      {0b01, "1100"}, {0b00, "1101"},  // falling edge: DIFD for this scan only
      {0b00, "1100"}, {0b10, "0000"},
      {0b11, "0010"},  // both conditions: RSET comes later, KEEP resets; DIFU still sees the edge
      {0b01, "1100"}, {0b00, "1101"},
      {0b10, "0000"},
  };
  for (const auto& p : pasos) {
    Entradas(p.entradas);
    Ciclo();
    EXPECT_EQ(Salidas({0, 1, 2, 3}), p.salidas) << "scan at " << t_ - 10 << " ms";
  }
}

TEST_F(Escaneo, TemporizadorEnDecimasDeSegundo) {
  Cargar(
      "LD 000.00\nTIM 000 #0015\nLD TIM 000\nOUT 100.00\n"  // 1.5 s
      "LD 000.01\nTIM 001 HR 00\nLD TIM 001\nOUT 100.01\n"  // the set value in a word
      "END(01)\n");
  m_.PonerPalabra(Area::kHR, 0, 0x0003);  // BCD: 0.3 s
  const auto actual = [&](int n) {
    for (const auto& t : automata_.TemporizadoresYContadores()) {
      if (t.numero == n) return t.actual;
    }
    return -1;
  };
  Ciclo(0);
  EXPECT_EQ(actual(0), 15);
  Entradas(0b11);
  const struct {
    int ms;  // since the input went ON
    int actual;
    bool fin;
  } pasos[] = {{0, 15, false},   {90, 15, false}, {100, 14, false}, {1000, 5, false},
               {1499, 1, false}, {1500, 0, true}, {3000, 0, true}};
  const std::int64_t inicio = t_;
  for (const auto& p : pasos) {
    t_ = inicio + p.ms;
    Ciclo(0);
    EXPECT_EQ(actual(0), p.actual) << p.ms << " ms";
    EXPECT_EQ(Salida(0), p.fin) << p.ms << " ms";
    EXPECT_EQ(Salida(1), p.ms >= 300) << p.ms << " ms";
  }
  Entrada(0, false);  // the input drops: the timer resets at once
  Ciclo();
  EXPECT_FALSE(Salida(0));
  EXPECT_EQ(actual(0), 15);
  Entrada(0, true);
  Ciclo(1400);
  Ciclo();
  EXPECT_FALSE(Salida(0)) << "it starts again from the set value";

  m_.PonerPalabra(Area::kHR, 0, 0x001A);  // not BCD: ER, and the timer is not executed
  Ciclo();
  EXPECT_TRUE(m_.LeerBit(Area::kIR, 255, 3));
  EXPECT_TRUE(Salida(1)) << "left as it was";
  m_.PonerPalabra(Area::kHR, 0, 0x0001);
  Ciclo();
  EXPECT_FALSE(m_.LeerBit(Area::kIR, 255, 3));
}

TEST_F(Escaneo, ContadorDescendente) {
  Cargar("LD 000.00\nLD 000.01\nCNT 002 #0003\nLD CNT 002\nOUT 100.00\nEND(01)\n");
  // Inputs: 000.00 count, 000.01 reset.
  const std::vector<PasoContador> pasos = {
      {0b00, 3, false}, {0b01, 2, false}, {0b01, 2, false},  // a level counts once
      {0b00, 2, false}, {0b01, 1, false}, {0b00, 1, false},
      {0b01, 0, true},  {0b00, 0, true},  {0b01, 0, true},  // stays at zero
      {0b10, 3, false}, {0b11, 3, false},                   // no count while reset
      {0b01, 3, false},                                     // no edge: the input stayed ON
      {0b00, 3, false}, {0b01, 2, false},
  };
  Contar(pasos);
}

TEST_F(Escaneo, ContadorReversible) {
  Cargar(
      "LD 000.00\nLD 000.01\nLD 000.02\nCNTR(12) 003 #0002\nLD CNT 003\nOUT 100.00\n"
      "END(01)\n");
  // Inputs: 000.00 up, 000.01 down, 000.02 reset.
  const std::vector<PasoContador> pasos = {
      {0b000, 0, false}, {0b001, 1, false}, {0b000, 1, false},
      {0b001, 2, false}, {0b000, 2, false}, {0b001, 0, true},  // past the set value: around to 0
      {0b000, 0, true},  {0b001, 1, false}, {0b000, 1, false},
      {0b010, 0, false}, {0b000, 0, false}, {0b010, 2, true},   // below 0: around to the set value
      {0b000, 2, true},  {0b011, 2, true},                      // both edges at once: no change
      {0b000, 2, true},  {0b100, 0, false}, {0b101, 0, false},  // no count while reset
      {0b000, 0, false}, {0b001, 1, false},
  };
  Contar(pasos);
}

// IL(02) with its condition OFF: every OUT up to ILC(03) OFF, timers
// reset, KEEP, SET and counters as they were; after ILC all runs again. A
// second IL before the ILC adds its own condition.
TEST_F(Escaneo, Interbloqueo) {
  Cargar(
      "LD 000.00\nIL(02)\n"
      "LD 000.01\nOUT 100.00\n"
      "LD 000.01\nOUT NOT 100.01\n"
      "LD 000.01\nLD 000.02\nKEEP(11) 100.02\n"
      "LD 000.01\nSET 100.03\n"
      "LD 000.01\nTIM 000 #0001\n"
      "LD 000.01\nLD 000.02\nCNT 001 #0002\n"
      "LD 000.03\nIL(02)\nLD 000.01\nOUT 100.06\n"
      "ILC(03)\n"
      "LD TIM 000\nOUT 100.04\nLD CNT 001\nOUT 100.05\n"
      "LD 000.01\nOUT 100.07\n"
      "END(01)\n");
  const struct {
    std::uint16_t entradas;  // 000.00 first IL, 000.01 input, 000.02 reset, 000.03 second IL
    int avance_ms;
    const char* salidas;  // 100.00 to 100.07
  } pasos[] = {
      {0b1001, 10, "01000000"},
      {0b1011, 200, "10110011"},  // timer started, one count of two
      {0b1011, 10, "10111011"},   // 0.2 s later the timer is done
      {0b1010, 10, "00110001"},   // first IL OFF: OUT and OUT NOT OFF, timer reset,
                                  // KEEP and SET kept, and so is the second IL's section
      {0b1000, 10, "00110000"},   // the input drops while the counter is not executed...
      {0b1011, 10, "10110011"},   // ...so its rise now is no edge for it
      {0b1001, 10, "01110000"},
      {0b1011, 10, "10110111"},  // the second count
      {0b0011, 10, "10110101"},  // second IL OFF: only its own section
      {0b1111, 10, "10010011"},  // reset: KEEP and the counter
  };
  for (const auto& p : pasos) {
    Entradas(p.entradas);
    Ciclo(p.avance_ms);
    EXPECT_EQ(Salidas({0, 1, 2, 3, 4, 5, 6, 7}), p.salidas) << "inputs " << p.entradas;
  }
}

// JMP(04) with its condition OFF skips to its JME(05): what lies between
// keeps its state, but a timer there that was timing goes on timing; JMP 00
// may be used more than once before one JME 00.
TEST_F(Escaneo, Salto) {
  Cargar(
      "LD 000.00\nJMP(04) 01\n"
      "LD 000.01\nOUT 100.00\n"
      "LD 000.01\nTIM 000 #0002\nLD TIM 000\nOUT 100.01\n"
      "JME(05) 01\n"
      "LD 000.01\nOUT 100.02\n"
      "LD 000.02\nJMP(04) 00\nLD 000.01\nOUT 100.03\nLD 000.03\nJMP(04) 00\n"
      "LD 000.01\nOUT 100.04\nJME(05) 00\n"
      "END(01)\n");
  const struct {
    std::uint16_t entradas;  // 000.00, 000.02, 000.03 the jumps' conditions, 000.01 input
    int avance_ms;
    const char* salidas;  // 100.00 to 100.04
  } pasos[] = {
      {0b1111, 100, "10111"},  // the timer starts
      {0b1110, 100, "10111"},  // jump 01: 100.00 kept, the timer goes on timing
      {0b0100, 500, "10001"},  // and the second JMP 00: 100.04 kept; the timer is done,
                               // but the OUT that reads it is skipped
      {0b0111, 100, "11111"},  // back: the OUT sees it done
      {0b1011, 10, "11111"},   // the first JMP 00: 100.03 and 100.04 kept
      {0b1001, 10, "00011"},
  };
  for (const auto& p : pasos) {
    Entradas(p.entradas);
    Ciclo(p.avance_ms);
    EXPECT_EQ(Salidas({0, 1, 2, 3, 4}), p.salidas) << "inputs " << p.entradas;
  }
}

// A 2.0 s timer that has timed 1.0 s when its section is jumped for 1.5 s
// is done at 2.0 s, during the jump, as on the PLC; a timer whose input
// turns ON in the jumped section, and a counter whose input rises and falls
// there, are not executed, so they see only the state they find when the
// jump ends.
TEST_F(Escaneo, TemporizadoresYContadoresEnUnSalto) {
  Cargar(
      "LD 000.00\nJMP(04) 01\n"
      "LD 000.01\nTIM 000 #0020\n"
      "LD 000.02\nTIM 001 #0010\n"
      "LD 000.03\nLD 000.04\nCNT 002 #0005\n"
      "JME(05) 01\n"
      "LD TIM 000\nOUT 100.00\nLD TIM 001\nOUT 100.01\n"
      "END(01)\n");
  const struct {
    int ms;
    std::uint16_t entradas;  // 000.00 no jump, 000.01 and 000.02 the timers, 000.03 count
    int tim0, tim1, cnt2;    // present values
    const char* salidas;     // 100.00 and 100.01: the timers' flags
  } pasos[] = {
      {0, 0b00011, 20, 10, 5, "00"},   {1000, 0b00011, 10, 10, 5, "00"},
      {1100, 0b01110, 9, 10, 5, "00"},  // jumped
      {1500, 0b00110, 5, 10, 5, "00"}, {1800, 0b01110, 2, 10, 5, "00"},
      {2000, 0b01110, 0, 10, 5, "10"},  // done during the jump, seen after the JME
      {2500, 0b01111, 0, 10, 4, "10"},  // back: TIM 001 starts, CNT 002 sees one rise
      {3500, 0b01111, 0, 0, 4, "11"},
  };
  for (const auto& p : pasos) {
    Entradas(p.entradas);
    t_ = p.ms;
    Ciclo(0);
    const auto tc = automata_.TemporizadoresYContadores();
    ASSERT_EQ(tc.size(), 3u);
    EXPECT_EQ(tc[0].actual, p.tim0) << p.ms << " ms";
    EXPECT_EQ(tc[1].actual, p.tim1) << p.ms << " ms";
    EXPECT_EQ(tc[2].actual, p.cnt2) << p.ms << " ms";
    EXPECT_EQ(Salidas({0, 1}), p.salidas) << p.ms << " ms";
    EXPECT_EQ(m_.ValorActual(0), (p.tim0 / 10) << 4 | p.tim0 % 10) << "BCD in memory";
  }
}

// A timer's or counter's present value as a word, in BCD: read by CMP(20)
// and MOV(21), and written by MOV(21); a value that is not BCD is not
// written, and ER says so.
TEST_F(Escaneo, ValorActualComoPalabra) {
  Cargar(
      "LD 000.00\nTIM 000 #0050\n"
      "LD 253.13\nCMP(20) TIM 000 #0030\nLD 255.07\nOUT 100.00\n"
      "LD 000.01\nLD 000.02\nCNT 002 #0110\n"
      "LD 253.13\nMOV(21) CNT 002 110\n"
      "LD 000.03\nMOV(21) #0003 CNT 002\n"
      "LD 000.04\nMOV(21) #0010 TIM 000\n"
      "LD 000.05\nMOV(21) #00A0 CNT 002\nLD 255.03\nOUT 100.01\n"
      "END(01)\n");
  const auto actual = [&](int n) {
    for (const auto& t : automata_.TemporizadoresYContadores()) {
      if (t.numero == n) return t.actual;
    }
    return -1;
  };
  Entradas(0b000001);
  Ciclo(2500);
  EXPECT_EQ(m_.ValorActual(0), 0x0050);
  EXPECT_FALSE(Salida(0)) << "50 is not less than 30";
  EXPECT_EQ(m_.Palabra(Area::kIR, 110), 0x0110);
  Ciclo(0);
  EXPECT_TRUE(Salida(0)) << "25 is";
  Entradas(0b000011);  // a count
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kIR, 110), 0x0109);
  Entradas(0b001001);  // PV 3
  Ciclo();
  EXPECT_EQ(actual(2), 3);
  EXPECT_EQ(m_.Palabra(Area::kIR, 110), 0x0109) << "moved before it was written";
  Entradas(0b000001);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kIR, 110), 0x0003);
  for (int i = 0; i < 3; ++i) {
    Entradas(0b000011);
    Ciclo();
    Entradas(0b000001);
    Ciclo();
  }
  EXPECT_EQ(actual(2), 0);
  EXPECT_TRUE(m_.LeerBit(Area::kTC, 2, 0));
  Entradas(0b010001);  // the timer, timing, set to 1.0 s
  Ciclo(900);
  EXPECT_EQ(actual(0), 10);
  Entradas(0b000001);
  Ciclo(100);
  EXPECT_EQ(actual(0), 1);
  EXPECT_FALSE(m_.LeerBit(Area::kTC, 0, 0));
  Ciclo();
  EXPECT_TRUE(m_.LeerBit(Area::kTC, 0, 0)) << "1.0 s after the value written";
  Entradas(0b100001);
  Ciclo();
  EXPECT_TRUE(Salida(1)) << "ER";
  EXPECT_EQ(actual(2), 0);
}

TEST_F(Escaneo, MoverYComparar) {
  Cargar(
      "LD 000.00\nMOV(21) #1234 HR 05\n"
      "LD 000.01\nMOV(21) 010 LR 01\n"
      "LD 253.13\nCMP(20) 010 #0100\n"
      "LD 255.05\nOUT 100.00\nLD 255.06\nOUT 100.01\nLD 255.07\nOUT 100.02\n"
      "END(01)\n");
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kHR, 5), 0) << "MOV with its condition OFF moves nothing";
  Entrada(0, true);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kHR, 5), 0x1234);
  const struct {
    std::uint16_t palabra;
    const char* salidas;  // GR EQ LE
  } casos[] = {{0x0050, "001"}, {0x0100, "010"}, {0x0200, "100"}, {0xFFFF, "100"}};
  for (const auto& c : casos) {
    m_.PonerPalabra(Area::kIR, 10, c.palabra);
    Ciclo();
    EXPECT_EQ(Salidas({0, 1, 2}), c.salidas) << std::hex << c.palabra;
  }
  Entrada(1, true);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kLR, 1), 0xFFFF);
}

TEST_F(Escaneo, BanderasEspeciales) {
  Cargar(
      "LD 253.13\nOUT 100.00\nLD 253.14\nOUT 100.01\nLD 253.15\nOUT 100.02\n"
      "LD 255.00\nOUT 100.03\nLD 255.01\nOUT 100.04\nLD 255.02\nOUT 100.05\n"
      "LD 254.00\nOUT 100.06\nLD 254.01\nOUT 100.07\n"
      "END(01)\n");
  const struct {
    int ms;
    const char* salidas;  // ON, OFF, first scan, 0.1 s, 0.2 s, 1 s, 1 min, 0.02 s
  } pasos[] = {
      {0, "10111111"},     {40, "10011111"},    {50, "10001110"},    {99, "10001110"},
      {100, "10010111"},   {150, "10000110"},   {199, "10000110"},   {200, "10011111"},
      {499, "10001110"},   {500, "10010011"},   {999, "10000010"},   {1000, "10011111"},
      {1005, "10011111"},  {1010, "10011110"},  {29999, "10000010"}, {30000, "10011101"},
      {59999, "10000000"}, {60000, "10011111"},
  };
  for (const auto& p : pasos) {
    t_ = p.ms;
    Ciclo(0);
    std::string esperado = p.salidas;
    if (p.ms > 0) esperado[2] = '0';  // the first-scan flag only in the first scan
    EXPECT_EQ(Salidas({0, 1, 2, 3, 4, 5, 6, 7}), esperado) << p.ms << " ms";
  }
  automata_.Parar();  // back from PROGRAM mode: a first scan again
  Ciclo();
  EXPECT_TRUE(Salida(2));
  Ciclo();
  EXPECT_FALSE(Salida(2));
}

// The order inside one scan: a bit written by an instruction is seen by
// the instructions after it in the same scan, and by those before it in
// the next; so a DIFU pulse lasts one scan wherever it is read.
TEST_F(Escaneo, OrdenDentroDelCiclo) {
  Cargar(
      "LD 200.00\nOUT 100.00\n"  // before the DIFU
      "LD 000.00\nDIFU(13) 200.00\n"
      "LD 200.00\nOUT 100.01\n"  // after it
      "LD 253.13\nOUT 100.02\n"  // an output written twice: the last write stands
      "LD 100.02\nOUT 100.03\n"
      "LD 253.14\nOUT 100.02\n"
      "END(01)\n");
  Entrada(0, true);
  Ciclo();
  EXPECT_EQ(Salidas({0, 1, 2, 3}), "0101");
  Ciclo();
  EXPECT_EQ(Salidas({0, 1, 2, 3}), "1001");
  Ciclo();
  EXPECT_EQ(Salidas({0, 1, 2, 3}), "0001");
}

// Going to PROGRAM mode switches the outputs OFF; coming back starts the
// program afresh: IR and LR bits it writes cleared, HR kept, timers reset,
// counters kept. Forced bits keep their state throughout.
TEST_F(Escaneo, PararYVolverAArrancar) {
  Cargar(
      "LD 253.13\nOUT 100.00\n"
      "LD 000.00\nLD 000.01\nKEEP(11) 200.00\n"
      "LD 000.00\nLD 000.01\nKEEP(11) HR 00.00\n"
      "LD 000.00\nLD 000.01\nCNT 001 #0005\n"
      "LD 000.00\nTIM 002 #0010\n"
      "END(01)\n");
  m_.Forzar(Area::kIR, 100, 5, true);
  Entrada(0, true);
  Ciclo(500);
  Ciclo();
  EXPECT_EQ(Salidas(), 0x0021);
  EXPECT_TRUE(m_.LeerBit(Area::kIR, 200, 0));
  automata_.Parar();
  EXPECT_EQ(Salidas(), 0x0020) << "outputs OFF, the forced one apart";
  EXPECT_TRUE(m_.LeerBit(Area::kIR, 200, 0)) << "work bits are cleared when the program starts";
  Entrada(0, false);
  Ciclo();
  EXPECT_FALSE(m_.LeerBit(Area::kIR, 200, 0));
  EXPECT_TRUE(m_.LeerBit(Area::kHR, 0, 0));
  const auto tc = automata_.TemporizadoresYContadores();
  ASSERT_EQ(tc.size(), 2u);
  EXPECT_EQ(tc[0].actual, 4) << "the counter kept its count";
  EXPECT_EQ(tc[1].actual, 10) << "the timer starts again";
}

// A start clears what a CQM1 clears when it goes to RUN: the IR words of
// work bits and outputs, and the LR area; the input words (what the inputs
// bring), SR, HR and AR keep what they hold.
TEST_F(Escaneo, ArrancarBorraComoElCQM1) {
  Cargar("LD 000.00\nOUT 100.00\nLD 000.01\nOUT 001.00\nEND\n");
  Entradas(0b11);
  Ciclo();
  m_.PonerPalabra(Area::kIR, 0, 0x00F0);
  const struct {
    Area area;
    int palabra;
    std::uint16_t despues;  // of 0xFFFF written before the start
  } casos[] = {
      {Area::kIR, 1, 0xFFFE},  // input word: only the bit the program writes
      {Area::kIR, 15, 0xFFFF},  {Area::kIR, 16, 0},     {Area::kIR, 50, 0},
      {Area::kIR, 100, 0},      {Area::kIR, 200, 0},    {Area::kIR, 243, 0},
      {Area::kIR, 244, 0xFFFF}, {Area::kLR, 0, 0},      {Area::kLR, 63, 0},
      {Area::kHR, 5, 0xFFFF},   {Area::kAR, 5, 0xFFFF},
  };
  for (const auto& c : casos) m_.PonerPalabra(c.area, c.palabra, 0xFFFF);
  m_.PonerPalabra(Area::kIR, 0, 0x00F0);
  automata_.Parar();
  Ciclo();  // starts afresh
  for (const auto& c : casos) {
    EXPECT_EQ(m_.Palabra(c.area, c.palabra), c.despues) << "word " << c.palabra;
  }
  EXPECT_EQ(m_.Palabra(Area::kIR, 0), 0x00F0);
}

// Loading a program starts it as going to RUN does: the old program's work
// bits are cleared; HR is kept, and so is a counter the new program counts
// with too.
TEST_F(Escaneo, RecargarEsComoPasarARun) {
  Cargar(
      "LD 000.00\nLD 000.01\nKEEP(11) 200.00\n"
      "LD 000.00\nLD 000.01\nKEEP(11) HR 00.00\n"
      "LD 000.02\nLD 000.01\nCNT 002 #0005\n"
      "LD 000.02\nLD 000.01\nCNT 003 #0005\n"
      "END\n");
  for (int i = 0; i < 2; ++i) {
    Entradas(0b101);
    Ciclo();
    Entradas(0b000);
    Ciclo();
  }
  ASSERT_TRUE(m_.LeerBit(Area::kIR, 200, 0));
  Cargar("LD 000.02\nLD 000.01\nCNT 002 #0005\nLD 000.00\nTIM 003 #0100\nEND\n");
  Ciclo();
  EXPECT_FALSE(m_.LeerBit(Area::kIR, 200, 0)) << "the old program's work bit";
  EXPECT_TRUE(m_.LeerBit(Area::kHR, 0, 0));
  const auto tc = automata_.TemporizadoresYContadores();
  ASSERT_EQ(tc.size(), 2u);
  EXPECT_EQ(tc[0].actual, 3) << "CNT 002 counts on";
  EXPECT_EQ(tc[1].actual, 100) << "003 is a timer now";
  EXPECT_EQ(m_.ValorActual(2), 0x0003);
  EXPECT_EQ(m_.ValorActual(3), 0x0100);
}

// TIMH(15) times as TIM does, in hundredths of a second.
TEST_F(Escaneo, TemporizadorRapidoEnCentesimas) {
  Cargar("LD 000.00\nTIMH(15) 002 #0150\nLD TIM 002\nOUT 100.00\nEND(01)\n");  // 1.5 s
  Ciclo(0);
  Entradas(1);
  const struct {
    int ms;  // since the input went ON
    int actual;
    bool fin;
  } pasos[] = {{0, 150, false},   {9, 150, false},  {10, 149, false},
               {1000, 50, false}, {1499, 1, false}, {1500, 0, true}};
  const std::int64_t inicio = t_;
  for (const auto& p : pasos) {
    t_ = inicio + p.ms;
    Ciclo(0);
    const auto tc = automata_.TemporizadoresYContadores();
    ASSERT_EQ(tc.size(), 1u);
    EXPECT_EQ(tc[0].codigo, plc::Codigo::kTimh);
    EXPECT_EQ(tc[0].actual, p.actual) << p.ms << " ms";
    EXPECT_EQ(Salida(0), p.fin) << p.ms << " ms";
  }
  EXPECT_EQ(m_.ValorActual(2), 0x0000);
  Entrada(0, false);
  Ciclo();
  EXPECT_EQ(m_.ValorActual(2), 0x0150) << "reset to its set value";
}

// A set value changed while the timer times: the CQM1 counts down from the
// set value it took at the start, and takes the new one at the next start.
TEST_F(Escaneo, LaConsignaNuevaValeAlVolverAEmpezar) {
  Cargar("LD 000.00\nTIM 000 DM 0000\nLD TIM 000\nOUT 100.00\nEND(01)\n");
  m_.PonerPalabra(Area::kDM, 0, 0x0030);  // 3 s
  Entradas(1);
  Ciclo(1000);
  Ciclo(0);
  EXPECT_EQ(m_.ValorActual(0), 0x0020);
  m_.PonerPalabra(Area::kDM, 0, 0x0050);  // 5 s, while it times
  Ciclo(1000);
  EXPECT_EQ(m_.ValorActual(0), 0x0020) << "not recomputed from the new set value";
  Ciclo(1000);
  EXPECT_EQ(m_.ValorActual(0), 0x0010);
  Ciclo(0);
  EXPECT_TRUE(Salida(0)) << "after the 3 s it started with";
  Entradas(0);
  Ciclo();
  EXPECT_EQ(m_.ValorActual(0), 0x0050) << "reset: the new set value";
  Entradas(1);
  Ciclo(4990);
  Ciclo(0);
  EXPECT_FALSE(Salida(0));
  Ciclo(10);
  Ciclo(0);
  EXPECT_TRUE(Salida(0)) << "5 s this time";
}

// SFT(10): data, shift and reset inputs, in that order; the register from
// its first word's bit 00 to its last word's bit 15.
TEST_F(Escaneo, RegistroDeDesplazamiento) {
  Cargar("LD 000.00\nLD 000.01\nLD 000.02\nSFT(10) 200 201\nEND(01)\n");
  const auto registro = [&] {
    return static_cast<std::uint32_t>(m_.Palabra(Area::kIR, 201)) << 16 |
           m_.Palabra(Area::kIR, 200);
  };
  const struct {
    std::uint16_t entradas;  // 000.00 data, 000.01 shift, 000.02 reset
    std::uint32_t registro;
  } pasos[] = {
      {0b011, 0x00000001},  // a rising edge: the data comes in
      {0b011, 0x00000001},  // the shift input stays ON: no shift
      {0b000, 0x00000001},  //
      {0b010, 0x00000002},  // data OFF
      {0b000, 0x00000002},  //
      {0b011, 0x00000005},  //
      {0b111, 0x00000000},  // reset: all OFF, no shift
      {0b001, 0x00000000},  //
      {0b011, 0x00000001},  //
  };
  for (const auto& p : pasos) {
    Entradas(p.entradas);
    Ciclo();
    EXPECT_EQ(registro(), p.registro) << "inputs " << p.entradas;
  }
  // Bit 15 of the first word moves into the second; bit 15 of the last is lost.
  m_.PonerPalabra(Area::kIR, 200, 0x8000);
  m_.PonerPalabra(Area::kIR, 201, 0x8001);
  Entradas(0b000);
  Ciclo();
  Entradas(0b010);
  Ciclo();
  EXPECT_EQ(registro(), 0x00030000u);
}

// ADD(30) and SUB(31) in BCD with the carry: each pair of rows is one
// scan, CLC(41) first, the carry of the first operation into the second.
TEST_F(Escaneo, SumaYRestaEnBcdConAcarreo) {
  Cargar(
      "LD 253.13\nCLC(41)\n"
      "ADD(30) DM 0000 DM 0001 DM 0002\nADD(30) #0000 #0000 DM 0003\n"
      "CLC(41)\nSUB(31) DM 0000 DM 0001 DM 0004\nSUB(31) #0000 #0000 DM 0005\n"
      "END(01)\n");
  const struct {
    std::uint16_t a, b;
    std::uint16_t suma, lleva;  // DM 0002, DM 0003: a + b with its carry
    std::uint16_t resta, debe;  // DM 0004, DM 0005: a - b, and 0 - 0 - borrow
  } casos[] = {
      {0x1234, 0x0766, 0x2000, 0x0000, 0x0468, 0x0000},
      {0x9999, 0x0001, 0x0000, 0x0001, 0x9998, 0x0000},
      {0x0005, 0x0007, 0x0012, 0x0000, 0x9998, 0x9999},  // ten's complement, CY
      {0x5000, 0x5000, 0x0000, 0x0001, 0x0000, 0x0000},
  };
  for (const auto& c : casos) {
    m_.PonerPalabra(Area::kDM, 0, c.a);
    m_.PonerPalabra(Area::kDM, 1, c.b);
    Ciclo();
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
    EXPECT_EQ(m_.Palabra(Area::kDM, 2), c.suma);
    EXPECT_EQ(m_.Palabra(Area::kDM, 3), c.lleva);
    EXPECT_EQ(m_.Palabra(Area::kDM, 4), c.resta);
    EXPECT_EQ(m_.Palabra(Area::kDM, 5), c.debe);
    EXPECT_FALSE(m_.LeerBit(Area::kIR, 255, 3));
  }
  // An operand that is not BCD: ER, and the result word is left as it was.
  m_.PonerPalabra(Area::kDM, 0, 0x00A0);
  m_.PonerPalabra(Area::kDM, 2, 0x1111);
  Cargar("LD 253.13\nADD(30) DM 0000 #0001 DM 0002\nEND(01)\n");
  Ciclo();
  EXPECT_TRUE(m_.LeerBit(Area::kIR, 255, 3));
  EXPECT_EQ(m_.Palabra(Area::kDM, 2), 0x1111);
}

// STC(40) sets CY for ADD; EQ follows a zero result; CY starts each scan OFF.
TEST_F(Escaneo, BanderasDeLaAritmetica) {
  Cargar(
      "LD 000.00\nSTC(40)\nLD 253.13\nADD(30) #0004 #0005 HR 00\n"
      "LD 255.04\nOUT 100.00\nLD 255.06\nOUT 100.01\nEND(01)\n");
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kHR, 0), 0x0009);
  Entradas(1);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kHR, 0), 0x0010) << "4 + 5 + CY";
  EXPECT_EQ(Salidas({0, 1}), "00");
  Cargar(
      "LD 253.13\nADD(30) #9999 #0001 HR 00\nLD 255.04\nOUT 100.00\nLD 255.06\n"
      "OUT 100.01\nEND(01)\n");
  Ciclo();
  EXPECT_EQ(Salidas({0, 1}), "11") << "9999 + 1: 0000, CY and EQ";
}

// INC(38) and DEC(39) count in BCD around 9999 and 0000; the plain form
// counts every scan its condition is ON, the "@" form once per rising edge.
TEST_F(Escaneo, IncrementarYDiferenciadas) {
  Cargar(
      "LD 000.00\nINC(38) DM 0000\nLD 000.00\n@INC(38) DM 0001\n"
      "LD 000.01\n@DEC(39) DM 0002\nLD 255.06\nOUT 100.00\nEND(01)\n");
  m_.PonerPalabra(Area::kDM, 0, 0x0009);
  m_.PonerPalabra(Area::kDM, 1, 0x9999);
  m_.PonerPalabra(Area::kDM, 2, 0x0001);
  Entradas(0b01);
  for (int i = 0; i < 3; ++i) Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 0), 0x0012) << "three scans ON, three counts";
  EXPECT_EQ(m_.Palabra(Area::kDM, 1), 0x0000) << "one rising edge, one count, around 9999";
  Entradas(0b00);
  Ciclo();
  Entradas(0b11);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 1), 0x0001);
  EXPECT_EQ(m_.Palabra(Area::kDM, 2), 0x0000);
  EXPECT_TRUE(Salida(0)) << "EQ: DEC gave zero";
  Entradas(0b00);
  Ciclo();
  Entradas(0b10);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 2), 0x9999) << "around 0000";
}

// A differentiated MOV in an interlocked section does not run, nor does it
// take the rising edge it missed: it runs at the next one.
TEST_F(Escaneo, DiferenciadaEnUnInterbloqueo) {
  Cargar(
      "LD 000.01\nIL(02)\nLD 000.00\n@MOV(21) #0001 DM 0000\nILC(03)\n"
      "LD 000.00\n@MOV(21) #0001 DM 0001\nEND(01)\n");
  Entradas(0b01);  // the interlock is OFF
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 0), 0x0000);
  EXPECT_EQ(m_.Palabra(Area::kDM, 1), 0x0001);
  m_.PonerPalabra(Area::kDM, 1, 0);
  Entradas(0b11);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 0), 0x0001) << "the first time it runs with the condition ON";
  EXPECT_EQ(m_.Palabra(Area::kDM, 1), 0x0000) << "no new edge";
  m_.PonerPalabra(Area::kDM, 0, 0);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kDM, 0), 0x0000);
}

// AR 27: the last cycle time, AR 26: the longest since the start, both in
// BCD and 0.1 ms.
TEST_F(Escaneo, TiempoDeCicloEnAR26YAR27) {
  Cargar("LD 253.13\nOUT 100.00\nEND(01)\n");
  const struct {
    int ms;                        // until the next scan
    std::uint16_t actual, maximo;  // after this scan
  } pasos[] = {
      {10, 0x0000, 0x0000}, {15, 0x0100, 0x0100}, {10, 0x0150, 0x0150}, {10, 0x0100, 0x0150}};
  for (const auto& p : pasos) {
    Ciclo(p.ms);
    EXPECT_EQ(m_.Palabra(Area::kAR, 27), p.actual);
    EXPECT_EQ(m_.Palabra(Area::kAR, 26), p.maximo);
  }
  Ciclo(5000);
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kAR, 27), 0x9999) << "999.9 ms at most";
  automata_.Parar();
  Ciclo();
  EXPECT_EQ(m_.Palabra(Area::kAR, 26), 0x0000) << "a new start, a new maximum";
}

// CMP(20) on a DM word and on the result of ADD(30): GR, EQ and LE.
TEST_F(Escaneo, CompararPalabrasDM) {
  Cargar(
      "LD 253.13\nADD(30) DM 0000 #0001 DM 0001\nCMP(20) DM 0001 #0010\n"
      "LD 255.05\nOUT 100.00\nLD 255.06\nOUT 100.01\nLD 255.07\nOUT 100.02\nEND(01)\n");
  const struct {
    std::uint16_t dm;
    const char* mayor_igual_menor;
  } casos[] = {{0x0008, "001"}, {0x0009, "010"}, {0x0010, "100"}, {0x9999, "001"}};
  for (const auto& c : casos) {
    m_.PonerPalabra(Area::kDM, 0, c.dm);
    Ciclo();
    EXPECT_EQ(Salidas({0, 1, 2}), c.mayor_igual_menor) << std::hex << c.dm;
  }
}

TEST_F(Escaneo, PalabrasDeEntradaYSalida) {
  Cargar(
      "LD 000.00\nAND 015.03\nOUT 100.00\nLD 016.00\nOUT 115.15\nLD 253.13\n"
      "MOV(21) 010 116\nCMP(20) 200 101\nEND(01)\n");
  EXPECT_EQ(automata_.PalabrasES(), (std::vector<int>{0, 10, 15, 100, 101, 115}));
}

}  // namespace
