#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "comun.h"
#include "modales.h"
#include "ui/ayuda.h"
#include "ui/intro.h"
#include "ui_ayuda.h"

namespace {

using prueba::Ventana;

TEST_F(Ventana, DemoItemSwitchesItsTimerAndTick) {
  f->Demo1->trigger();
  EXPECT_TRUE(f->TimerDemo->isActive());
  EXPECT_TRUE(f->Demo1->isChecked());
  f->Demo1->trigger();
  EXPECT_FALSE(f->TimerDemo->isActive());
  EXPECT_FALSE(f->Demo1->isChecked());
}

TEST_F(Ventana, DemoFromRestRunsItsFirstStepsOnlyWhenTheRigRests) {
  Reposo();
  f->TimerDemoTimer();
  EXPECT_EQ(e.PasoDemo, 1);
  EXPECT_TRUE(e.Salidas[9]) << "step 1: the feeder on";

  // Until the piece lies at place 1 and the rig is quiet, step 1 repeats.
  int ticks = 0;
  while (e.PasoDemo == 1 && ticks < 50) {
    f->TimerDemoTimer();
    f->Animador();
    ++ticks;
  }
  EXPECT_GT(ticks, 1);
  EXPECT_TRUE(e.PiezaEn[1] || e.PiezaEnMano) << "the feeder put a piece at place 1";
  EXPECT_EQ(e.PasoDemo, 2);
  EXPECT_TRUE(e.Salidas[8]) << "step 2: the hand closes";

  while (e.PasoDemo == 2 && ticks < 100) {
    f->TimerDemoTimer();
    f->Animador();
    ++ticks;
  }
  ASSERT_EQ(e.PasoDemo, 3);
  EXPECT_FALSE(e.Salidas[1]) << "step 3: toward place 10";
  EXPECT_TRUE(e.Salidas[0]);
  f->TimerDemoTimer();
  EXPECT_EQ(e.PasoDemo, 3) << "no step while A is moving";
}

TEST_F(Ventana, DemoTimerRunsTheDemo) {
  Reposo();
  f->TimerDemo->setInterval(1);
  f->Demo1->trigger();
  for (int i = 0; i < 200 && e.PasoDemo < 1; ++i) QTest::qWait(2);
  EXPECT_GE(e.PasoDemo, 1);
  f->Demo1->trigger();
}

// The intro window, as the modal dialog it is.
void EnIntro(std::function<void(ui::TForm2*)> accion) {
  prueba::CuandoHaya<ui::TForm2>(std::move(accion));
}

TEST_F(Ventana, IntroClosesOnAClickOnAnyTextButTheVersion) {
  bool abiertaTrasVersion = false;
  int resultado = -1;
  EnIntro([&](ui::TForm2* d) {
    QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
    EXPECT_EQ(d->windowTitle(), "Como trabajar con el Simulador ....");
    EXPECT_FALSE(d->verintro->isChecked());
    QTest::mouseClick(d->Label14, Qt::LeftButton);
    abiertaTrasVersion = d->isVisible();
    QTest::mouseClick(d->Label4, Qt::LeftButton);
    if (d->isVisible()) d->reject();
  });
  f->Presentacion1->trigger();
  EXPECT_TRUE(abiertaTrasVersion);
  EXPECT_EQ(resultado, 1);
}

TEST_F(Ventana, IntroClosesOnAKeyBeforeTheBoxSeesIt) {
  bool marcada = true;
  int resultado = -1;
  EnIntro([&](ui::TForm2* d) {
    QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
    QTest::keyClick(d->verintro, Qt::Key_Space);
    marcada = d->verintro->isChecked();
    if (d->isVisible()) d->reject();
  });
  f->Presentacion1->trigger();
  EXPECT_FALSE(marcada);
  EXPECT_EQ(resultado, 1);
  EXPECT_TRUE(f->Presentacion1->isVisible());
}

TEST_F(Ventana, IntroCheckBoxHidesAyudaForTheRestOfTheRunAndBeeps) {
  EnIntro([&](ui::TForm2* d) {
    QTest::mouseClick(d->verintro, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible()) << "the box does not close the window";
    QTest::mouseClick(d->verintro, Qt::LeftButton);
    EXPECT_FALSE(d->verintro->isChecked());
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(400, 30));
  });
  f->Presentacion1->trigger();
  EXPECT_EQ(pitidos, 2) << "every click on the box beeps";
  EXPECT_FALSE(f->Presentacion1->isVisible()) << "clearing the box does not show it again";
  EXPECT_TRUE(f->Ayuda1->isVisible()) << "the help stays";
}

// «? → Ayuda» tells what the program does now and where the guide and the
// manual pages are; its «Presentación…» is the intro window as it was.
TEST_F(Ventana, TheHelpTellsWhatTheProgramDoesAndWhereTheGuideIs) {
  bool intro = false;
  QString texto;
  auto hechos = prueba::Guion(
      {prueba::Paso::En<ui::VentanaAyuda>([&](ui::VentanaAyuda* d) {
         texto = d->Formulario().Texto->toPlainText();
         d->Formulario().Presentacion->click();
       }),
       prueba::Paso::En<ui::TForm2>([&](ui::TForm2* d) {
         intro = true;
         d->reject();
         QTimer::singleShot(0, [] {
           if (auto* a = qobject_cast<ui::VentanaAyuda*>(QApplication::activeModalWidget())) {
             a->Formulario().Cerrar->click();
           }
         });
       })});
  f->Ayuda1->trigger();
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(intro);
  for (const char* parte :
       {"CQM1 simulado", "Programa del autómata", "Cargar en el autómata", "escalera",
        "Comunicaciones → Panel de mando…", "Prácticas → Abrir…", "Modbus", "Host Link",
        "/usr/share/doc/maqueta/README.md", "README.md", "man maqueta", "man maqueta-plc"}) {
    EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte;
  }
}

}  // namespace
