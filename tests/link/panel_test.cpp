// The operator panel's controls: what each kind gives the PLC, and their
// text in the settings file.
#include "link/panel.h"

#include <gtest/gtest.h>

#include "link/ajustes.h"

namespace {

using enlace::Mando;
using enlace::TipoMando;

TEST(Panel, EachKindGivesThePLCTheBitAPanelWiresIt) {
  const struct {
    TipoMando tipo;
    bool reposo, accionado, enclava;
  } casos[] = {
      {TipoMando::kPulsador, false, true, false},    // NO: closes while pressed
      {TipoMando::kPulsadorNC, true, false, false},  // NC: opens while pressed
      {TipoMando::kSelector, false, true, true},     // 0 / 1, stays
      {TipoMando::kSeta, true, false, true},         // NC, latching: pushed in opens it
  };
  for (const auto& c : casos) {
    EXPECT_EQ(enlace::BitDeMando(c.tipo, false), c.reposo) << enlace::TextoTipo(c.tipo);
    EXPECT_EQ(enlace::BitDeMando(c.tipo, true), c.accionado) << enlace::TextoTipo(c.tipo);
    EXPECT_EQ(enlace::SeEnclava(c.tipo), c.enclava) << enlace::TextoTipo(c.tipo);
  }
  EXPECT_FALSE(enlace::EsEntrada(TipoMando::kPiloto));
}

TEST(Panel, AControlReadsBackFromItsTextAndABadOneIsNoControl) {
  for (const Mando& m : enlace::PanelInicial()) {
    EXPECT_EQ(enlace::LeerMando(enlace::TextoMando(m)), m) << enlace::TextoMando(m);
  }
  EXPECT_EQ(enlace::TextoMando({TipoMando::kPulsadorNC, 10, 1, "F6", "paro"}),
            "pulsador-nc 010.01 F6 paro");
  EXPECT_EQ(enlace::LeerMando("piloto 100.15 - fin de ciclo"),
            (Mando{TipoMando::kPiloto, 100, 15, "", "fin de ciclo"}));
  for (const char* malo : {"", "pulsador", "boton 010.00 F5 x", "pulsador 010.16 F5 x",
                           "pulsador 256.00 F5 x", "pulsador 010 F5 x", "pulsador 010.00"}) {
    EXPECT_FALSE(enlace::LeerMando(malo)) << malo;
  }
}

// Inputs and lamps are numbered apart, each from 16, in the panel's order;
// sixteen of a sort fill the map's block.
TEST(Panel, ModbusAddressesCountInputsAndLampsApartFrom16) {
  const std::vector<Mando> inicial = enlace::PanelInicial();
  const int esperadas[] = {16, 17, 18, 19, 16, 17, 18, 19, 20, 21};
  ASSERT_EQ(inicial.size(), std::size(esperadas));
  for (std::size_t i = 0; i < inicial.size(); ++i) {
    EXPECT_EQ(enlace::DireccionModbus(inicial, i), esperadas[i]) << inicial[i].nombre;
  }
  std::vector<Mando> mezclado = {{TipoMando::kPiloto, 100, 10, "", "a"},
                                 {TipoMando::kSeta, 10, 2, "", "b"},
                                 {TipoMando::kPiloto, 100, 11, "", "c"},
                                 {TipoMando::kSelector, 11, 0, "", "d"}};
  EXPECT_EQ(enlace::DireccionModbus(mezclado, 2), 17);
  EXPECT_EQ(enlace::DireccionModbus(mezclado, 3), 17);
  EXPECT_FALSE(enlace::DireccionModbus(mezclado, 4));
  std::vector<Mando> lleno(enlace::kMaximoMandos, Mando{});
  EXPECT_EQ(enlace::DireccionModbus(lleno, 15), 31);
}

// A practice's stimulus bits, each once, in the order they come: a switch
// where the text says «enciende» or «apaga» or the practice repeats while
// it is on, a push button otherwise; named after the bit.
TEST(Panel, APracticeCallsForAButtonOrASwitchPerStimulusBit) {
  const std::string texto =
      "[estimulos]\n1 s = pulsa 010.00\n1,5 s = pulsa 000.08 durante 2 s\n"
      "2 s = enciende 010.05\n4 s = pulsa 010.00 ; enciende 010.06 is a comment\n"
      "5 s = apaga 010.05\n6 s = pulsa 010.06\n7 s = pulsa 011.15\n"
      "[comprobar]\ntiempo = 10 s\nsecuencia = A+\nrepetir = mientras 011.15\n";
  const sim::LecturaPractica l = sim::LeerPractica(texto);
  ASSERT_TRUE(l.practica) << l.error;
  const std::vector<Mando> esperados = {
      {TipoMando::kPulsador, 10, 0, "", "010.00"},  {TipoMando::kPulsador, 0, 8, "", "000.08"},
      {TipoMando::kSelector, 10, 5, "", "010.05"},  {TipoMando::kPulsador, 10, 6, "", "010.06"},
      {TipoMando::kSelector, 11, 15, "", "011.15"},
  };
  EXPECT_EQ(enlace::MandosDePractica(*l.practica, texto), esperados);
  EXPECT_TRUE(enlace::MandosDePractica(sim::Practica{}, "").empty());
}

// The panel is kept in one key; a hand-edited value that does not read
// leaves the panel as it was.
TEST(Panel, TheSettingsKeepThePanelAndRefuseABadOne) {
  enlace::Ajustes a;
  a.panel = {{TipoMando::kSelector, 11, 3, "F9", "automático"},
             {TipoMando::kPiloto, 100, 12, "", "alarma"}};
  const enlace::TextosAjustes textos = enlace::ATextos(a);
  EXPECT_EQ(textos.at("panel/mandos"), "selector 011.03 F9 automático | piloto 100.12 - alarma");
  EXPECT_EQ(enlace::DeTextos(textos, enlace::Ajustes{}).panel, a.panel);
  EXPECT_TRUE(enlace::DeTextos({{"panel/mandos", ""}}, a).panel.empty()) << "no controls";
  EXPECT_EQ(enlace::DeTextos({{"panel/mandos", "selector 011.03 F9 a | nada"}}, a).panel, a.panel);
}

}  // namespace
