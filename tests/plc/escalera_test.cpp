// The ladder diagram of a program: the rungs laid out from the mnemonics,
// and the power flow through them from the memory the scan leaves.
#include "plc/escalera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plc/automata.h"

namespace {

using plc::Area;

plc::Programa Leer(const std::string& texto) {
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_EQ(leido.errores, std::vector<std::string>());
  return leido.programa.value_or(plc::Programa{});
}

// Every rung as text, one after the other, a blank line between.
std::string Texto(const plc::Escalera& e) {
  std::string t;
  for (std::size_t r = 0; r < e.redes.size(); ++r) t += (r ? "\n" : "") + plc::TextoRed(e, r);
  return t;
}

struct CasoTrazado {
  const char* que;
  const char* programa;
  const char* escalera;
};

const CasoTrazado kTrazados[] = {
    {"OR then AND NOT", "LD 000.00\nOR 000.01\nAND NOT 000.02\nOUT 100.00\nEND\n",
     "|-[000.00]---+-[/000.02]----(100.00)\n"
     "|-[000.01]---+\n"
     "\n"
     "|== END(01) ==\n"},
    {"outputs from the top in the order they run: one taken before an AND, two at the end",
     "LD 000.03\nOUT 100.01\nAND 000.04\nOUT 100.02\nOUT NOT 100.03\nEND\n",
     "|-[000.03]---+--------------(100.01)\n"
     "|            +-[000.04]---+-(100.02)\n"
     "|                         +-(/100.03)\n"
     "\n"
     "|== END(01) ==\n"},
    {"AND LD and OR LD into a timer box",
     "LD 000.00\nLD 000.01\nAND LD\nLD 000.02\nAND 000.03\nOR LD\nTIM 000 #0020\nEND\n",
     "|-[000.00]-----[000.01]---+-[TIM 000 #0020\n"
     "|-[000.02]-----[000.03]---+ [\n"
     "\n"
     "|== END(01) ==\n"},
    {"a TR branch goes on from where OUT TR took it",
     "LD 000.05\nOUT TR 0\nAND 000.06\nOUT 100.04\nLD TR 0\nAND NOT 000.07\nOUT 100.05\nEND\n",
     "|-[000.05]---+-[000.06]-----(100.04)\n"
     "|            +-[/000.07]----(100.05)\n"
     "\n"
     "|== END(01) ==\n"},
    {"blocks joined by OR LD stand in one parallel, as ORs do; AND LD of blocks is one series",
     "LD 000.00\nLD 000.01\nLD 000.02\nOR LD\nOR LD\nLD 000.03\nLD 000.04\nAND LD\nAND LD\n"
     "OUT 100.00\nEND\n",
     "|-[000.00]---+-[000.03]-----[000.04]-----(100.00)\n"
     "|-[000.01]---+\n"
     "|-[000.02]---+\n"
     "\n"
     "|== END(01) ==\n"},
    {"every rung's outputs in one column; a rung of more than ten columns of contacts goes on "
     "below",
     "LD 000.00\nAND 000.01\nAND 000.02\nAND 000.03\nAND 000.04\nAND 000.05\nAND 000.06\n"
     "AND 000.07\nAND 000.08\nAND 000.09\nAND 000.10\nOUT 100.00\n"
     "LD 000.00\nOR 000.01\nAND 000.02\nAND 000.03\nAND 000.04\nAND 000.05\nAND 000.06\n"
     "AND 000.07\nAND 000.08\nAND 000.09\nLD 000.10\nOR 000.11\nAND LD\nOUT 100.01\n"
     "LD 000.02\nOUT 100.02\nEND\n",
     "|-[000.00]-----[000.01]-----[000.02]-----[000.03]-----[000.04]-----[000.05]-----[000.06]---"
     "--[000.07]-----[000.08]-----[000.09]----->\n"
     ">--------------[000.10]-------------------------------------------------------------------"
     "------------------------------------------(100.00)\n"
     "\n"
     "|-[000.00]---+-[000.02]-----[000.03]-----[000.04]-----[000.05]-----[000.06]-----[000.07]---"
     "--[000.08]-----[000.09]---+-[000.10]---+-(100.01)\n"
     "|-[000.01]---+                                                                            "
     "                           +-[000.11]---+\n"
     "\n"
     "|-[000.02]--------------------------------------------------------------------------------"
     "------------------------------------------(100.02)\n"
     "\n"
     "|== END(01) ==\n"},
    {"a cut through a parallel: each of its rows goes on in the next band, from the rail",
     "LD 000.00\nAND 000.01\nAND 000.02\nAND 000.03\nAND 000.04\nAND 000.05\nAND 000.06\n"
     "AND 000.07\nAND 000.08\nLD 000.09\nOR 000.10\nAND LD\nAND 000.11\nOUT 100.00\nEND\n",
     "|-[000.00]-----[000.01]-----[000.02]-----[000.03]-----[000.04]-----[000.05]-----[000.06]--"
     "---[000.07]-----[000.08]---+-[000.09]----->\n"
     "|                                                                                         "
     "                           +-[000.10]----->\n"
     ">------------+-[000.11]-------------------------------------------------------------------"
     "------------------------------------------(100.00)\n"
     ">------------+\n"
     "\n"
     "|== END(01) ==\n"},
    {"aligned outputs: the wires of narrower rungs reach the column, outputs stacked at the end "
     "join there",
     "LD 253.15\nOR 010.00\nLD 010.01\nKEEP(11) 200.00\nLD 000.00\nOR 000.01\nOUT 100.00\n"
     "OUT 100.01\nLD 000.00\nOUT 100.03\nAND 000.01\nOUT 100.04\nAND 000.02\nOUT 100.02\nEND\n",
     "|-[253.15]---+---------------------------[KEEP(11) 200.00\n"
     "|-[010.00]---+                           [\n"
     "|-[010.01]-------------------------------[\n"
     "\n"
     "|-[000.00]---+-------------------------+-(100.00)\n"
     "|-[000.01]---+                         +-(100.01)\n"
     "\n"
     "|-[000.00]---+---------------------------(100.03)\n"
     "|            +-[000.01]---+--------------(100.04)\n"
     "|                         +-[000.02]-----(100.02)\n"
     "\n"
     "|== END(01) ==\n"},
    {"KEEP and CNTR take one input per block; a counter's flag is CNT",
     "LD 000.00\nLD 000.01\nKEEP(11) HR 10.00\nLD 000.00\nAND CNT 001\nLD 000.01\nOR 000.02\n"
     "LD 000.03\nCNTR(12) 001 #0010\nEND\n",
     "|-[000.00]------------------[KEEP(11) HR 10.00\n"
     "|-[000.01]------------------[\n"
     "\n"
     "|-[000.00]-----[CNT 001]----[CNTR(12) 001 #0010\n"
     "|-[000.01]---+--------------[\n"
     "|-[000.02]---+              [\n"
     "|-[000.03]------------------[\n"
     "\n"
     "|== END(01) ==\n"},
    {"sections: IL/ILC and JMP/JME, SET, RSET, DIFU, MOV and CMP",
     "LD 000.01\nIL(02)\nLD 000.00\nSET 020.00\nRSET 020.01\nDIFU(13) 020.02\nILC(03)\n"
     "LD 000.00\nJMP(04) 01\nLD 253.13\nMOV(21) TIM 000 HR 10\nCMP(20) 001 #00FF\nJME(05) 01\n"
     "LD 000.02\nTIM 000 001\nEND\n",
     "|-[000.01]-----[IL(02)\n"
     "\n"
     "|-[000.00]---+-(S 020.00)\n"
     "|            +-(R 020.01)\n"
     "|            +-[DIFU(13) 020.02\n"
     "\n"
     "|== ILC(03) ==\n"
     "\n"
     "|-[000.00]-----[JMP(04) 01\n"
     "\n"
     "|-[253.13]---+-[MOV(21) TIM 000 HR 10\n"
     "|            | [\n"
     "|            +-[CMP(20) 001 #00FF\n"
     "|              [\n"
     "\n"
     "|== JME(05) 01 ==\n"
     "\n"
     "|-[000.02]-----[TIM 000 001\n"
     "|              [\n"
     "\n"
     "|== END(01) ==\n"},
    {"TIMH, SFT with its three inputs, the @ forms and DM words",
     "LD 000.00\nTIMH(15) 002 DM 0010\nLD 000.01\nLD 000.02\nLD 000.03\nSFT(10) 200 201\n"
     "LD TIM 002\n@ADD(30) DM 0000 #0001 DM 0000\nINC(38) HR 05\nCLC(41)\nEND\n",
     "|-[000.00]-----[TIMH(15) 002 DM 0010\n"
     "|              [\n"
     "\n"
     "|-[000.01]-----[SFT(10) 200 201\n"
     "|-[000.02]-----[\n"
     "|-[000.03]-----[\n"
     "\n"
     "|-[TIM 002]--+-[@ADD(30) DM 0000 #0001 DM 0000\n"
     "|            | [\n"
     "|            +-[INC(38) HR 05\n"
     "|            +-[CLC(41)\n"
     "\n"
     "|== END(01) ==\n"},
};

TEST(Escalera, RungsAreLaidOutFromTheMnemonics) {
  for (const CasoTrazado& c : kTrazados) {
    const plc::Escalera e = plc::TrazarEscalera(Leer(c.programa));
    EXPECT_EQ("\n" + Texto(e), "\n" + std::string(c.escalera)) << c.que;
  }
}

TEST(Escalera, EachRungAndElementKnowsItsLines) {
  const plc::Escalera e = plc::TrazarEscalera(
      Leer("; comentario\nLD 000.00\n\nOR 000.01 ; otro\nOUT 100.00\nLD 000.02\nOUT TR 0\n"
           "AND 000.03\nOUT 100.01\nLD TR 0\nOUT 100.02\nEND(01)\n"));
  ASSERT_EQ(e.redes.size(), 3u);
  EXPECT_EQ(e.redes[0].lineas, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(e.redes[1].lineas, (std::vector<int>{6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(e.redes[2].lineas, (std::vector<int>{12}));
  for (const auto& [linea, red] : std::vector<std::pair<int, int>>{
           {1, -1}, {2, 0}, {3, 0}, {5, 0}, {6, 1}, {10, 1}, {12, 2}, {13, -1}}) {
    EXPECT_EQ(e.RedDeLinea(linea), red) << "line " << linea;
  }
  std::vector<int> lineas;
  for (const plc::Elemento& el : e.elementos) lineas.push_back(el.ins.linea);
  EXPECT_EQ(lineas, (std::vector<int>{2, 4, 5, 6, 8, 9, 11, 12}));
}

// What a teacher writes around the rungs is shown on them: the comment
// lines just above a rung and those on its lines, and the names given to
// bits by ";@" lines, on every contact and output of that bit.
TEST(Escalera, RungsCarryTheirCommentsAndBitsTheirNames) {
  const std::string texto =
      "; Práctica 3: marcha y paro\n"
      ";@ 010.00 marcha\n"
      ";@ 010.01 paro\n"
      ";@ hr 10.05 pieza en la mesa\n"
      ";@ TIM 000 espera\n"
      ";@ 010.02\n"  // no name: nothing
      "\n"
      "; Arranque con enclavamiento\n"
      "LD 010.00 ; marcha pulsada\n"
      "OR 100.00\n"
      "; sin paro\n"
      "AND NOT 010.01\n"
      "OUT 100.00\n"
      "LD HR 10.05\n"
      "TIM 000 #0020\n"
      "; luego la lámpara\n"
      "\n"
      "LD TIM 000\n"
      "OUT 100.01\n"
      "END(01)\n";
  const plc::Escalera e = plc::TrazarEscalera(Leer(texto), texto);
  ASSERT_EQ(e.redes.size(), 4u);
  EXPECT_EQ(e.redes[0].comentarios,
            (std::vector<std::string>{"Arranque con enclavamiento", "marcha pulsada · sin paro"}));
  // Separated from the rung by a blank line: not its comment.
  EXPECT_EQ(e.redes[1].comentarios, std::vector<std::string>{});
  EXPECT_EQ(e.redes[2].comentarios, std::vector<std::string>{});
  std::vector<std::string> nombres;
  for (const plc::Elemento& el : e.elementos) nombres.push_back(el.rotulo + "=" + el.nombre);
  EXPECT_EQ(nombres, (std::vector<std::string>{"010.00=marcha", "100.00=", "010.01=paro",
                                               "100.00=", "HR 10.05=pieza en la mesa", "=espera",
                                               "TIM 000=espera", "100.01=", "="}));
  const std::vector<plc::Simbolo> simbolos = plc::LeerSimbolos(texto);
  ASSERT_EQ(simbolos.size(), 4u);
  EXPECT_EQ(simbolos[2].nombre, "pieza en la mesa");
  EXPECT_EQ(simbolos[2].linea, 4);
  EXPECT_TRUE(plc::MismoBit(simbolos[2].bit, plc::OperandoBit{false, Area::kHR, 10, 5}));
}

// The program run by the real scan, then its power flow: each element as
// a character, in the order of the elements: a contact "1" when it closes,
// an output "E" with power and "e" without, then "1"/"0" for its bit.
class FlujoEscalera : public ::testing::Test {
 protected:
  void Cargar(const std::string& texto) {
    escalera_ = plc::TrazarEscalera(Leer(texto));
    automata_.Cargar(Leer(texto));
  }
  std::string Tras(std::uint16_t entradas, std::int64_t ms = 0) {
    m_.PonerPalabra(Area::kIR, 0, entradas);
    automata_.Ciclo(ms);
    plc::CalcularFlujo(escalera_, m_, flujo_);
    std::string s;
    for (std::size_t i = 0; i < escalera_.elementos.size(); ++i) {
      const plc::Elemento& el = escalera_.elementos[i];
      const plc::EstadoElemento& st = flujo_.elementos[i];
      if (el.figura == plc::Figura::kMarca) continue;
      if (!s.empty()) s += ' ';
      const bool contacto =
          el.figura == plc::Figura::kContactoAbierto || el.figura == plc::Figura::kContactoCerrado;
      if (contacto) {
        s += st.cierra ? '1' : '0';
      } else {
        s += st.energia ? 'E' : 'e';
        s += st.bit ? '1' : '0';
      }
    }
    return s;
  }

  plc::Memoria m_;
  plc::Automata automata_{m_};
  plc::Escalera escalera_;
  plc::Flujo flujo_;
};

TEST_F(FlujoEscalera, ContactsCloseByTheirBitAndCoilsShowTheirs) {
  Cargar(
      "LD 000.00\nOR 000.01\nAND NOT 000.02\nOUT 100.00\n"  // (a | b) & !c
      "LD 000.03\nOUT TR 0\nAND 000.04\nOUT 100.01\nLD TR 0\nOUT NOT 100.02\n"
      "LD 000.05\nLD 000.06\nKEEP(11) 100.03\nEND\n");
  struct Caso {
    std::uint16_t entradas;
    const char* flujo;
  };
  const Caso casos[] = {
      {0x0000, "0 0 1 e0 0 0 e0 e1 0 0 e0"}, {0x0001, "1 0 1 E1 0 0 e0 e1 0 0 e0"},
      {0x0006, "0 1 0 e0 0 0 e0 e1 0 0 e0"}, {0x0018, "0 0 1 e0 1 1 E1 E0 0 0 e0"},
      {0x0020, "0 0 1 e0 0 0 e0 e1 1 0 E1"},  // KEEP set
      {0x0000, "0 0 1 e0 0 0 e0 e1 0 0 e1"},  // kept
      {0x0060, "0 0 1 e0 0 0 e0 e1 1 1 E0"},  // reset wins
  };
  for (const Caso& c : casos) EXPECT_EQ(Tras(c.entradas), c.flujo) << "inputs " << c.entradas;
  // The wires: the OR's right bar carries the OR of its two rows.
  Tras(0x0002);
  const plc::Red& red = escalera_.redes[0];
  int con_energia = 0;
  for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
    con_energia += flujo_.senales[static_cast<std::size_t>(escalera_.cables[i].senal)];
  }
  EXPECT_EQ(con_energia, static_cast<int>(red.fin_cables - red.primer_cable));
}

TEST_F(FlujoEscalera, AnInterlockOrAJumpThatIsOffTakesThePowerFromItsRungs) {
  Cargar(
      "LD 000.00\nIL(02)\nLD 000.02\nOUT 100.00\nILC(03)\n"
      "LD 000.01\nJMP(04) 01\nLD 000.02\nOUT 100.01\nJME(05) 01\n"
      "LD 000.02\nOUT 100.02\nEND\n");
  // IL, 000.02, OUT, JMP's contact, JMP, 000.02, OUT, 000.02, OUT.
  EXPECT_EQ(Tras(0x0007), "1 E1 1 E1 1 E1 1 E1 1 E1");
  // The jumped rung keeps its coil as it was.
  EXPECT_EQ(Tras(0x0004), "0 e0 1 e0 0 e0 1 e1 1 E1");
}

TEST_F(FlujoEscalera, ForcedBitsAndPresentValuesAreShown) {
  Cargar(
      "LD 000.00\nTIM 005 #0020\nLD TIM 005\nOUT 100.00\nLD 253.13\nMOV(21) 000 HR 10\n"
      "CMP(20) TIM 005 #0015\nEND\n");
  m_.Forzar(Area::kIR, 0, 0, true);
  Tras(0, 0);
  Tras(0, 600);
  const auto& el = flujo_.elementos;
  ASSERT_EQ(el.size(), 8u);
  EXPECT_TRUE(el[0].forzado && el[0].bit && el[0].cierra);
  EXPECT_FALSE(el[2].forzado);
  EXPECT_EQ(el[1].valor, 14);  // TIM 005 from 2.0 s, 0.6 s gone
  EXPECT_FALSE(el[1].bit);
  EXPECT_EQ(el[5].valor, 1);  // word 000 moved to HR 10
  EXPECT_EQ(el[6].valor, 0x14);
  EXPECT_EQ(el[6].valor2, 0x15);
  Tras(0, 2000);
  EXPECT_EQ(el[1].valor, 0);
  EXPECT_TRUE(el[1].bit && el[2].cierra && el[3].bit);
}

// Blocks nested as deep as a program of the longest size allows: a series
// in a parallel in a series... The layout and the flow walk them without
// recursion; the rung is as wide and as tall as the logic, and the power
// reaches the coil exactly when the logic says.
TEST_F(FlujoEscalera, BlocksNestedTensOfThousandsDeepAreLaidOutAndFlow) {
  constexpr int kBloques = 50000;
  std::string texto;
  for (int i = 0; i < kBloques; ++i) texto += i % 2 ? "LD 000.01\n" : "LD 000.00\n";
  // From the last: AND LD, OR LD, AND LD...: 000.00 & (000.01 | (000.00 & ...)).
  for (int i = 1; i < kBloques; ++i) texto += i % 2 ? "AND LD\n" : "OR LD\n";
  texto += "OUT 100.00\nEND\n";
  Cargar(texto);
  ASSERT_EQ(escalera_.redes.size(), 2u);
  const plc::Red& red = escalera_.redes[0];
  EXPECT_EQ(red.fin_elementos - red.primer_elemento, static_cast<std::size_t>(kBloques) + 1);
  EXPECT_EQ(red.filas, kBloques / 2);
  EXPECT_EQ(red.columnas, kBloques / 2 + 2);
  const plc::Elemento& bobina = escalera_.elementos[red.fin_elementos - 1];
  // 000.00 alone is enough (the first block and 000.01's OR, both on);
  // 000.01 alone is not.
  for (const auto& [entradas, energia] :
       std::vector<std::pair<std::uint16_t, bool>>{{1, false}, {2, false}, {3, true}}) {
    Tras(entradas);
    EXPECT_EQ(flujo_.elementos[red.fin_elementos - 1].energia, energia) << entradas;
    EXPECT_EQ(flujo_.elementos[red.fin_elementos - 1].bit, energia) << entradas;
  }
  EXPECT_EQ(bobina.figura, plc::Figura::kBobina);
}

TEST(Escalera, TheWordsAProgramUsesAreListedInOrder) {
  const plc::Programa p = Leer(
      "LD 000.01\nAND 253.13\nOR HR 05.00\nOUT 100.02\nLD TR 0\nOUT 020.00\nLD 000.00\n"
      "TIM 003 #0010\nLD 000.00\nMOV(21) LR 02 001\nCMP(20) CNT 004 AR 03\nLD 000.00\n"
      "LD 000.01\nCNT 004 #0005\nEND\n");
  const std::vector<plc::PalabraUsada> esperadas = {
      {Area::kIR, 0}, {Area::kIR, 1}, {Area::kIR, 20}, {Area::kIR, 100}, {Area::kHR, 5},
      {Area::kLR, 2}, {Area::kAR, 3}, {Area::kTC, 3},  {Area::kTC, 4}};
  EXPECT_EQ(plc::PalabrasUsadas(p), esperadas);
}

// TIMH shows its present value as TIM does; ADD and INC the word they
// wrote; SFT, with no bit of its own, its power.
TEST_F(FlujoEscalera, TheNewBoxesShowTheirValues) {
  Cargar(
      "LD 000.00\nTIMH(15) 003 #0100\nLD 253.13\nADD(30) #0002 #0003 DM 0000\nINC(38) HR 05\n"
      "LD 000.00\nLD 000.01\nLD 000.02\nSFT(10) 200 200\nEND\n");
  Tras(1, 0);
  EXPECT_EQ(Tras(1, 300), "1 E0 1 E1 E1 1 0 0 E1");
  const auto& el = flujo_.elementos;
  ASSERT_EQ(el.size(), 10u);   // END too
  EXPECT_EQ(el[1].valor, 70);  // 1.00 s less 0.30 s
  EXPECT_EQ(el[3].valor, 5);
  EXPECT_EQ(el[4].valor, 2);  // two scans
}

}  // namespace
