#include "link/intercambio.h"

#include <gtest/gtest.h>

#include "comun.h"

namespace {

using enlace::ColorFondo;
using sim::cl3DLight;
using sim::clYellow;

// The bistable rule, valve by valve: (a, b) is the image of the two coils,
// (antes) the outputs before, (despues) after.
struct CasoValvula {
  bool a, b;
  bool antesPar, antesImpar;
  bool despuesPar, despuesImpar;
};

constexpr CasoValvula kCasosValvula[] = {
    {1, 0, 0, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 1}, {0, 1, 1, 1, 0, 1},
    {1, 1, 0, 0, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 1},
    {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0},
};

TEST(AplicarSalidasLeidas, EachValveFollowsTheBistableRuleAlone) {
  for (const CasoValvula& c : kCasosValvula) {
    for (std::size_t v = 0; v < 4; ++v) {
      sim::EstadoMaqueta e;
      e.Salidas.fill(false);
      e.Salidas[2 * v] = c.antesPar;
      e.Salidas[2 * v + 1] = c.antesImpar;
      e.SalidasLeidas.fill(false);
      e.SalidasLeidas[2 * v] = c.a;
      e.SalidasLeidas[2 * v + 1] = c.b;
      auto esperado = e.Salidas;
      esperado[2 * v] = c.despuesPar;
      esperado[2 * v + 1] = c.despuesImpar;

      enlace::AplicarSalidasLeidas(e);
      EXPECT_EQ(e.Salidas, esperado) << "valve " << v + 1 << " image " << c.a << c.b << " before "
                                     << c.antesPar << c.antesImpar;
    }
  }
}

TEST(AplicarSalidasLeidas, HandAndFeederFollowTheirSignal) {
  sim::EstadoMaqueta e;
  e.Salidas[8] = true;
  e.Salidas[9] = false;
  e.SalidasLeidas.fill(false);
  e.SalidasLeidas[9] = true;
  enlace::AplicarSalidasLeidas(e);
  EXPECT_FALSE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
}

using Intercambio = prueba::Intercambio;

TEST_F(Intercambio, ManualImageChangesOnceAndColoursTheOutputCaptions) {
  // Start outputs S1, S3, S4, S6; the remembered image is all off.
  EXPECT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_EQ(e.SalidasLeidas, e.Salidas);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(ColorFondo(c.RotulosSalidas[k]), e.Salidas[k] ? clYellow : cl3DLight) << k;
  }
  EXPECT_EQ(Valvula(0), "A-");
  EXPECT_EQ(Valvula(1), "B-");
  EXPECT_EQ(Valvula(2), "C+");
  EXPECT_EQ(Valvula(3), "D+");

  EXPECT_FALSE(intercambio->ActualizarSalidas());

  e.Salidas[0] = true;  // both coils of valve 1
  e.Salidas[9] = true;
  const auto salidas = e.Salidas;
  EXPECT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_EQ(e.Salidas, salidas) << "in manual mode the rule changes nothing";
  EXPECT_EQ(Valvula(0), "A-");
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[0]), clYellow);
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[9]), clYellow);
}

TEST_F(Intercambio, ValveLabelsUseTheNamesCutToThreeAndKeepTheirCaptionWithBothOff) {
  e.NombreActuador = {"XY", "", "q", "D"};
  e.Salidas = {true, false, false, true, false, false, false, false, false, false};
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_EQ(Valvula(0), "XY+");
  EXPECT_EQ(Valvula(1), "-");
  EXPECT_EQ(Valvula(2), "3") << "valve 3 with both coils off keeps its caption";
  EXPECT_EQ(Valvula(3), "4");
  EXPECT_GE(c.RotulosValvulas[0]->width(), c.RotulosValvulas[0]->sizeHint().width())
      << "a caption that grows is not clipped";
}

TEST_F(Intercambio, WithNoModeFlagSetNothingIsTakenOrChanged) {
  e.ModoManual = false;
  e.Salidas[0] = true;
  const auto salidas = e.Salidas;
  EXPECT_FALSE(intercambio->ActualizarSalidas());
  EXPECT_EQ(e.Salidas, salidas);
  EXPECT_EQ(Valvula(0), "1");
}

TEST_F(Intercambio, TheDemosClearedHandImageRefreshesOnceAndKeepsTheHandClosed) {
  e.Salidas[8] = true;
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  e.SalidasLeidas[8] = false;  // the last step of the demo
  EXPECT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_FALSE(intercambio->ActualizarSalidas());
}

TEST_F(Intercambio, PizarraBarsAreDrawnOnlyWhileTheStatusBoxIsShown) {
  const QImage antes = c.Pizarra->Lienzo();
  e.Detectores[0] = true;
  intercambio->ActualizarSalidas();
  intercambio->PublicarDetectores(true);
  EXPECT_EQ(c.Pizarra->Lienzo(), antes);

  c.Panel3->show();
  const QRgb resaltado = enlace::kColorResaltado;
  EXPECT_FALSE(intercambio->ActualizarSalidas());
  intercambio->PublicarDetectores(false);
  EXPECT_EQ(Pixel(50, 28), 0xFF0000u);
  EXPECT_EQ(Pixel(50, 10), 0x00FF00u);
  // Rims in black; the box leaves out its right column and bottom row.
  EXPECT_EQ(Pixel(2, 20), 0x000000u);
  EXPECT_EQ(Pixel(105, 34), 0x000000u);  // the bottom row lies below the canvas
  EXPECT_EQ(Pixel(1, 28), resaltado);
  EXPECT_EQ(Pixel(50, 19), resaltado);
}

// Black pixels inside a bar's rim: the texts written over the bars.
int TextoEn(const QImage& lienzo, int l, int t, int r, int b) {
  int negros = 0;
  for (int y = t + 1; y < b - 2; ++y) {
    for (int x = l + 1; x < r - 2; ++x) negros += (lienzo.pixel(x, y) & 0xFFFFFFu) == 0;
  }
  return negros;
}

TEST_F(Intercambio, PizarraTextsShowOnlyInTheCycleOfAChange) {
  c.Panel3->show();
  e.Salidas[9] = true;
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  intercambio->PublicarDetectores(true);
  EXPECT_GT(TextoEn(c.Pizarra->Lienzo(), 2, 20, 106, 36), 0) << "Cambiando Salidas";
  EXPECT_GT(TextoEn(c.Pizarra->Lienzo(), 2, 2, 106, 18), 0) << "Escribiendo Entradas";

  ASSERT_FALSE(intercambio->ActualizarSalidas());
  intercambio->PublicarDetectores(false);
  EXPECT_EQ(TextoEn(c.Pizarra->Lienzo(), 2, 20, 106, 36), 0);
  EXPECT_EQ(TextoEn(c.Pizarra->Lienzo(), 2, 2, 106, 18), 0);
}

TEST_F(Intercambio, LampsFollowTheDetectorsOnlyWhenTheyChanged) {
  e.Detectores = {true, false, true, false, false, true, false, true};
  intercambio->PublicarDetectores(false);
  for (auto* l : c.Lamparas) EXPECT_EQ(l->Color(), sim::clRed) << "lamps start red";
  EXPECT_EQ(pitidos, 0);

  intercambio->PublicarDetectores(true);
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(c.Lamparas[k]->Color(), e.Detectores[k] ? sim::clLime : cl3DLight) << k;
  }
  EXPECT_EQ(pitidos, 0) << "no beep with the sound off";

  e.SonidoActivo = true;
  intercambio->PublicarDetectores(true);
  intercambio->PublicarDetectores(false);
  EXPECT_EQ(pitidos, 1) << "one beep per cycle with a change";
}

TEST_F(Intercambio, EnteringManualModeSetsCaptionsAndForgetsTheImage) {
  e.ModoManual = false;
  e.SalidasLeidas = e.Salidas;
  c.Demo1->setEnabled(false);
  c.Demo1->setCheckable(true);
  c.Demo1->setChecked(true);
  c.SpeedButton7->setEnabled(true);

  intercambio->EntrarModoManual();

  EXPECT_TRUE(e.ModoManual);
  EXPECT_TRUE(c.Demo1->isEnabled());
  EXPECT_TRUE(c.Demo1->isChecked()) << "the check mark is not touched";
  EXPECT_FALSE(c.TimerDemo->isActive()) << "the demo is not restarted";
  EXPECT_EQ(e.SalidasLeidas, decltype(e.SalidasLeidas){});
  EXPECT_FALSE(c.SpeedButton7->isEnabled());
  EXPECT_EQ(c.SpeedButton7->text(), "Nula    ");
  EXPECT_EQ(c.Label21->text(), "Modelo: Simulador");
  EXPECT_EQ(c.Label31->text(), "Estado: Manual");
  EXPECT_EQ(c.Label9->text(), "Detectores");
  EXPECT_EQ(c.Label24->text(), "(Magneticos)");
  EXPECT_EQ(c.Label20->text(), "señales Control");
  EXPECT_EQ(c.Label23->text(), "(Electroválvulas)");
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(c.RotulosEntradas[k]->text(), QString("Entrada %1").arg(k));
  }
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(c.RotulosSalidas[k]->text(), QString("Salida %1").arg(k));
    EXPECT_EQ(c.RotulosSalidas[k]->size(), QSize(59, 13)) << "fixed captions keep their box";
  }
  // The next cycle sees a change and refreshes the panel.
  EXPECT_TRUE(intercambio->ActualizarSalidas());
}

TEST_F(Intercambio, CaptionsOfNoModeAreLeftAlone) {
  e.ModoManual = false;
  c.Label9->setText("Entradas PLC");
  intercambio->RotulosModo();
  EXPECT_EQ(c.Label9->text(), "Entradas PLC");
}

}  // namespace
