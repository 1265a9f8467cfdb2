// Reading programs in Omron mnemonics: the forms an operand or an
// instruction may take, and what the reader says about everything else.
#include "plc/programa.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "io/fichero_programa.h"

namespace {

using plc::Area;
using plc::Codigo;

plc::Programa Leer(const std::string& texto) {
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_EQ(leido.errores, std::vector<std::string>()) << texto;
  return leido.programa.value_or(plc::Programa{});
}

TEST(LeerPrograma, FormasDeUnBit) {
  const struct {
    const char* texto;
    bool tr;
    Area area;
    int palabra;
    int bit;
  } casos[] = {
      {"000.00", false, Area::kIR, 0, 0},     {"0.00", false, Area::kIR, 0, 0},
      {"00000", false, Area::kIR, 0, 0},      {"0000.00", false, Area::kIR, 0, 0},
      {"100.15", false, Area::kIR, 100, 15},  {"10015", false, Area::kIR, 100, 15},
      {"1.05", false, Area::kIR, 1, 5},       {"105", false, Area::kIR, 1, 5},
      {"0255.07", false, Area::kIR, 255, 7},  {"253.13", false, Area::kIR, 253, 13},
      {"HR 10.05", false, Area::kHR, 10, 5},  {"HR 1005", false, Area::kHR, 10, 5},
      {"hr10.05", false, Area::kHR, 10, 5},   {"HR 99.15", false, Area::kHR, 99, 15},
      {"LR 63.15", false, Area::kLR, 63, 15}, {"AR 27.00", false, Area::kAR, 27, 0},
      {"AR 2700", false, Area::kAR, 27, 0},   {"TIM 000", false, Area::kTC, 0, 0},
      {"TIM 511", false, Area::kTC, 511, 0},  {"CNT 5", false, Area::kTC, 5, 0},
      {"tim007", false, Area::kTC, 7, 0},     {"TR 0", true, Area::kIR, 0, 0},
      {"TR7", true, Area::kIR, 7, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const plc::Programa p = Leer(std::string("LD ") + c.texto + "\nOUT 100.00\nEND\n");
    ASSERT_EQ(p.instrucciones.size(), 3u);
    const plc::OperandoBit& b = p.instrucciones[0].bit;
    EXPECT_EQ(b.tr, c.tr);
    EXPECT_EQ(b.area, c.area);
    EXPECT_EQ(b.palabra, c.palabra);
    EXPECT_EQ(b.bit, c.bit);
  }
}

TEST(LeerPrograma, FormasDeUnaPalabra) {
  const struct {
    const char* texto;
    bool constante;
    Area area;
    int palabra;
    std::uint16_t valor;
  } casos[] = {
      {"#00FF", true, Area::kIR, 0, 0x00FF}, {"#ff", true, Area::kIR, 0, 0x00FF},
      {"#1", true, Area::kIR, 0, 1},         {"100", false, Area::kIR, 100, 0},
      {"0100", false, Area::kIR, 100, 0},    {"0", false, Area::kIR, 0, 0},
      {"255", false, Area::kIR, 255, 0},     {"HR 05", false, Area::kHR, 5, 0},
      {"HR99", false, Area::kHR, 99, 0},     {"LR 63", false, Area::kLR, 63, 0},
      {"AR 27", false, Area::kAR, 27, 0},    {"TIM 000", false, Area::kTC, 0, 0},
      {"CNT 511", false, Area::kTC, 511, 0}, {"tim5", false, Area::kTC, 5, 0},
      {"DM 0000", false, Area::kDM, 0, 0},   {"dm1023", false, Area::kDM, 1023, 0},
      {"DM 12", false, Area::kDM, 12, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const plc::Programa p = Leer(std::string("LD 253.13\nCMP(20) ") + c.texto + " 010\nEND\n");
    ASSERT_EQ(p.instrucciones.size(), 3u);
    const plc::OperandoPalabra& w = p.instrucciones[1].primero;
    EXPECT_EQ(w.constante, c.constante);
    if (c.constante) {
      EXPECT_EQ(w.valor, c.valor);
    } else {
      EXPECT_EQ(w.area, c.area);
      EXPECT_EQ(w.palabra, c.palabra);
    }
  }
}

// Names with or without their function code, in any case, with a step
// number in front, comments, commas and tabs.
TEST(LeerPrograma, FormasDeLasInstrucciones) {
  const plc::Programa p = Leer(
      "; a comment line\n"
      "\n"
      "00000 LD 000.00   ; step numbers as the software lists them\n"
      "ld not 000.01\n"
      "AND LD\n"
      "\tLD 000.02\n"
      "OR NOT 000.03\n"
      "or ld\n"
      "OUT NOT 100.00\n"
      "LD 000.00\n"
      "LD 000.01\n"
      "KEEP(11) 100.01\n"
      "LD 000.00\n"
      "LD 000.01\n"
      "KEEP 100.02\n"
      "LD 000.00\n"
      "DIFU (13) 100.03\n"
      "LD 000.00\n"
      "MOV(21) #0001, HR 01\n"
      "LD 000.00\n"
      "TIM 001 HR 02\n"
      "LD 000.00\n"
      "LD 000.01\n"
      "LD 000.02\n"
      "CNTR 002 #0010\n"
      "NOP\n"
      "End(01)\n"
      "LD nothing at all after END is read\n");
  const std::vector<Codigo> esperados = {
      Codigo::kLd,   Codigo::kLdNot,  Codigo::kAndLd, Codigo::kLd,  Codigo::kOrNot,
      Codigo::kOrLd, Codigo::kOutNot, Codigo::kLd,    Codigo::kLd,  Codigo::kKeep,
      Codigo::kLd,   Codigo::kLd,     Codigo::kKeep,  Codigo::kLd,  Codigo::kDifu,
      Codigo::kLd,   Codigo::kMov,    Codigo::kLd,    Codigo::kTim, Codigo::kLd,
      Codigo::kLd,   Codigo::kLd,     Codigo::kCntr,  Codigo::kNop, Codigo::kEnd,
  };
  std::vector<Codigo> leidos;
  for (const auto& ins : p.instrucciones) leidos.push_back(ins.codigo);
  EXPECT_EQ(leidos, esperados);
  ASSERT_EQ(p.instrucciones.size(), esperados.size());
  EXPECT_EQ(p.instrucciones[0].linea, 3);
  EXPECT_EQ(p.instrucciones[16].segundo.area, Area::kHR);
  EXPECT_EQ(p.instrucciones[18].numero, 1);
  EXPECT_FALSE(p.instrucciones[18].primero.constante);
  EXPECT_EQ(p.instrucciones[22].primero.valor, 0x0010);
  // Where a new rung starts: after an output, not inside a block.
  EXPECT_TRUE(p.instrucciones[0].empieza_red);
  EXPECT_FALSE(p.instrucciones[1].empieza_red);
  EXPECT_TRUE(p.instrucciones[7].empieza_red);
  EXPECT_FALSE(p.instrucciones[8].empieza_red);
}

// The data instructions: their operands, and "@" where it is taken.
TEST(LeerPrograma, InstruccionesDeDatosYDiferenciadas) {
  const plc::Programa p = Leer(
      "LD 000.00\n"
      "TIMH(15) 003 DM 0010\n"
      "LD 000.00\nLD 000.01\nLD 000.02\n"
      "SFT 200 202\n"
      "LD 000.00\n"
      "@ADD(30) DM 0000 #0001 HR 05\n"
      "SUB(31) 010 TIM 003 DM 0001\n"
      "@inc DM 0002\n"
      "DEC(39) LR 00\n"
      "@CLC(41)\n"
      "STC\n"
      "@MOV(21) #0000 DM 1023\n"
      "END\n");
  const std::vector<Codigo> esperados = {
      Codigo::kLd,  Codigo::kTimh, Codigo::kLd,  Codigo::kLd,  Codigo::kLd,
      Codigo::kSft, Codigo::kLd,   Codigo::kAdd, Codigo::kSub, Codigo::kInc,
      Codigo::kDec, Codigo::kClc,  Codigo::kStc, Codigo::kMov, Codigo::kEnd,
  };
  std::vector<Codigo> leidos;
  std::string diferenciadas;
  for (const auto& ins : p.instrucciones) {
    leidos.push_back(ins.codigo);
    diferenciadas += ins.diferenciada ? '@' : '.';
  }
  EXPECT_EQ(leidos, esperados);
  EXPECT_EQ(diferenciadas, ".......@.@.@.@.");
  ASSERT_EQ(p.instrucciones.size(), esperados.size());
  const auto& timh = p.instrucciones[1];
  EXPECT_EQ(timh.numero, 3);
  EXPECT_EQ(timh.primero.area, Area::kDM);
  EXPECT_EQ(timh.primero.palabra, 10);
  const auto& sft = p.instrucciones[5];
  EXPECT_EQ(sft.primero.palabra, 200);
  EXPECT_EQ(sft.segundo.palabra, 202);
  const auto& add = p.instrucciones[7];
  EXPECT_EQ(add.primero.area, Area::kDM);
  EXPECT_TRUE(add.segundo.constante);
  EXPECT_EQ(add.tercero.area, Area::kHR);
  EXPECT_EQ(add.tercero.palabra, 5);
  EXPECT_EQ(p.instrucciones[8].segundo.area, Area::kTC);
  EXPECT_EQ(p.instrucciones[9].primero.palabra, 2);
  EXPECT_EQ(plc::NombreInstruccion(add), "@ADD(30)");
  EXPECT_EQ(plc::NombreInstruccion(p.instrucciones[8]), "SUB(31)");
}

TEST(LeerPrograma, SaltosEmparejados) {
  const plc::Programa p = Leer(
      "LD 000.00\nJMP(04) 00\nLD 000.01\nJMP(04) #00\nJME(05) 00\n"
      "LD 000.00\nJMP(04) 49\nJME(05) 49\nLD 000.00\nJMP 00\nJME 00\nEND\n");
  EXPECT_EQ(p.instrucciones[1].destino, 4);
  EXPECT_EQ(p.instrucciones[3].destino, 4);
  EXPECT_EQ(p.instrucciones[6].destino, 7);
  EXPECT_EQ(p.instrucciones[9].destino, 10);
}

// Every mistake, with its line and what was expected; the program is
// refused as a whole.
// A name mistyped is answered with the instructions it is closest to, not
// with the whole set; one like none of them says where the set is.
TEST(LeerPrograma, AnUnknownInstructionNamesTheClosestOnes) {
  const struct {
    std::string nombre, sugerencia;
  } casos[] = {
      {"LDD", "¿querías decir LD o ADD(30)?"},  // one letter from each
      {"OUTT", "¿querías decir OUT?"},
      {"KEPP", "¿querías decir KEEP(11)?"},
      {"DIFF", "¿querías decir DIFU(13) o DIFD(14)?"},
      {"RESET", "¿querías decir RSET?"},
      {"SALTA", "no es del CQM1 simulado (las que emula están en «man maqueta-plc»)"},
      {"XYZZYQ", "no es del CQM1 simulado (las que emula están en «man maqueta-plc»)"},
  };
  for (const auto& c : casos) {
    const plc::ProgramaLeido leido = plc::LeerPrograma("LD 000.00\n" + c.nombre + " 100.00\nEND\n");
    ASSERT_EQ(leido.errores.size(), 1u) << c.nombre;
    EXPECT_EQ(leido.errores[0],
              "línea 2: instrucción desconocida «" + c.nombre + "»: " + c.sugerencia);
  }
}

TEST(LeerPrograma, Errores) {
  const struct {
    std::string texto;
    std::vector<std::string> errores;
  } casos[] = {
      {"LD 000.00\nOUT 100.00\n", {"falta END(01) al final del programa"}},
      {"", {"falta END(01) al final del programa"}},
      {"LD 000.00\nSALTA 100.00\nEND\n",
       {"línea 2: instrucción desconocida «SALTA»: no es del CQM1 simulado (las que emula "
        "están en «man maqueta-plc»)"}},
      {"LD 000.00\nKEEP(12) 100.00\nEND\n", {"línea 2: KEEP lleva el código de función 11, no 12"}},
      {"LD(01) 000.00\nEND\n", {"línea 1: LD no lleva código de función"}},
      {"LD 000.00\nKEEP(1) 100.00\nEND\n",
       {"línea 2: «(1)»: el código de función se escribe con dos cifras entre paréntesis, "
        "como KEEP(11)"}},
      {"LD 000.00\n@CMP(20) #0001 100\nEND\n",
       {"línea 2: CMP(20) no tiene forma diferenciada (@); la tienen MOV(21), ADD(30), SUB(31), "
        "INC(38), DEC(39), STC(40) y CLC(41)"}},
      {"LD\nEND\n",
       {"línea 1: a LD le falta su operando: se esperaba un bit como 000.01, 0.01, 00001, "
        "0000.01, HR 10.05 o TIM 000"}},
      {"LD 000.00 000.01\nEND\n",
       {"línea 1: sobra «000.01» tras LD: se esperaba un bit como 000.01, 0.01, 00001, "
        "0000.01, HR 10.05 o TIM 000"}},
      {"LD 000.00\nOUT 100.00\nEND 5\n",
       {"línea 3: sobra «5» tras END(01), que no lleva operandos"}},
      {"LD 000.16\nEND\n", {"línea 1: «000.16»: el bit va de 00 a 15"}},
      {"LD 256.00\nEND\n", {"línea 1: «256.00»: la palabra va de 000 a 255"}},
      {"LD HR 100.00\nEND\n", {"línea 1: «HR 100.00»: la palabra va de HR 00 a HR 99"}},
      {"LD LR 64.00\nEND\n", {"línea 1: «LR 64.00»: la palabra va de LR 00 a LR 63"}},
      {"LD AR 28.00\nEND\n", {"línea 1: «AR 28.00»: la palabra va de AR 00 a AR 27"}},
      {"LD 10\nEND\n",
       {"línea 1: «10» no es un bit: se esperaba un bit como 000.01, 0.01, 00001, 0000.01, "
        "HR 10.05 o TIM 000"}},
      {"LD 000.1\nEND\n",
       {"línea 1: «000.1» no es un bit: se esperaba un bit como 000.01, 0.01, 00001, 0000.01, "
        "HR 10.05 o TIM 000"}},
      {"LD A.00\nEND\n",
       {"línea 1: «A.00» no es un bit: se esperaba un bit como 000.01, 0.01, 00001, 0000.01, "
        "HR 10.05 o TIM 000"}},
      {"LD TIM 512\nEND\n", {"línea 1: «TIM 512»: se esperaba TIM 000 a TIM 511"}},
      {"LD TR 8\nEND\n", {"línea 1: «TR 8»: se esperaba TR 0 a TR 7"}},
      {"LD DM 0010\nEND\n",
       {"línea 1: «DM 0010»: el área DM no tiene bits; sus palabras se usan en MOV(21), CMP(20), "
        "ADD(30)... o como consigna"}},
      {"LD 000.00\nMOV(21) #0001 DM 1024\nEND\n",
       {"línea 2: «DM 1024»: se esperaba DM 0000 a DM 1023"}},
      {"LD 000.00\nADD(30) #0001 #0002\nEND\n",
       {"línea 2: a ADD(30) le falta un operando: se esperaba dos palabras o constantes en BCD "
        "y la palabra del resultado"}},
      {"LD 000.00\nADD(30) DM 0000 #0001 #0002\nEND\n",
       {"línea 2: ADD(30) no puede escribir en la constante «#0002»"}},
      {"LD 000.00\nINC(38) TIM 000\nEND\n",
       {"línea 2: INC(38) no puede escribir en «TIM 000»: el valor actual de un temporizador o "
        "contador sólo lo escribe MOV(21)"}},
      {"LD 000.00\nLD 000.01\nSFT(10) 200 201\nEND\n",
       {"línea 3: SFT(10) necesita 3 condiciones, cada una empezada por LD (dato, "
        "desplazamiento y puesta a cero), y hay 2"}},
      {"LD 000.00\nLD 000.01\nLD 000.02\nSFT(10) 201 200\nEND\n",
       {"línea 4: SFT(10) va de la primera palabra a la última: «201» va después de «200»"}},
      {"LD 000.00\nLD 000.01\nLD 000.02\nSFT(10) 200 HR 01\nEND\n",
       {"línea 4: las palabras de SFT(10), «200» y «HR 01», han de ser de la misma área"}},
      {"LD 000.00\nLD 000.01\nLD 000.02\nSFT(10) DM 0000 DM 0001\nEND\n",
       {"línea 4: SFT(10) desplaza bits de palabras IR, HR, LR o AR, no «DM 0000»"}},
      {"LD 000.00\nTIMH(15) 001 #0010\nLD 000.01\nTIM 001 #0010\nEND\n",
       {"línea 4: el número 001 de TIM ya se usa en la línea 2"}},
      {"LD 000.00\nAND TR 0\nOUT 100.00\nEND\n", {"línea 2: «TR 0»: TR sólo se usa con LD y OUT"}},
      {"LD 000.00\nSET TR 0\nEND\n", {"línea 2: «TR 0»: TR sólo se usa con LD y OUT"}},
      {"LD 000.00\nOUT 253.13\nEND\n",
       {"línea 2: OUT no puede escribir en «253.13»: las palabras 253 a 255 son de sólo "
        "lectura"}},
      {"LD 000.00\nOUT TIM 000\nEND\n",
       {"línea 2: OUT no puede escribir en «TIM 000»: el bit de fin sólo lo cambia su TIM o su "
        "CNT"}},
      {"AND 000.00\nOUT 100.00\nEND\n",
       {"línea 1: AND sin condición antes: una red empieza por LD"}},
      {"AND 000.00\nLD 000.01\nAND 000.02\nOUT 100.00\nLD 000.03\nLD 000.04\nOUT 100.01\nEND\n",
       {"línea 1: AND sin condición antes: una red empieza por LD",
        "línea 7: quedan bloques sin unir antes de OUT: falta AND LD u OR LD"}},
      {"OUT 100.00\nEND\n", {"línea 1: OUT necesita una condición antes: falta LD"}},
      {"LD 000.00\nOR LD\nOUT 100.00\nEND\n",
       {"línea 2: OR LD une los dos últimos bloques empezados por LD, y no los hay"}},
      {"LD 000.00\nLD 000.01\nOUT 100.00\nEND\n",
       {"línea 3: quedan bloques sin unir antes de OUT: falta AND LD u OR LD"}},
      {"LD 000.00\nKEEP(11) 100.00\nEND\n",
       {"línea 2: KEEP(11) necesita 2 condiciones, cada una empezada por LD (puesta y "
        "borrado), y hay 1"}},
      {"LD 000.00\nCNT 001 #0005\nEND\n",
       {"línea 2: CNT necesita 2 condiciones, cada una empezada por LD (cuenta y puesta a "
        "cero), y hay 1"}},
      {"LD 000.00\nLD 000.01\nCNTR(12) 001 #0005\nEND\n",
       {"línea 3: CNTR(12) necesita 3 condiciones, cada una empezada por LD (subir, bajar y "
        "puesta a cero), y hay 2"}},
      {"LD 000.00\nLD 000.01\nKEEP(11) 100.00\nAND 000.02\nOUT 100.01\nEND\n",
       {"línea 4: AND sin condición antes: una red empieza por LD"}},
      {"LD 000.00\nTIM 512 #0010\nEND\n", {"línea 2: «512»: se esperaba un número de 000 a 511"}},
      {"LD 000.00\nTIM 001 #00A0\nEND\n",
       {"línea 2: «#00A0» no es una consigna: se esperaba de #0000 a #9999 (BCD) o una "
        "palabra"}},
      {"LD 000.00\nTIM 001\nEND\n",
       {"línea 2: a TIM le falta un operando: se esperaba un número de 000 a 511 y su "
        "consigna, de #0000 a #9999 o una palabra"}},
      {"LD 000.00\nTIM 001 #0010\nLD 000.01\nLD 000.02\nCNT 001 #0003\nEND\n",
       {"línea 5: el número 001 de CNT ya se usa en la línea 2"}},
      {"LD 000.00\nMOV(21) #12345 100\nEND\n",
       {"línea 2: «#12345» no es una constante: se esperaba # y hasta cuatro cifras "
        "hexadecimales, de #0000 a #FFFF"}},
      {"LD 000.00\nMOV(21) 100 #0001\nEND\n",
       {"línea 2: MOV(21) no puede escribir en la constante «#0001»"}},
      {"LD 000.00\nMOV(21) 100 254\nEND\n",
       {"línea 2: MOV(21) no puede escribir en «254»: las palabras 253 a 255 son de sólo "
        "lectura"}},
      {"LD 000.00\nCMP(20) 100.01 #0001\nEND\n",
       {"línea 2: «100.01» no es una palabra: se esperaba una palabra (000 a 255, HR 00 a 99, "
        "LR 00 a 63, AR 00 a 27, DM 0000 a 1023, TIM 000 o CNT 000) o una constante como "
        "#00FF"}},
      {"LD 000.00\nCMP(20) CNT 512 #0001\nEND\n",
       {"línea 2: «CNT 512»: se esperaba CNT 000 a CNT 511"}},
      {"LD 000.00\nTIM 001 TIM 000\nEND\n",
       {"línea 2: «TIM 000»: la consigna no puede ser el valor actual de un temporizador o "
        "contador; se esperaba de #0000 a #9999 (BCD) o una palabra"}},
      {"LD 000.00\nTIM 001 0300\nEND\n",
       {"línea 2: «0300»: la palabra va de 000 a 255; una consigna constante lleva #, como "
        "#0300"}},
      {"LD 000.00\nJMP(04) 50\nEND\n",
       {"línea 2: «50»: se esperaba un número de salto de 00 a 49"}},
      {"LD 000.00\nJMP(04) 01\nLD 000.01\nOUT 100.00\nEND\n",
       {"línea 2: JMP(04) 01 sin su JME(05) 01 después"}},
      {"JME(05) 01\nLD 000.00\nJMP(04) 01\nJME(05) 01\nEND\n",
       {"línea 1: JME(05) 01 sin un JMP(04) 01 antes"}},
      {"LD 000.00\nJMP 02\nJME 02\nLD 000.00\nJMP 02\nJME 02\nEND\n",
       {"línea 5: JMP(04) 02 ya se usa en la línea 2",
        "línea 6: JME(05) 02 ya se usa en la línea 3"}},
      {"LD 000.00\nIL(02)\nLD 000.01\nOUT 100.00\nEND\n",
       {"línea 2: IL(02) sin su ILC(03) después"}},
      {"LD 000.00\nOUT 100.00\nILC(03)\nEND\n", {"línea 3: ILC(03) sin un IL(02) antes"}},
      {"LD 000.00\nSALTA 1\nOUT 300.00\nEND\n",
       {"línea 2: instrucción desconocida «SALTA»: no es del CQM1 simulado (las que emula "
        "están en «man maqueta-plc»)",
        "línea 3: «300.00»: la palabra va de 000 a 255"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const plc::ProgramaLeido leido = plc::LeerPrograma(c.texto);
    EXPECT_EQ(leido.errores, c.errores);
    EXPECT_FALSE(leido.programa.has_value());
  }
}

// One mistake is reported once, on its line: the lines after it are judged
// as if it had been the instruction it names, or, when it names none, as
// if it were not there.
TEST(LeerPrograma, UnErrorNoTraeOtros) {
  const struct {
    std::string texto;
    std::vector<std::string> errores;
  } casos[] = {
      {"LD 0.0\nOUT 100.00\nEND\n",
       {"línea 1: «0.0» no es un bit: se esperaba un bit como 000.01, 0.01, 00001, 0000.01, "
        "HR 10.05 o TIM 000"}},
      {"LD\nAND 000.01\nOUT 100.00\nEND\n",
       {"línea 1: a LD le falta su operando: se esperaba un bit como 000.01, 0.01, 00001, "
        "0000.01, HR 10.05 o TIM 000"}},
      {"LD 000.00\nOUT 100.00\nEND(1)\n",
       {"línea 3: «(1)»: el código de función se escribe con dos cifras entre paréntesis, "
        "como KEEP(11)"}},
      {"LD 000.00\nLD 000.01\nKEEP(12) 100.00\nEND(01)\n",
       {"línea 3: KEEP lleva el código de función 11, no 12"}},
      {"LD 000.00\nKEEP(12) 100.16\nEND(01)\n",  // three faults, one line: the first
       {"línea 2: KEEP lleva el código de función 11, no 12"}},
      {"@LD 000.00\nOUT 100.00\nEND\n",
       {"línea 1: LD no tiene forma diferenciada (@); la tienen MOV(21), ADD(30), SUB(31), "
        "INC(38), DEC(39), STC(40) y CLC(41)"}},
      {"LD 000.00 000.01\nOUT 100.00\nEND\n",
       {"línea 1: sobra «000.01» tras LD: se esperaba un bit como 000.01, 0.01, 00001, "
        "0000.01, HR 10.05 o TIM 000"}},
      {"LDD 000.00\nAND 000.01\nOUT 100.00\nLD 000.02\nOUT 100.01\nEND\n",
       {"línea 1: instrucción desconocida «LDD»: ¿querías decir LD o ADD(30)?"}},
      {"LD 000.00\nJMP(04) 5O\nLD 000.01\nOUT 100.00\nJME(05) 05\nEND\n",
       {"línea 2: «5O»: se esperaba un número de salto de 00 a 49"}},
      {"LD 000.00\nIL(02) 5\nLD 000.01\nOUT 100.00\nILC(03)\nEND\n",
       {"línea 2: sobra «5» tras IL(02), que no lleva operandos"}},
      // A set value that is wrong still takes its number: a second use of it
      // is a mistake of its own.
      {"LD 000.00\nTIM 001 #00A0\nLD 000.00\nTIM 001 #0010\nEND\n",
       {"línea 2: «#00A0» no es una consigna: se esperaba de #0000 a #9999 (BCD) o una palabra",
        "línea 4: el número 001 de TIM ya se usa en la línea 2"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const plc::ProgramaLeido leido = plc::LeerPrograma(c.texto);
    EXPECT_EQ(leido.errores, c.errores);
    EXPECT_FALSE(leido.programa.has_value());
  }
}

// Files as editors save them: with a byte-order mark, with CR, CRLF or LF
// line ends; the lines are counted the same.
TEST(LeerPrograma, FinesDeLineaYMarcaDeOrden) {
  const std::string lineas[] = {"; prueba", "LD 000.00", "", "OUT 100.16", "END(01)"};
  for (const std::string fin : {"\n", "\r\n", "\r"}) {
    for (const bool marca : {false, true}) {
      std::string texto = marca ? "\xEF\xBB\xBF" : "";
      for (const std::string& l : lineas) texto += l + fin;
      SCOPED_TRACE(testing::PrintToString(texto));
      EXPECT_EQ(plc::LeerPrograma(texto).errores,
                std::vector<std::string>{"línea 4: «100.16»: el bit va de 00 a 15"});
      texto.replace(texto.find("100.16"), 6, "100.01");
      const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
      ASSERT_TRUE(leido.programa);
      ASSERT_EQ(leido.programa->instrucciones.size(), 3u);
      EXPECT_EQ(leido.programa->instrucciones[2].linea, 5);
    }
  }
  // Mixed, and a mark with no program after it.
  EXPECT_EQ(plc::LeerPrograma("LD 000.00\r\n\rOUT 100.00\nEND 1\r\n").errores,
            std::vector<std::string>{"línea 4: sobra «1» tras END(01), que no lleva operandos"});
  EXPECT_EQ(plc::LeerPrograma("\xEF\xBB\xBF").errores,
            std::vector<std::string>{"falta END(01) al final del programa"});
}

// What a message quotes of the student's text: at most 40 characters, the
// bytes a terminal would act on shown as \xNN.
TEST(LeerPrograma, LoQueSeCitaEsLegible) {
  const struct {
    std::string palabra;
    std::string citada;
  } casos[] = {
      {"L\x1B[2JD", "L\\x1B[2JD"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"SALTAÑ", "SALTAÑ"},
      {"SALTA\xFF\xC3", "SALTA\\xFF\\xC3"},
      {std::string(39, 'A') + "Ñ", std::string(39, 'A') + "Ñ"},
      {std::string(41, 'A'), std::string(40, 'A') + "…"},
      {std::string(1000000, 'B'), std::string(40, 'B') + "…"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.citada);
    const std::vector<std::string> errores =
        plc::LeerPrograma(c.palabra + " 000.00\nEND\n").errores;
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_EQ(errores[0].rfind("línea 1: instrucción desconocida «" + c.citada + "»: ", 0), 0u)
        << errores[0];
  }
}

TEST(LeerPrograma, TextoDemasiadoLargo) {
  std::string texto = "LD 000.00\nOUT 100.00\nEND\n;";
  texto.resize(plc::kTamanoMaximoPrograma, 'x');
  EXPECT_TRUE(plc::LeerPrograma(texto).programa) << "1 MiB is read";
  texto += 'x';
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_FALSE(leido.programa);
  EXPECT_EQ(leido.errores, std::vector<std::string>{"el texto ocupa más de 1 MiB, el máximo para "
                                                    "un programa: no se lee (¿es el fichero "
                                                    "correcto?)"});
}

// Traps that are no errors: the program loads, and each comes with its line.
TEST(LeerPrograma, Avisos) {
  using plc::Aviso;
  const struct {
    std::string texto;
    std::vector<Aviso> avisos;
  } casos[] = {
      {"LD 000.00\nOUT 100.00\nEND(01)\n\n; más\nLD 000.01\nOUT 100.01\n",
       {{6, "lo que sigue al END(01) de la línea 3 no se lee: el programa acaba en END(01)"}}},
      {"LD 000.00\nOUT 100.00\nEND(01)\n; sólo comentarios\n\n", {}},
      {"LD 000.00\nOUT 100.02\nLD 000.01\nOUT NOT 10002\nLD 000.02\nOUT 100.02\nEND\n",
       {{4,
         "OUT NOT 100.02 escribe el mismo bit que el OUT de la línea 2: en cada ciclo queda "
         "lo que escriba el último"},
        {6,
         "OUT 100.02 escribe el mismo bit que el OUT de la línea 2: en cada ciclo queda lo "
         "que escriba el último"}}},
      {"LD 000.00\nOUT HR 10.05\nLD 000.01\nOUT HR 1005\nEND\n",
       {{4,
         "OUT HR 10.05 escribe el mismo bit que el OUT de la línea 2: en cada ciclo queda lo "
         "que escriba el último"}}},
      // TR bits are meant to be written again; SET, RSET and KEEP share bits.
      {"LD 000.00\nOUT TR 0\nLD TR 0\nOUT 100.00\nLD 000.01\nOUT TR 0\nLD TR 0\nSET 100.01\n"
       "LD 000.02\nRSET 100.01\nLD 000.00\nLD 000.01\nKEEP(11) 100.01\nEND\n",
       {}},
      {"LD 000.00\nTIM 000 0020\nEND\n",
       {{2,
         "la consigna de TIM 000 es lo que valga la palabra 020, no el número 0020: una "
         "constante lleva #, como #0020"}}},
      {"LD 000.00\nLD 000.01\nCNT 002 5\nEND\n",
       {{3,
         "la consigna de CNT 002 es lo que valga la palabra 005, no el número 5: una "
         "constante lleva #, como #0005"}}},
      {"LD 000.00\nTIM 001 HR 02\nEND\n", {}},  // plainly a word
      {"LD 000.00\nTIM 001 DM 0002\nEND\n", {}},
      // INC and DEC without "@" count scans, not presses.
      {"LD 000.00\nINC(38) DM 0000\nLD 000.01\n@DEC(39) DM 0001\nLD 000.02\nDEC 010\nEND\n",
       {{2,
         "INC(38) cambia «DM 0000» en cada ciclo mientras su condición está a ON; para una vez "
         "por pulsación, @INC(38)"},
        {6,
         "DEC(39) cambia «010» en cada ciclo mientras su condición está a ON; para una vez por "
         "pulsación, @DEC(39)"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const plc::ProgramaLeido leido = plc::LeerPrograma(c.texto);
    EXPECT_TRUE(leido.programa.has_value());
    EXPECT_EQ(leido.errores, std::vector<std::string>());
    EXPECT_EQ(leido.avisos, c.avisos);
  }
  // They come with errors too, in their own list.
  const plc::ProgramaLeido leido =
      plc::LeerPrograma("LD 000.00\nOUT 100.00\nOUT 100.00\nOUT 100.16\nEND\n");
  EXPECT_EQ(leido.errores, std::vector<std::string>{"línea 4: «100.16»: el bit va de 00 a 15"});
  EXPECT_EQ(leido.avisos.size(), 1u);
  EXPECT_EQ(plc::TextoAviso(leido.avisos.at(0)),
            "línea 3: OUT 100.00 escribe el mismo bit que el OUT de la línea 2: en cada ciclo "
            "queda lo que escriba el último");
}

// Past 50 warnings one notice says there are more, and it too names a line:
// the first one left out.
TEST(LeerPrograma, AvisosMaximos) {
  std::string texto = "LD 000.00\n";
  for (int i = 0; i < 53; ++i) texto += "OUT 100.00\n";  // lines 2 to 54; from 3 on, warned
  texto += "END(01)\n";
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_TRUE(leido.programa.has_value());
  ASSERT_EQ(leido.avisos.size(), 51u);
  EXPECT_EQ(leido.avisos.at(0).linea, 3);
  EXPECT_EQ(leido.avisos.at(49).linea, 52);
  EXPECT_EQ(plc::TextoAviso(leido.avisos.at(50)),
            "línea 53: hay más avisos; se muestran los primeros 50");
}

TEST(LeerPrograma, DeUnFichero) {
  char ruta[] = "/tmp/maqueta-programa-XXXXXX";
  const int fd = ::mkstemp(ruta);
  ASSERT_GE(fd, 0);
  const std::string texto = "LD 000.00\nOUT 100.00\nEND(01)\n";
  ASSERT_EQ(::write(fd, texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
  ::close(fd);
  const plc::ProgramaLeido leido = io::LeerFicheroPrograma(ruta);
  EXPECT_TRUE(leido.errores.empty());
  ASSERT_TRUE(leido.programa);
  EXPECT_EQ(leido.programa->instrucciones.size(), 3u);
  ::unlink(ruta);
  EXPECT_EQ(
      io::LeerFicheroPrograma(ruta).errores,
      std::vector<std::string>{std::string("no se pudo leer el programa ") + ruta + ": no existe"});
  // Nothing that is not a regular file is read, nor waited for: a FIFO
  // nobody writes is refused, not read as an empty program.
  EXPECT_EQ(io::LeerFicheroPrograma("/tmp").errores,
            std::vector<std::string>{"no se pudo leer el programa /tmp: es una carpeta, no un "
                                     "fichero"});
  EXPECT_EQ(io::LeerFicheroPrograma("/dev/zero").errores,
            std::vector<std::string>{"no se pudo leer el programa /dev/zero: es un dispositivo, "
                                     "no un fichero normal"});
  ASSERT_EQ(::mkfifo(ruta, 0600), 0);
  EXPECT_EQ(io::LeerFicheroPrograma(ruta).errores,
            std::vector<std::string>{std::string("no se pudo leer el programa ") + ruta +
                                     ": es una tubería (FIFO), no un fichero normal"});
  ::unlink(ruta);
  // A file past the limit is not read at all.
  const int grande = ::open(ruta, O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(grande, 0);
  ASSERT_EQ(::ftruncate(grande, static_cast<off_t>(plc::kTamanoMaximoPrograma) + 1), 0);
  ::close(grande);
  EXPECT_EQ(io::LeerFicheroPrograma(ruta).errores,
            std::vector<std::string>{std::string("el programa ") + ruta +
                                     " ocupa más de 1 MiB, el máximo para un programa: no se lee "
                                     "(¿es el fichero correcto?)"});
  ::unlink(ruta);
}

TEST(LeerPrograma, NombresDeLasInstrucciones) {
  EXPECT_EQ(plc::NombreInstruccion(Codigo::kKeep), "KEEP(11)");
  EXPECT_EQ(plc::NombreInstruccion(Codigo::kIl), "IL(02)");
  EXPECT_EQ(plc::NombreInstruccion(Codigo::kNop), "NOP(00)");
  EXPECT_EQ(plc::NombreInstruccion(Codigo::kAndNot), "AND NOT");
  EXPECT_EQ(plc::NombreInstruccion(Codigo::kTim), "TIM");
}

}  // namespace
