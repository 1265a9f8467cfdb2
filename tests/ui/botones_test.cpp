// What the controls of the main window show of the rig's state: the valve
// buttons follow the outputs, a ticked menu item sets its flag.
#include <QAction>
#include <QFrame>
#include <array>

#include "comun.h"
#include "ui/boton.h"

namespace {

using prueba::Ventana;
using Salidas = std::array<bool, 10>;
// Down or up: SpeedButton1 to SpeedButton5, then SpeedButton11.
using Abajo = std::array<bool, 6>;

std::array<ui::BotonRapido*, 6> Botones(ui::TForm1& f) {
  return {f.SpeedButton1, f.SpeedButton2, f.SpeedButton3,
          f.SpeedButton4, f.SpeedButton5, f.SpeedButton11};
}

Abajo Estado(ui::TForm1& f) {
  Abajo abajo{};
  const auto botones = Botones(f);
  for (std::size_t k = 0; k < botones.size(); ++k) abajo[k] = botones[k]->isChecked();
  return abajo;
}

void Poner(ui::TForm1& f, const Abajo& abajo) {
  const auto botones = Botones(f);
  for (std::size_t k = 0; k < botones.size(); ++k) botones[k]->setChecked(abajo[k]);
}

Abajo Contrario(Abajo a) {
  for (bool& b : a) b = !b;
  return a;
}

// A valve button is down exactly while its odd coil is off, whatever the
// even one; the hand's and the feeder's buttons while their output is on.
struct CasoBotones {
  Salidas salidas;
  Abajo abajo;
};

const CasoBotones kCasosBotones[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}},
    {{1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0}},
    {{0, 1, 0, 1, 0, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 0}},
    {{1, 0, 0, 1, 1, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 0, 1}},
    {{0, 1, 1, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 0, 1, 1, 1}},
    {{0, 1, 0, 1, 1, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0}},  // place 1
};

TEST_F(Ventana, ControlSpeedButtonsShowsEveryOutputOnItsButton) {
  for (const CasoBotones& c : kCasosBotones) {
    SCOPED_TRACE(testing::PrintToString(c.salidas));
    Poner(*f, Contrario(c.abajo));  // so that every button has to move
    e.Salidas = c.salidas;
    f->ControlSpeedButtons();
    EXPECT_EQ(Estado(*f), c.abajo);
    EXPECT_EQ(e.Salidas, c.salidas) << "the outputs are only shown";
  }
}

TEST_F(Ventana, ControlSpeedButtonsLeavesTheButtonsAloneWhileTheirPanelIsHidden) {
  f->Electrovalvulas1->trigger();
  ASSERT_TRUE(f->Panel1->isHidden());
  for (const CasoBotones& c : kCasosBotones) {
    SCOPED_TRACE(testing::PrintToString(c.salidas));
    const Abajo antes = Contrario(c.abajo);
    Poner(*f, antes);
    e.Salidas = c.salidas;
    f->ControlSpeedButtons();
    EXPECT_EQ(Estado(*f), antes);
  }
}

// The menu inverts the tick before the handler runs; the flag then takes
// the tick, whatever it held before.
TEST_F(Ventana, ActuadoresTransparentesTakesTheTickWhenFlagAndTickDisagree) {
  const struct {
    bool bandera, marca;
  } casos[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "flag " << c.bandera << ", tick " << c.marca);
    e.Opciones.ActuadoresTransparentes = c.bandera;
    f->ActuadoresTransparentes1->setChecked(c.marca);
    dibujos.clear();
    f->ActuadoresTransparentes1->trigger();
    EXPECT_EQ(f->ActuadoresTransparentes1->isChecked(), !c.marca);
    EXPECT_EQ(e.Opciones.ActuadoresTransparentes, !c.marca);
    ASSERT_EQ(Dibujos(), 1);
    EXPECT_EQ(dibujos.back().Opciones.ActuadoresTransparentes, !c.marca) << "drawn with it";
  }
}

}  // namespace
