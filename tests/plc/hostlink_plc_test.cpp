// The emulator is the other end of every serial test: its own answers are
// checked here against the worked frames of the Host Link manuals.
#include "plc/hostlink_plc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cliente.h"

namespace {

using plc::Area;
using plc::PLCHostLink;

struct Intercambio {
  const char* orden;
  std::optional<std::string> respuesta;  // nothing: the PLC stays silent
};

void Comprobar(PLCHostLink& plc, const Intercambio& c) {
  EXPECT_EQ(plc.Atender(c.orden), c.respuesta) << c.orden;
}

TEST(PLCHostLink, TramasDeLosManuales) {
  PLCHostLink plc;
  plc.PonerModo(plc::ModoPLC::kMonitor);
  plc.PonerPalabra(100, 0x0015);
  plc.PonerPalabra(0, 0x000A);
  const Intercambio casos[] = {
      {"@00RR0100000140*", "@00RR00001544*"}, {"@00RR0000000141*", "@00RR00000A31*"},
      {"@00WR000000FF45*", "@00WR0045*"},     {"@00KSCIO 0001003C*", "@00KS0058*"},
      {"@00KRCIO 0001003D*", "@00KR0059*"},   {"@00KC48*", "@00KC0048*"},
      {"@00SC0252*", "@00SC0050*"},           {"@00MM40*", "@00MM001140*"},
  };
  for (const auto& c : casos) Comprobar(plc, c);
  EXPECT_EQ(plc.Palabra(0), 0x00FF);
}

// MS, RH, RC, RG and WH with the frames of the C-mode manuals for the
// CQM1: a first word and a count in four decimal digits, data in four
// hexadecimal digits a word (RC: the BCD present value), one "1" or "0" a
// completion flag (RG); MS answers the mode in the leftmost byte.
TEST(PLCHostLink, EstadoHRYTemporizadoresYContadores) {
  PLCHostLink plc;  // RUN
  plc.Datos().PonerPalabra(Area::kHR, 10, 0x1234);
  plc.Datos().PonerValorActual(0, 0x0050);
  plc.Datos().PonerValorActual(1, 0x0011);
  plc.Datos().PonerValorActual(2, 0x0001);
  plc.Datos().PonerBit(Area::kTC, 0, 0, true);
  plc.Datos().PonerBit(Area::kTC, 2, 0, true);
  const Intercambio en_run[] = {
      {"@00MS5E*", "@00MS0002A02D*"},                  // RUN, program area 8 KB
      {"@00MSXX5E*", "@00MS145B*"},                    // MS takes no text
      {"@00RH0010000259*", "@00RH00123400005E*"},      // HR 10 and 11
      {"@00RC0000000352*", "@00RC0000500011000155*"},  // PVs of 000 to 002
      {"@00RG0000000451*", "@00RG00101055*"},          // flags of 000 to 003
      {"@00RH0099000258*", "@00RH155E*"},              // HR 99 and 100: past the area
      {"@00RC0511000256*", "@00RC1555*"},              // 511 and 512
      {"@00RG0000000055*", "@00RG1551*"},              // none
      {"@00RH00005A*", "@00RH145F*"},                  // no count
      {"@00WH00101234ABCD5E*", "@00WH015E*"},          // RUN: writes refused
  };
  for (const auto& c : en_run) Comprobar(plc, c);
  plc.PonerModo(plc::ModoPLC::kMonitor);
  const Intercambio en_monitor[] = {
      {"@00MS5E*", "@00MS0003A02C*"},
      {"@00WH00101234ABCD5E*", "@00WH005F*"},
      {"@00WH00990001FFFF5E*", "@00WH155B*"},  // HR 99 and 100
      {"@00WH00105E*", "@00WH145A*"},          // no data
  };
  for (const auto& c : en_monitor) Comprobar(plc, c);
  EXPECT_EQ(plc.Datos().Palabra(Area::kHR, 10), 0x1234);
  EXPECT_EQ(plc.Datos().Palabra(Area::kHR, 11), 0xABCD);
  EXPECT_EQ(plc.Datos().Palabra(Area::kHR, 99), 0) << "nothing written";
  plc.PonerModo(plc::ModoPLC::kProgram);
  Comprobar(plc, {"@00MS5E*", "@00MS0000A02F*"});
}

// RD and WD, the DM area, and RJ, the AR area: words in four decimal
// digits, data in four hexadecimal digits a word. This CQM1 has DM 0000 to 1023; RD reads a
// word of DM 1024 to 6655, which it lacks, as 0000, as the manuals say a
// CQM1 without them answers; WD writes 0000 to 1023, in MONITOR only.
TEST(PLCHostLink, AreasDMYAR) {
  PLCHostLink plc;  // RUN
  plc.Datos().PonerPalabra(Area::kDM, 0, 0x1234);
  plc.Datos().PonerPalabra(Area::kDM, 1023, 0x0042);
  const struct {
    std::string orden;
    std::string respuesta;  // without FCS and "*"
  } casos[] = {
      {"@00RD00000002", "@00RD0012340000"},
      {"@00RD10230002", "@00RD0000420000"},  // 1023, and 1024 that is not there
      {"@00RD66550001", "@00RD000000"},
      {"@00RD66550002", "@00RD15"},  // past DM 6655
      {"@00RD0000", "@00RD14"},
      {"@00RD00000001", "@00RD001234"},
      {"@00WD00100001", "@00WD01"},  // RUN: refused
      {"@00SC02", "@00SC00"},        // MONITOR
      {"@00WD00100001ABCD", "@00WD00"},
      {"@00WD10230001FFFF", "@00WD15"},  // 1023 and 1024
      {"@00WD0010001G", "@00WD15"},      // not hexadecimal
      {"@00RD00100002", "@00RD000001ABCD"},
      {"@00RJ00260002", "@00RJ0000000000"},  // AR 26 and 27
      {"@00RJ00270002", "@00RJ15"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(plc.Atender(Trama(c.orden)), c.respuesta + plc::Fcs(c.respuesta) + "*") << c.orden;
  }
  EXPECT_EQ(plc.Datos().Palabra(Area::kDM, 1023), 0x0042) << "nothing written";
  // More than 30 words come divided, as RR does.
  const std::string primera = *plc.Atender(Trama("@00RD00000040"));
  EXPECT_EQ(primera.size(), 7 + 30 * 4 + 2u);
  EXPECT_EQ(primera.substr(7, 4), "1234");
  const std::string segunda = *plc.Atender("");
  EXPECT_EQ(segunda.size(), 10 * 4 + 3u);
}

// RC and RH of more than 30 words come divided as RR does; RG carries 121
// flags in the first frame of a divided reply (131 characters with its CR),
// then up to 124.
TEST(PLCHostLink, LecturasLargasDeTemporizadoresYHR) {
  PLCHostLink plc;
  for (int n = 0; n < 512; ++n) {
    plc.Datos().PonerValorActual(n, static_cast<std::uint16_t>(0x1000 + n % 10));
    plc.Datos().PonerBit(Area::kTC, n, 0, n % 3 == 0);
  }
  std::string flags;
  for (int n = 0; n < 512; ++n) flags += n % 3 == 0 ? '1' : '0';
  const auto sin_asterisco = [](const std::string& t) { return t + plc::Fcs(t); };

  EXPECT_EQ(plc.Atender(Trama("@00RG00000120")), Trama("@00RG00" + flags.substr(0, 120)));
  EXPECT_EQ(plc.Atender(Trama("@00RG00000121")), sin_asterisco("@00RG00" + flags.substr(0, 120)));
  EXPECT_EQ(plc.Atender(""), Trama(flags.substr(120, 1)));
  const std::string primera = sin_asterisco("@00RG00" + flags.substr(0, 121));
  EXPECT_EQ(primera.size() + 1, 131u);
  EXPECT_EQ(plc.Atender(Trama("@00RG00000512")), primera);
  std::string leidos = primera.substr(7, 121);
  for (int k = 0; k < 3; ++k) {
    const std::optional<std::string> t = plc.Atender("");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, sin_asterisco(flags.substr(121 + 124 * k, 124)));
    leidos += t->substr(0, 124);
  }
  EXPECT_EQ(plc.Atender(""), Trama(flags.substr(493)));
  EXPECT_EQ(plc.Atender(""), std::nullopt);
  EXPECT_EQ(leidos + flags.substr(493), flags);

  std::string pvs;
  for (int n = 0; n < 31; ++n) pvs += "100" + std::to_string(n % 10);
  EXPECT_EQ(plc.Atender(Trama("@00RC00000031")), sin_asterisco("@00RC00" + pvs.substr(0, 120)));
  EXPECT_EQ(plc.Atender(""), Trama(pvs.substr(120)));
  EXPECT_EQ(plc.Atender(Trama("@00RH00000100")).value().substr(0, 7), "@00RH00");
  int tramas = 1;
  while (plc.Atender("")) ++tramas;
  EXPECT_EQ(tramas, 4) << "30 + 31 + 31 + 8 words";
}

TEST(PLCHostLink, ErroresYSilencios) {
  PLCHostLink plc;  // RUN
  const Intercambio casos[] = {
      {"@00RR0100000141*", "@00RR1342*"},    // FCS wrong
      {"@00RR010041*", "@00RR1445*"},        // text too short
      {"@00RR0100000140", "@00RR1445*"},     // no "*"
      {"@00RR0256000140*", "@00RR1544*"},    // past word 0255
      {"@00RR0250000740*", "@00RR1544*"},    // 0250 to 0256: past word 0255 too
      {"@00ZZ40*", "@00IC4A*"},              // unknown header
      {"@00WR000000FF45*", "@00WR0144*"},    // RUN: writes refused
      {"@00KSCIO 0001003C*", "@00KS0159*"},  // RUN: forcing refused
      {"@00SC0555*", "@00SC1554*"},          // no such mode
      {"@00MMXX40*", "@00MM1445*"},          // MM takes no text
      {"@00TSHOLA4D*", "@00TSHOLA4D*"},      // TS echoes, no end code
      {"@**", std::nullopt},                 // INITIALIZE
      {"@**KC", std::nullopt},               // not a command: still INITIALIZE
      {"@00XZ42*", std::nullopt},            // ABORT
      {"@01RR0100000141*", std::nullopt},    // another unit
      {"", std::nullopt},
      {"basura", std::nullopt},
  };
  for (const auto& c : casos) Comprobar(plc, c);
}

TEST(PLCHostLink, DatosFueraDeRangoEnModoMonitor) {
  PLCHostLink plc;
  plc.PonerModo(plc::ModoPLC::kMonitor);
  const Intercambio casos[] = {
      {"@00WR0253FFFF41*", "@00WR1541*"},      // CQM1 writes up to 0252
      {"@00WR000000fF65*", "@00WR1541*"},      // lower-case hexadecimal
      {"@00KSCIO 0016163D*", "@00KS155C*"},    // bit 16
      {"@00KSDM  00010050*", "@00KS155C*"},    // DM cannot be forced
      {"@00KSCIO 000100C*", "@00KS145D*"},     // one digit short
      {"@00WR00000001000246*", "@00WR0045*"},  // two words at once
  };
  for (const auto& c : casos) Comprobar(plc, c);
  EXPECT_EQ(plc.Palabra(0), 1);
  EXPECT_EQ(plc.Palabra(1), 2);
}

TEST(PLCHostLink, LosForzadosMandanHastaKC) {
  PLCHostLink plc;
  plc.PonerModo(plc::ModoPLC::kMonitor);
  plc.PonerPalabra(1, 0x0002);
  Comprobar(plc, {"@00KSCIO 0001003C*", "@00KS0058*"});  // set 0001.00
  Comprobar(plc, {"@00KRCIO 0001013C*", "@00KR0059*"});  // reset 0001.01
  EXPECT_EQ(plc.Forzados(1), 0x0003);
  EXPECT_EQ(plc.Palabra(1), 0x0001);
  plc.PonerPalabra(1, 0xFFFE);
  EXPECT_EQ(plc.Palabra(1), 0xFFFD);  // the program cannot change forced bits
  plc.Atender("@00KC48*");
  EXPECT_EQ(plc.Forzados(1), 0);
  EXPECT_EQ(plc.Palabra(1), 0xFFFD);  // they keep their state after KC
  plc.PonerPalabra(1, 0);
  EXPECT_EQ(plc.Palabra(1), 0);
}

TEST(PLCHostLink, UnaTramaLlegaA131CaracteresConSuAsteriscoYSuRetorno) {
  PLCHostLink plc;
  plc.PonerModo(plc::ModoPLC::kMonitor);
  const std::string texto_maximo(122, 'A');  // "@00TS" + 122 + FCS + "*" + CR = 131
  const std::string t130 = Trama("@00TS" + texto_maximo);
  ASSERT_EQ(t130.size() + 1, 131u);
  EXPECT_EQ(plc.Atender(t130), t130);
  EXPECT_EQ(plc.Atender(Trama("@00TS" + texto_maximo + "A")), Trama("@00TS18"));

  // WR: 29 words make 128 characters with the CR, 30 words 132.
  std::string datos;
  for (int i = 0; i < 30; ++i) datos += "0001";
  EXPECT_EQ(plc.Atender(Trama("@00WR0010" + datos.substr(4))), Trama("@00WR00"));
  EXPECT_EQ(plc.Atender(Trama("@00WR0040" + datos)), Trama("@00WR18"));
  EXPECT_EQ(plc.Palabra(38), 1);
  EXPECT_EQ(plc.Palabra(39), 0);
  EXPECT_EQ(plc.Palabra(40), 0);
}

// An RR of more words than one frame carries comes in frames: the first
// with the header and 30 words, then up to 31 words each, every one but the
// last ending in its FCS without "*". The host asks for each with a lone CR.
TEST(PLCHostLink, LecturaLargaEnVariasTramas) {
  PLCHostLink plc;
  for (int w = 0; w < 256; ++w) plc.PonerPalabra(w, static_cast<std::uint16_t>(0x1000 + w));
  const auto datos = [&](int desde, int cuantas) {
    std::string d;
    char palabra[8];
    for (int w = desde; w < desde + cuantas; ++w) {
      std::snprintf(palabra, sizeof palabra, "%04X", plc.Palabra(w));
      d += palabra;
    }
    return d;
  };
  const auto sin_asterisco = [](const std::string& t) { return t + plc::Fcs(t); };

  const std::string primera = sin_asterisco("@00RR00" + datos(100, 30));
  EXPECT_EQ(primera.size() + 1, 130u);
  EXPECT_EQ(plc.Atender(Trama("@00RR01000070")), primera);
  const std::string segunda = sin_asterisco(datos(130, 31));
  EXPECT_EQ(segunda.size() + 1, 127u);
  EXPECT_EQ(plc.Atender(""), segunda);
  EXPECT_EQ(plc.Atender(""), Trama(datos(161, 9)));
  EXPECT_EQ(plc.Atender(""), std::nullopt) << "the reply is over";

  // Exactly 30 words: one frame; 31 words: a second frame of one word.
  EXPECT_EQ(plc.Atender(Trama("@00RR00000030")), Trama("@00RR00" + datos(0, 30)));
  EXPECT_EQ(plc.Atender(Trama("@00RR00000031")), sin_asterisco("@00RR00" + datos(0, 30)));
  EXPECT_EQ(plc.Atender(""), Trama(datos(30, 1)));
  // The whole IR/SR area: 30 + 7 * 31 + 9 words, nine frames.
  std::vector<std::string> tramas = {*plc.Atender(Trama("@00RR00000256"))};
  for (std::optional<std::string> t; (t = plc.Atender(""));) tramas.push_back(*t);
  ASSERT_EQ(tramas.size(), 9u);
  EXPECT_EQ(tramas.back(), Trama(datos(247, 9)));

  // Any other command stands for the CR; "@**" and XZ end the reply.
  const struct {
    const char* nombre;
    std::string en_lugar_del_retorno;
    std::optional<std::string> respuesta;
  } casos[] = {
      {"another command", Trama("@00MM"), segunda},
      {"INITIALIZE", "@**", std::nullopt},
      {"ABORT", Trama("@00XZ"), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(plc.Atender(Trama("@00RR01000070")), primera);
    EXPECT_EQ(plc.Atender(c.en_lugar_del_retorno), c.respuesta);
    if (!c.respuesta) {
      EXPECT_EQ(plc.Atender(""), std::nullopt);
    }
    while (plc.Atender("")) {
    }
  }
  EXPECT_EQ(plc.Atender(Trama("@00MM")), Trama("@00MM0011")) << "back to one frame per command";
}

// KS and KR reach the areas the C-mode manual lists for the CQM1, up to
// each area's last word; timers and counters by their completion flag.
TEST(PLCHostLink, ForzarEnCadaArea) {
  const struct {
    const char* texto;  // name, word, bit
    const char* fin;    // end code
    Area area;
    int palabra;
    int bit;
  } casos[] = {
      {"CIO 025215", "00", Area::kIR, 252, 15}, {"CIO 025300", "15", Area::kIR, 0, 0},
      {"LR  006315", "00", Area::kLR, 63, 15},  {"LR  006400", "15", Area::kIR, 0, 0},
      {"HR  009900", "00", Area::kHR, 99, 0},   {"HR  010000", "15", Area::kIR, 0, 0},
      {"AR  002707", "00", Area::kAR, 27, 7},   {"AR  002800", "15", Area::kIR, 0, 0},
      {"TIM 051100", "00", Area::kTC, 511, 0},  {"TIM 051200", "15", Area::kIR, 0, 0},
      {"TIMH000300", "00", Area::kTC, 3, 0},    {"CNT 000400", "00", Area::kTC, 4, 0},
      {"CNTR000500", "00", Area::kTC, 5, 0},    {"CNT 000401", "15", Area::kIR, 0, 0},
      {"HR  001016", "15", Area::kIR, 0, 0},    {"hr  001000", "15", Area::kIR, 0, 0},
      {"DM  000100", "15", Area::kIR, 0, 0},    {"HR 0010000", "15", Area::kIR, 0, 0},
  };
  for (const bool set : {true, false}) {
    PLCHostLink plc;
    plc.PonerModo(plc::ModoPLC::kMonitor);
    const std::string cabecera = set ? "@00KS" : "@00KR";
    for (const auto& c : casos) {
      SCOPED_TRACE(c.texto);
      if (!set) plc.Datos().PonerPalabra(c.area, c.palabra, 0xFFFF);
      EXPECT_EQ(plc.Atender(Trama(cabecera + c.texto)), Trama(cabecera + c.fin));
      if (std::string(c.fin) != "00") continue;
      EXPECT_EQ(plc.Datos().LeerBit(c.area, c.palabra, c.bit), set);
      EXPECT_EQ(plc.Datos().Forzados(c.area, c.palabra), 1u << c.bit);
      plc.Datos().PonerBit(c.area, c.palabra, c.bit, !set);  // the program cannot change it
      EXPECT_EQ(plc.Datos().LeerBit(c.area, c.palabra, c.bit), set);
    }
    EXPECT_EQ(plc.Atender(Trama("@00KC")), Trama("@00KC00"));
    EXPECT_EQ(plc.Datos().Forzados(Area::kTC, 511), 0);
    EXPECT_EQ(plc.Datos().Forzados(Area::kHR, 99), 0);
  }
}

// What the line delivers, in pieces with their time of arrival, and the
// lines cut out of it.
TEST(Receptor, TramasDeLaLinea) {
  using std::chrono::milliseconds;
  const std::string rr = "@00RR0100000140*";
  struct Trozo {
    std::string bytes;
    int ms;  // when they arrive
  };
  const struct {
    const char* nombre;
    std::vector<Trozo> trozos;
    std::vector<std::string> lineas;
    bool siete_bits = true;
  } casos[] = {
      {"a frame", {{rr + "\r", 0}}, {rr}},
      {"bytes before the '@' are dropped", {{std::string("x\n\0*", 4) + rr + "\r", 0}}, {rr}},
      {"a stray '@' and part of a frame", {{"@00R@0" + rr + "\r", 0}}, {rr}},
      {"a lone CR is a delimiter", {{"\r\r", 0}}, {"", ""}},
      {"CR, LF and noise outside a frame", {{"\r\nzz\r", 0}}, {"", ""}},
      {"a frame in slow pieces, none quieter than a second",
       {{"@00RR", 0}, {"010000", 900}, {"0140*\r", 1800}},
       {rr}},
      {"a frame left for more than a second is dropped",
       {{"@00RR", 0}, {"0100000140*\r", 1001}},
       {""}},
      {"a quiet frame before a new one", {{"@00RR01", 0}, {rr + "\r", 5000}}, {rr}},
      {"eighth bit set: the frame is dropped",
       {{"@00RR01\xB0"
         "0000140*\r" +
             rr + "\r",
         0}},
       {rr}},
      {"eighth bit on an 8-bit line", {{"@00TS\xB0\r", 0}}, {"@00TS\xB0"}, false},
      {"eighth bit before the '@' is noise", {{"\xC0" + rr + "\r", 0}}, {rr}},
      {"a very long frame keeps its first 1024 characters",
       {{"@" + std::string(2000, 'A') + "\r", 0}},
       {"@" + std::string(1023, 'A')}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    plc::Receptor receptor(c.siete_bits, milliseconds(1000));
    const plc::Receptor::Instante cero{};
    std::vector<std::string> lineas;
    for (const Trozo& t : c.trozos) {
      receptor.Caducar(cero + milliseconds(t.ms));
      for (char b : t.bytes) {
        if (auto l = receptor.Byte(b, cero + milliseconds(t.ms))) lineas.push_back(*l);
      }
    }
    EXPECT_EQ(lineas, c.lineas);
  }
}

TEST(Receptor, UnaTramaAbiertaCaducaTrasElSilencio) {
  using std::chrono::milliseconds;
  plc::Receptor receptor(true, milliseconds(200));
  const plc::Receptor::Instante cero{};
  EXPECT_EQ(receptor.Caducidad(), std::nullopt);
  receptor.Byte('@', cero);
  receptor.Byte('0', cero + milliseconds(50));
  EXPECT_EQ(receptor.Caducidad(), cero + milliseconds(250));
  receptor.Caducar(cero + milliseconds(250));
  EXPECT_EQ(receptor.Caducidad(), cero + milliseconds(250)) << "not past it yet";
  receptor.Caducar(cero + milliseconds(251));
  EXPECT_EQ(receptor.Caducidad(), std::nullopt);
  EXPECT_EQ(receptor.Byte('\r', cero + milliseconds(260)), "");
}

TEST(BytesRespuesta, Fallas) {
  const std::string r = "@00RR00001544*";
  const struct {
    plc::Fallas fallas;
    std::string bytes;
  } casos[] = {
      {{}, r + "\r"},
      {{.silencio = true}, ""},
      {{.fcs_erroneo = true}, "@00RR00001545*\r"},
      {{.unidad_erronea = true}, "@01RR00001545*\r"},
      {{.sin_retorno = true}, r},
      {{.basura = 5}, "#$]w%\r"},
      {{.retardo_ms = 500}, r + "\r"},  // the server waits, not this
  };
  for (const auto& c : casos) EXPECT_EQ(plc::BytesRespuesta(r, c.fallas), c.bytes);
  EXPECT_EQ(plc::BytesRespuesta(std::nullopt, {}), "");

  // A frame in the middle of a divided reply: FCS without "*", no unit.
  const std::string medio = "00150016" + plc::Fcs("00150016");
  EXPECT_EQ(plc::BytesRespuesta(medio, {.fcs_erroneo = true}), "0015001604\r");
  EXPECT_EQ(plc::BytesRespuesta(medio, {.unidad_erronea = true}), medio + "\r");
  EXPECT_EQ(plc::BytesRespuesta("@00RR0000" + plc::Fcs("@00RR0000"), {.unidad_erronea = true}),
            "@01RR000041\r");
}

TEST(OrdenControl, LineasDeControl) {
  PLCHostLink plc;
  plc::Fallas fallas;
  const struct {
    const char* linea;
    const char* respuesta;
  } casos[] = {
      {"set 0100 0002", "0100 0002\n"},
      {"get 0100", "0100 0002\n"},
      {"set 0100 abcd", "0100 ABCD\n"},
      {"leer 255", "0255 0000\n"},
      {"get 0256", "error: palabra entre 0000 y 0255\n"},
      {"set 0100", "error: uso: set PALABRA VALOR (valor en hexadecimal)\n"},
      {"set 0100 12345", "error: uso: set PALABRA VALOR (valor en hexadecimal)\n"},
      {"falla silencio", "fallas: silencio\n"},
      {"falla retardo 300", "fallas: silencio retardo 300\n"},
      {"falla basura", "fallas: silencio retardo 300 basura 16\n"},
      {"falla nada",
       "error: falla desconocida (silencio, retardo MS, fcs, unidad, sincr, basura [N])\n"},
      {"ok", "fallas: ninguna\n"},
      {"modo monitor", "modo monitor\n"},
      {"", ""},
      {"vuela", "error: orden desconocida 'vuela' (ayuda: lista de órdenes)\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(plc::OrdenControl(c.linea, plc, fallas), c.respuesta);
  EXPECT_EQ(plc.Palabra(100), 0xABCD);
  EXPECT_EQ(plc.Modo(), plc::ModoPLC::kMonitor);
  EXPECT_EQ(fallas, plc::Fallas{});
}

}  // namespace
