#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "comun.h"
#include "ui/Veloc.h"

namespace {

using prueba::Ventana;

// The items' handlers are named after other captions: each item must set
// its own speed.
TEST_F(Ventana, GeneralSpeedItemsSetTheirOwnSpeed) {
  const std::pair<QAction * ui::TForm1::*, int> casos[] = {
      {&ui::TForm1::MuyBaja1, 1}, {&ui::TForm1::Baja2, 4},     {&ui::TForm1::Media2, 20},
      {&ui::TForm1::Alta2, 40},   {&ui::TForm1::Muyalta2, 60}, {&ui::TForm1::Extrema1, 80},
  };
  for (const auto& [item, velocidad] : casos) {
    (f.get()->*item)->trigger();
    EXPECT_EQ(e.VelocidadGeneral, velocidad) << (f.get()->*item)->text().toStdString();
    EXPECT_FALSE((f.get()->*item)->isCheckable());
  }
}

TEST_F(Ventana, AtTheSlowestSpeedEveryStrokeMovesOnePixelPerCycle) {
  Reposo();
  f->MuyBaja1->trigger();
  f->ira0();
  Ciclos(2);
  EXPECT_EQ(e.Posiciones[sim::A], 158);
}

TEST(Porcentaje, IsOneAndAQuarterPerStepTruncated) {
  const std::pair<int, int> casos[] = {{80, 100}, {1, 1}, {2, 2}, {3, 3}, {6, 7}, {40, 50}};
  for (const auto& [posicion, porcentaje] : casos) EXPECT_EQ(ui::Porcentaje(posicion), porcentaje);
}

TEST_F(Ventana, SpeedDialogShowsTheSpeedsAndStoresThemOnAceptar) {
  e.VelocidadPorSalida[2] = 4;
  e.VelocidadPorSalida[3] = 90;  // out of range: the bar brings it to 80
  e.NombreActuador[1] = "Zx";
  QString titulo, rotulo1, rotulo2, tras;
  int barra1 = 0, barra2 = 0;
  int resultado = -1;
  long long ciclos = 0;
  f->TimerCiclo->start();
  prueba::CuandoHaya<ui::TForm4>([&](ui::TForm4* d) {
    titulo = d->windowTitle();
    barra1 = d->TrackBar1->value();
    barra2 = d->TrackBar2->value();
    rotulo1 = d->Label1->text();
    rotulo2 = d->Label2->text();
    // The rig keeps running while the dialog is open.
    const long long antes = f->CuentaCiclos();
    QTest::qWait(4 * ui::kPeriodoCicloMs);
    ciclos = f->CuentaCiclos() - antes;
    d->TrackBar1->setValue(6);
    tras = d->Label1->text();
    QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  f->ActuadorN21->trigger();
  f->TimerCiclo->stop();

  EXPECT_EQ(titulo, "Ajuste de la velocidad del Actuador Zx");
  EXPECT_EQ(barra1, 4);
  EXPECT_EQ(barra2, 80);
  EXPECT_EQ(rotulo1, "Velocidad de salida:") << "filling the bars fires nothing";
  EXPECT_EQ(rotulo2, "Velocidad de entrada:");
  EXPECT_EQ(tras, "Velocidad de salida del actuador: 7%");
  EXPECT_GT(ciclos, 0);
  EXPECT_EQ(resultado, 1) << "Aceptar closes with result 1";
  EXPECT_EQ(e.VelocidadPorSalida[2], 6);
  EXPECT_EQ(e.VelocidadPorSalida[3], 80);
}

TEST_F(Ventana, SpeedDialogClosedAnyOtherWayStoresNothing) {
  const std::function<void(ui::TForm4*)> cierres[] = {
      [](ui::TForm4* d) { QTest::mouseClick(d->BitBtn2, Qt::LeftButton); },
      [](ui::TForm4* d) { QTest::keyClick(d, Qt::Key_Escape); },
      [](ui::TForm4* d) { d->close(); },
  };
  for (const auto& cerrar : cierres) {
    int resultado = -1;
    prueba::CuandoHaya<ui::TForm4>([&](ui::TForm4* d) {
      d->TrackBar1->setValue(10);
      d->TrackBar2->setValue(20);
      QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
      cerrar(d);
    });
    f->ActuadorN41->trigger();
    EXPECT_NE(resultado, ui::TForm4::kResultadoAceptar);
    EXPECT_NE(resultado, 1) << "only Aceptar gives 1";
    EXPECT_NE(resultado, -1) << "the dialog closed";
    EXPECT_EQ(e.VelocidadPorSalida[6], 80);
    EXPECT_EQ(e.VelocidadPorSalida[7], 80);
  }
}

TEST_F(Ventana, CancelarClosesWithResultThree) {
  int resultado = -1;
  prueba::CuandoHaya<ui::TForm4>([&](ui::TForm4* d) {
    QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
    QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
  });
  f->ActuadorN11->trigger();
  EXPECT_EQ(resultado, ui::TForm4::kResultadoCancelar);
  EXPECT_EQ(resultado, 3) << "Cancelar closes with result 3";
}

}  // namespace
