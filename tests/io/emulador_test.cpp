// The emulator is the other end of every serial test: its own answers are
// checked here against the worked frames of the Host Link manuals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/plc/hostlink_plc.h"

namespace {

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

TEST(PLCHostLink, ErroresYSilencios) {
  PLCHostLink plc;  // RUN
  const Intercambio casos[] = {
      {"@00RR0100000141*", "@00RR1342*"},    // FCS wrong
      {"@00RR010041*", "@00RR1445*"},        // text too short
      {"@00RR0100000140", "@00RR1445*"},     // no "*"
      {"@00RR0256000140*", "@00RR1544*"},    // past word 0255
      {"@00RR0000003142*", "@00RR1445*"},    // 31 words: more than one frame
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
      {"@00KSLR  00010047*", "@00KS155C*"},    // only the CIO area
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
