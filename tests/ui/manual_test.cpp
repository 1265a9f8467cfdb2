#include <QAction>
#include <QFrame>
#include <QTest>
#include <climits>

#include "comun.h"
#include "sim/maqueta.h"
#include "ui/boton.h"

namespace {

using prueba::Ventana;

// The valve buttons: outputs (E, O) before and after one click.
struct CasoValvula {
  bool antesPar, antesImpar;
  bool despuesPar13, despuesImpar13;  // valves 1 to 3
  bool despuesPar4, despuesImpar4;    // valve 4
};

constexpr CasoValvula kCasosValvula[] = {
    {1, 0, 0, 1, 0, 1},
    {0, 1, 1, 0, 1, 0},
    {0, 0, 0, 1, 1, 0},
    {1, 1, 1, 0, 0, 1},
};

TEST_F(Ventana, ValveButtonsLeaveExactlyOneCoilOnAndDraw) {
  for (int v = 0; v < 4; ++v) {
    ui::BotonRapido* boton[4] = {f->SpeedButton1, f->SpeedButton2, f->SpeedButton3,
                                 f->SpeedButton4};
    const auto par = static_cast<std::size_t>(2 * v);
    for (const CasoValvula& c : kCasosValvula) {
      e.Salidas[par] = c.antesPar;
      e.Salidas[par + 1] = c.antesImpar;
      const auto otras = e.Salidas;
      const int dibujosAntes = Dibujos();
      QTest::mouseClick(boton[v], Qt::LeftButton);

      const bool par_ = v < 3 ? c.despuesPar13 : c.despuesPar4;
      const bool impar = v < 3 ? c.despuesImpar13 : c.despuesImpar4;
      EXPECT_EQ(e.Salidas[par], par_)
          << "valve " << v + 1 << " from " << c.antesPar << c.antesImpar;
      EXPECT_EQ(e.Salidas[par + 1], impar)
          << "valve " << v + 1 << " from " << c.antesPar << c.antesImpar;
      for (std::size_t k = 0; k < 10; ++k) {
        if (k != par && k != par + 1) {
          EXPECT_EQ(e.Salidas[k], otras[k]);
        }
      }
      ASSERT_EQ(Dibujos(), dibujosAntes + 1);
      EXPECT_EQ(dibujos.back().Salidas, e.Salidas) << "drawn after the switch";
    }
  }
}

TEST_F(Ventana, HandAndFeederButtonsToggleTheirOutputAndDraw) {
  QTest::mouseClick(f->SpeedButton5, Qt::LeftButton);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_TRUE(f->SpeedButton5->isChecked());
  QTest::mouseClick(f->SpeedButton11, Qt::LeftButton);
  EXPECT_TRUE(e.Salidas[9]);
  QTest::mouseClick(f->SpeedButton5, Qt::LeftButton);
  EXPECT_FALSE(e.Salidas[8]);
  EXPECT_EQ(Dibujos(), 3);
}

// Click zones of the drawing. preset: the place (0..9) or column station
// (-1..-4 for 270, 180, 90, 0 degrees) whose outputs the click sets, or
// kNinguno; mano/pieza: S8/S9 toggled; dibuja: the handler draws.
constexpr int kNinguno = INT_MIN;
struct CasoZona {
  int x, y;
  int preset;
  bool mano, pieza, dibuja;
};

constexpr CasoZona kCasosZona[] = {
    {100, 100, 0, 0, 0, 0},        {154, 100, 0, 0, 0, 0},        {155, 100, kNinguno, 0, 0, 0},
    {156, 100, 8, 0, 0, 0},        {235, 100, kNinguno, 0, 0, 0}, {300, 100, 6, 0, 0, 0},
    {350, 50, 4, 0, 0, 0},         {400, 100, 2, 0, 0, 0},        {100, 174, kNinguno, 0, 0, 0},
    {100, 175, 9, 0, 0, 0},        {200, 200, 7, 0, 0, 0},        {250, 265, 5, 0, 0, 0},
    {320, 200, 3, 0, 0, 0},        {420, 200, 1, 0, 0, 0},        {466, 200, kNinguno, 0, 0, 0},
    {100, 266, kNinguno, 0, 0, 0}, {10, 300, -1, 0, 0, 0},        {100, 300, -2, 0, 0, 0},
    {50, 300, kNinguno, 0, 0, 0},  {150, 300, -3, 0, 0, 0},       {250, 370, -4, 0, 0, 0},
    {300, 300, kNinguno, 0, 0, 0}, {490, 260, kNinguno, 1, 0, 1}, {490, 245, kNinguno, 0, 0, 1},
    {470, 260, kNinguno, 0, 0, 0}, {490, 220, kNinguno, 0, 1, 1}, {474, 220, kNinguno, 0, 0, 1},
    {490, 230, kNinguno, 0, 0, 1}, {490, 150, 2, 0, 0, 1},
};

std::array<bool, 10> ConPreset(std::array<bool, 10> s, int preset) {
  sim::EstadoMaqueta e;
  e.Salidas = s;
  if (preset >= 0) sim::ira(e, preset);
  if (preset == -1) sim::irA270(e);
  if (preset == -2) sim::IrA180(e);
  if (preset == -3) sim::IrA90(e);
  if (preset == -4) sim::IrA00(e);
  return e.Salidas;
}

TEST_F(Ventana, ClickZonesOfTheDrawingHaveStrictBounds) {
  for (const CasoZona& c : kCasosZona) {
    // Start from outputs that no preset gives, so that every change shows.
    e.Salidas = {true, true, true, true, true, true, true, true, false, false};
    auto esperado = ConPreset(e.Salidas, c.preset);
    if (c.mano) esperado[8] = !esperado[8];
    if (c.pieza) esperado[9] = !esperado[9];
    const int dibujosAntes = Dibujos();

    QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(c.x, c.y));

    EXPECT_EQ(e.Salidas, esperado) << "click at " << c.x << ", " << c.y;
    EXPECT_EQ(Dibujos() - dibujosAntes, c.dibuja ? 1 : 0) << "click at " << c.x << ", " << c.y;
  }
}

TEST_F(Ventana, TheFeederZoneTogglesAfterTheDrawing) {
  QTest::mouseClick(f->Pantalla, Qt::RightButton, {}, QPoint(490, 220));
  EXPECT_TRUE(e.Salidas[9]);
  ASSERT_EQ(Dibujos(), 1);
  EXPECT_FALSE(dibujos.back().Salidas[9]) << "the drawing still shows the old S9";
}

TEST_F(Ventana, ClickEnPantallaSwitchesTheZonesCursorAndHint) {
  EXPECT_EQ(f->Pantalla->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(f->Pantalla->toolTip(), "Haz click sobre la Pantalla para desplazar");

  f->Clickenpantalla1->trigger();
  EXPECT_FALSE(f->Clickenpantalla1->isChecked());
  EXPECT_EQ(f->Pantalla->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(f->Pantalla->toolTip().isEmpty());
  const auto salidas = e.Salidas;
  QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(490, 260));
  QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(e.Salidas, salidas);
  EXPECT_EQ(Dibujos(), 0);

  // Back on with the hints off: the cursor returns, the hint does not.
  f->Ayudaenpantalla1->trigger();
  f->Clickenpantalla1->trigger();
  EXPECT_EQ(f->Pantalla->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_TRUE(f->Pantalla->toolTip().isEmpty());
  // The hints back on leave the drawing's own hint off until the zones are
  // switched off and on again.
  f->Ayudaenpantalla1->trigger();
  EXPECT_TRUE(f->Pantalla->toolTip().isEmpty());
  f->Clickenpantalla1->trigger();
  f->Clickenpantalla1->trigger();
  EXPECT_EQ(f->Pantalla->toolTip(), "Haz click sobre la Pantalla para desplazar");
}

TEST_F(Ventana, ViewSwitchShowsTheStatusBoxAndControlSpeedButtonsLeavesHiddenButtons) {
  Reposo();
  f->Electrovalvulas1->trigger();
  EXPECT_TRUE(f->Panel1->isHidden());
  EXPECT_FALSE(f->Panel3->isHidden());
  EXPECT_FALSE(f->Electrovalvulas1->isChecked());
  EXPECT_TRUE(f->Informacin1->isChecked());

  const bool antes = f->SpeedButton1->isChecked();
  e.Salidas[0] = true;
  e.Salidas[1] = false;
  e.Salidas[8] = true;
  f->ControlSpeedButtons();
  Ciclos(2);
  EXPECT_EQ(f->SpeedButton1->isChecked(), antes);
  EXPECT_FALSE(f->SpeedButton5->isChecked());

  f->Informacin1->trigger();  // the same handler
  EXPECT_FALSE(f->Panel1->isHidden());
  EXPECT_TRUE(f->Panel3->isHidden());
  EXPECT_TRUE(f->Electrovalvulas1->isChecked());
  EXPECT_FALSE(f->Informacin1->isChecked());
  f->ControlSpeedButtons();
  EXPECT_TRUE(f->SpeedButton1->isChecked()) << "down exactly while S1 is off";
  EXPECT_TRUE(f->SpeedButton5->isChecked());
}

TEST_F(Ventana, ThePizarraShowsTheCycleOnlyWithTheStatusBox) {
  const QImage limpia = f->Pizarra->Lienzo();
  Ciclos(3);
  EXPECT_EQ(f->Pizarra->Lienzo(), limpia);
  f->Electrovalvulas1->trigger();
  Ciclos(1);
  EXPECT_EQ(f->Pizarra->Lienzo().pixel(50, 28) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(f->Pizarra->Lienzo().pixel(50, 10) & 0xFFFFFFu, 0x00FF00u);
}

// How many black (text) pixels the box (l, t)-(r, b) of the Pizarra holds,
// its rim left out.
int Negros(const QImage& lienzo, int l, int t, int r, int b) {
  int n = 0;
  for (int y = t + 2; y < b - 2; ++y) {
    for (int x = l + 2; x < r - 2; ++x) n += (lienzo.pixel(x, y) & 0xFFFFFFu) == 0;
  }
  return n;
}

// "Cambiando Salidas" over the red bar in the cycle after the outputs
// changed, "Escribiendo Entradas" over the lime bar in a cycle whose
// detectors changed; a quiet cycle paints both bars bare.
TEST_F(Ventana, ThePizarraWritesOverItsBarsWhatChangedInTheCycle) {
  f->Electrovalvulas1->trigger();
  Reposo();
  Ciclos(1);
  const QImage quieto = f->Pizarra->Lienzo();
  EXPECT_EQ(Negros(quieto, 2, 20, 106, 35), 0);
  EXPECT_EQ(Negros(quieto, 2, 2, 106, 18), 0);
  e.Salidas[0] = true;  // valve 1: A toward 0, D0 goes off
  e.Salidas[1] = false;
  Ciclos(1);
  EXPECT_GT(Negros(f->Pizarra->Lienzo(), 2, 20, 106, 35), 10) << "Cambiando Salidas";
  bool escrito = false;
  for (int i = 0; i < 20 && !escrito; ++i) {
    Ciclos(1);
    escrito = Negros(f->Pizarra->Lienzo(), 2, 2, 106, 18) > 10;
  }
  EXPECT_TRUE(escrito) << "Escribiendo Entradas, once D0 went off";
}

TEST_F(Ventana, SoundBeepsOncePerCycleWithChangedDetectors) {
  f->Sonido2->trigger();
  EXPECT_TRUE(e.SonidoActivo);
  Ciclos(1);  // the first cycle derives the detectors from the positions
  EXPECT_EQ(pitidos, 1);
  Reposo();
  const int antes = pitidos;
  Ciclos(5);
  EXPECT_EQ(pitidos, antes);
  f->Sonido2->trigger();
  EXPECT_FALSE(e.SonidoActivo);
}

}  // namespace
