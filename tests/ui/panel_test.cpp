// The operator panel: its controls reach the PLC that drives the rig as
// forced bits over the same Host Link line as the detectors, its lamps
// light from the output word, and it is kept with the settings.
#include "ui/panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "comun.h"
#include "modales.h"
#include "ui/practicas.h"
#include "ui/programa.h"
#include "ui_panel.h"
#include "ui_panel_mandos.h"

namespace {

using plc::Area;

// Start and stop with the panel's default wiring: marcha 010.00, paro
// 010.01 (NC), emergencia 010.02 (NC); the first lamp, 100.10, shows the
// cycle running.
const QString kMarchaParo = QStringLiteral(
    "LD 010.00\nOR 200.00\nAND 010.01\nAND 010.02\nOUT 200.00\n"
    "LD 200.00\nOUT 100.10\nEND(01)\n");

class Panel : public prueba::Ventana {
 protected:
  // The program loaded from the program window, which connects the rig to
  // the simulated CQM1, and the panel open.
  void Conectar() {
    ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
    programa->Editor()->setPlainText(kMarchaParo);
    ASSERT_TRUE(programa->CargarEnAutomata());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
    ASSERT_TRUE(f->Estado().ModoSerie);
    panel = ui::MostrarPanel(*f);
  }
  enlace::CQM1Simulado& CQM1() { return f->Enlace().CQM1(); }
  bool Bit(int palabra, int bit) { return CQM1().Mirar().memoria.LeerBit(Area::kIR, palabra, bit); }
  // Cycles (and the exchange behind them) until `condicion` holds.
  ui::VentanaPanel* panel = nullptr;
};

TEST_F(Panel, MarchaAndParoFromThePanelRunAndStopTheProgramAndItsLampFollows) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  // At the connection the normally closed paro and emergencia read 1.
  ASSERT_TRUE(Hasta([&] { return Bit(10, 1) && Bit(10, 2); }));
  EXPECT_FALSE(Bit(10, 0));
  EXPECT_FALSE(Bit(200, 0));

  ui::MandoPanel* marcha = panel->MandoEn(0);
  ui::MandoPanel* paro = panel->MandoEn(1);
  ASSERT_NE(marcha, nullptr);
  QTest::mousePress(marcha, Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return Bit(10, 0); })) << "held: 010.00 on";
  QTest::mouseRelease(marcha, Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return !Bit(10, 0); })) << "released: 010.00 off";
  EXPECT_TRUE(Bit(200, 0)) << "the program latched";
  EXPECT_TRUE(Hasta([&] {
    panel->Refrescar();
    return panel->MandoEn(4)->Activo();
  })) << "the lamp on 100.10 lights from the output word";

  QTest::mousePress(paro, Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return !Bit(10, 1); })) << "paro held: the NC contact opens";
  QTest::mouseRelease(paro, Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return Bit(10, 1); }));
  EXPECT_FALSE(Bit(200, 0)) << "stopped";
  EXPECT_TRUE(Hasta([&] {
    panel->Refrescar();
    return !panel->MandoEn(4)->Activo();
  }));

  // The presses went over the line as forced bits of word 010.
  std::vector<io::EventoTrama> eventos;
  f->Enlace().Tramas().Sacar(eventos);
  int ks = 0, kr = 0;
  for (const io::EventoTrama& ev : eventos) {
    if (ev.sentido != io::Sentido::kEnviada) continue;
    if (ev.texto.rfind("@00KSCIO 001000", 0) == 0) ++ks;
    if (ev.texto.rfind("@00KRCIO 001000", 0) == 0) ++kr;
  }
  EXPECT_GE(ks, 1);
  EXPECT_GE(kr, 1);
}

TEST_F(Panel, TheEmergencyStopLatchesAndTheKeysPressTheButtons) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  ASSERT_TRUE(Hasta([&] { return Bit(10, 2); }));
  // A click pushes the mushroom in, and it stays in: 010.02 off.
  QTest::mouseClick(panel->MandoEn(2), Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return !Bit(10, 2); }));
  Ciclos(5);
  EXPECT_FALSE(Bit(10, 2)) << "latched";
  // marcha from its key (F5) does not start the cycle with the mushroom in.
  QTest::keyPress(panel, Qt::Key_F5);
  EXPECT_TRUE(Hasta([&] { return Bit(10, 0); }));
  QTest::keyRelease(panel, Qt::Key_F5);
  EXPECT_TRUE(Hasta([&] { return !Bit(10, 0); }));
  EXPECT_FALSE(Bit(200, 0));
  // Pulled out again (another click), marcha starts it.
  QTest::mouseClick(panel->MandoEn(2), Qt::LeftButton);
  EXPECT_TRUE(Hasta([&] { return Bit(10, 2); }));
  QTest::keyPress(panel, Qt::Key_F5);
  QTest::keyRelease(panel, Qt::Key_F5);
  EXPECT_TRUE(Hasta([&] { return Bit(200, 0); }));
}

TEST_F(Panel, WithoutAPLCThePanelSaysHowAndSendsNothing) {
  ui::VentanaPanel* p = ui::MostrarPanel(*f);
  p->Refrescar();
  EXPECT_TRUE(p->Formulario().Indicacion->text().contains(QStringLiteral("botón del autómata")));
  QTest::mousePress(p->MandoEn(0), Qt::LeftButton);
  EXPECT_TRUE(p->MandoEn(0)->Activo());
  QTest::mouseRelease(p->MandoEn(0), Qt::LeftButton);
  EXPECT_FALSE(CQM1().Mirar().memoria.LeerBit(Area::kIR, 10, 0));
}

// The dialog takes the list and gives it back; a row that is not a
// control is refused with its row, and nothing changes.
TEST_F(Panel, TheDialogRewiresAndRenamesAndTheSettingsKeepIt) {
  ui::VentanaPanel* p = ui::MostrarPanel(*f);
  std::vector<enlace::Mando> nuevos;
  QStringList avisos;
  auto pasos = prueba::Guion({prueba::Paso::En<ui::DialogoPanel>([&](ui::DialogoPanel* d) {
    QTableWidget* t = d->Formulario().Tabla;
    EXPECT_EQ(t->rowCount(), 10);
    t->item(0, 1)->setText(QStringLiteral("011.05"));
    t->item(0, 3)->setText(QStringLiteral("arranque"));
    t->item(1, 1)->setText(QStringLiteral("11.5x"));
    QTimer::singleShot(0, [] {
      if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        caja->accept();
      }
    });
    d->accept();
    EXPECT_TRUE(d->isVisible()) << "refused: the bad row";
    t->item(1, 1)->setText(QStringLiteral("010.01"));
    d->accept();
  })});
  QTest::mouseClick(p->Formulario().Configurar, Qt::LeftButton);
  EXPECT_EQ(*pasos, 1);
  const std::vector<enlace::Mando> mandos = f->Sesion().AjustesUsuario().panel;
  ASSERT_EQ(mandos.size(), 10u);
  EXPECT_EQ(mandos[0].palabra, 11);
  EXPECT_EQ(mandos[0].bit, 5);
  EXPECT_EQ(mandos[0].nombre, "arranque");
  EXPECT_EQ(p->findChildren<ui::MandoPanel*>().size(), 10);
}

// A practice's stimulus bits that the panel lacks are on it while the
// practice is open, under their bits: a push button for «pulsa», a
// selector for «enciende»/«apaga»; marcha, already wired, is not doubled.
// Neither they nor their states reach the settings.
TEST_F(Panel, APracticesBitsAreOnThePanelWhileItIsOpen) {
  ui::VentanaPanel* p = ui::MostrarPanel(*f);
  QTemporaryDir dir;
  const QString ruta = dir.filePath("practica.ini");
  std::ofstream(ruta.toStdString())
      << "[practica]\ntitulo = Ciclo\n[estimulos]\n1 s = pulsa 010.00\n2 s = pulsa 000.08\n"
         "3 s = enciende 010.05   ; el automático\n6 s = apaga 010.05\n"
         "[comprobar]\ntiempo = 10 s\nsecuencia = A+\n";
  auto* practica = new ui::VentanaPractica(f->Sesion(), f.get());
  ASSERT_EQ(practica->Cargar(ruta), std::nullopt);
  practica->show();
  const std::vector<enlace::Mando>& mandos = f->Sesion().Panel().Mandos();
  ASSERT_EQ(mandos.size(), 12u);
  EXPECT_EQ(mandos[10], (enlace::Mando{enlace::TipoMando::kPulsador, 0, 8, "", "000.08"}));
  EXPECT_EQ(mandos[11], (enlace::Mando{enlace::TipoMando::kSelector, 10, 5, "", "010.05"}));
  f->Sesion().Despertar();
  Ciclos(1);  // the window follows the session's cycle
  ASSERT_EQ(p->findChildren<ui::MandoPanel*>().size(), 12u);
  EXPECT_EQ(p->MandoEn(11)->Tipo(), enlace::TipoMando::kSelector);
  EXPECT_EQ(f->Sesion().AjustesUsuario().panel, enlace::PanelInicial());

  // It latches as any selector does.
  QTest::mouseClick(p->MandoEn(11), Qt::LeftButton);
  EXPECT_TRUE(f->Sesion().Panel().Accionado(11));

  // Closed, they go.
  practica->close();
  EXPECT_EQ(f->Sesion().Panel().Mandos(), enlace::PanelInicial());
  f->Sesion().Despertar();
  Ciclos(1);
  EXPECT_EQ(p->findChildren<ui::MandoPanel*>().size(), 10u);
  // Opened again, they are back, released.
  practica->show();
  EXPECT_EQ(f->Sesion().Panel().Mandos().size(), 12u);
  EXPECT_FALSE(f->Sesion().Panel().Accionado(11));
  delete practica;
  EXPECT_EQ(f->Sesion().Panel().Mandos().size(), 10u);
}

// A practice that presses the bit of the student's paro (normally closed
// on the default panel) as a push button: while it is open, paro works as
// the practice presses it, so its solution can be tried live; the
// settings keep the student's wiring.
TEST_F(Panel, APracticesPressOnAWiredBitMakesThatControlWorkAsThePracticePressesIt) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("practica.ini");
  std::ofstream(ruta.toStdString()) << "[practica]\ntitulo = Paro\n[estimulos]\n"
                                       "1 s = pulsa 010.00\n4 s = pulsa 010.01\n[comprobar]\n"
                                       "tiempo = 10 s\nsecuencia = A+\n";
  auto practica = std::make_unique<ui::VentanaPractica>(f->Sesion(), f.get());
  ASSERT_EQ(practica->Cargar(ruta), std::nullopt);
  practica->show();
  const std::vector<enlace::Mando>& mandos = f->Sesion().Panel().Mandos();
  ASSERT_EQ(mandos.size(), 10u) << "no control doubled";
  EXPECT_EQ(mandos[1].tipo, enlace::TipoMando::kPulsador);
  EXPECT_EQ(mandos[1].nombre, "paro");
  EXPECT_EQ(f->Sesion().AjustesUsuario().panel[1].tipo, enlace::TipoMando::kPulsadorNC);
  practica.reset();
  EXPECT_EQ(f->Sesion().Panel().Mandos()[1].tipo, enlace::TipoMando::kPulsadorNC);
}

// With the simulated CQM1 the practice presses its own bits in the PLC's
// memory: a practice's control forces nothing until the student uses it,
// so that those presses are not overridden.
TEST_F(Panel, APracticesControlForcesNothingUntilItIsUsed) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  ASSERT_TRUE(Hasta([&] { return Bit(10, 1) && Bit(10, 2); }));
  QTemporaryDir dir;
  const QString ruta = dir.filePath("practica.ini");
  std::ofstream(ruta.toStdString()) << "[practica]\ntitulo = Ciclo\n[estimulos]\n"
                                       "1 s = pulsa 010.05\n[comprobar]\ntiempo = 10 s\n"
                                       "secuencia = A+\n";
  ui::VentanaPractica practica(f->Sesion(), f.get());
  ASSERT_EQ(practica.Cargar(ruta), std::nullopt);
  ASSERT_EQ(f->Sesion().Panel().Mandos().size(), 11u);
  const auto forzados = [&] { return CQM1().Mirar().memoria.Forzados(Area::kIR, 10); };
  for (int i = 0; i < 20; ++i) {
    Ciclos(1);
    QTest::qWait(5);
  }
  EXPECT_EQ(forzados() & (1u << 5), 0u) << "untouched: the practice's presses get through";
  EXPECT_EQ(forzados() & 0xF, 0xFu) << "the student's own four inputs stay forced";
  f->Sesion().Panel().Accionar(10, true);
  ASSERT_TRUE(Hasta([&] { return (forzados() & (1u << 5)) != 0 && Bit(10, 5); }));
  f->Sesion().Panel().Accionar(10, false);
  ASSERT_TRUE(Hasta([&] { return !Bit(10, 5); }));
}

// The guide's picture: on a 1280 x 1024 screen at 150 %, the rig, the
// program window with start and stop, and the panel side by side, marcha
// pressed and the cycle's lamp lit. With MAQUETA_CAPTURAS set to a folder
// and run on an X display (under Xvfb -screen 0 1280x1024x24, with
// QT_QPA_PLATFORM=xcb), the screen is written there as panel.png.
TEST_F(Panel, SideBySideAt150OnAScreenOf1280x1024) {
  const QString carpeta = qEnvironmentVariable("MAQUETA_CAPTURAS");
  if (carpeta.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb")) {
    GTEST_SKIP() << "solo con MAQUETA_CAPTURAS y una pantalla X";
  }
  const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
  ASSERT_GE(pantalla.width(), 1280);
  ASSERT_GE(pantalla.height(), 1024);
  f->Ampliacion150->trigger();
  f->move(0, 0);
  f->show();
  ASSERT_NO_FATAL_FAILURE(Conectar());
  ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
  // The rig top left, the panel beside it, the program under the rig.
  const QRect rig = f->frameGeometry();
  panel->move(pantalla.width() - panel->frameGeometry().width(), 0);
  programa->setGeometry(0, rig.bottom() + 1, panel->x(), pantalla.height() - rig.height());
  panel->raise();
  QTest::qWait(50);
  EXPECT_TRUE(pantalla.contains(panel->frameGeometry())) << "the whole panel shows";
  EXPECT_FALSE(programa->frameGeometry().intersects(rig));
  EXPECT_FALSE(panel->frameGeometry().intersects(rig)) << "beside the rig, not over it";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  ASSERT_TRUE(Hasta([&] { return Bit(10, 1) && Bit(10, 2); }));
  QTest::mousePress(panel->MandoEn(0), Qt::LeftButton);
  ASSERT_TRUE(Hasta([&] { return Bit(200, 0); }));
  QTest::mouseRelease(panel->MandoEn(0), Qt::LeftButton);
  ASSERT_TRUE(Hasta([&] { return panel->MandoEn(4)->Activo(); })) << "the lamp lit";
  for (int i = 0; i < 30; ++i) {  // the rig and the ladder catch up
    Ciclos(1);
    QTest::qWait(20);
  }
  panel->raise();
  QTest::qWait(50);
  const QPixmap imagen = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_TRUE(imagen.copy(QRect(0, 0, 1280, 1024)).save(QDir(carpeta).filePath("panel.png")));
}

}  // namespace

namespace {

// A real PLC on a serial line (the emulator on a pseudo-terminal) gets the
// panel's presses as forced bits, as the simulated one does.
TEST(PanelConDispositivos, APressReachesAPLCOnASerialLineAsAForcedBit) {
  {
    // Never shown in the run, the panel sends nothing: a PLC whose
    // program uses word 010 otherwise is left alone.
    prueba::Banco banco;
    ASSERT_NO_FATAL_FAILURE(banco.ConectarPLC());
    banco.EsperarHilo();
    EXPECT_EQ(banco.emulador->Forzados(10), 0);
  }
  prueba::Banco banco;
  ui::VentanaPanel* p = ui::MostrarPanel(*banco.f);
  ASSERT_NO_FATAL_FAILURE(banco.ConectarPLC());
  banco.EsperarHilo();
  EXPECT_EQ(banco.emulador->Forzados(10) & 0xF, 0xF) << "the panel's four inputs forced";
  EXPECT_EQ(banco.emulador->Palabra(10) & 0xF, 0x6) << "paro and emergencia (NC) at 1";
  QTest::mousePress(p->MandoEn(0), Qt::LeftButton);
  banco.EsperarHilo();
  EXPECT_EQ(banco.emulador->Palabra(10) & 0x1, 0x1);
  QTest::mouseRelease(p->MandoEn(0), Qt::LeftButton);
  banco.EsperarHilo();
  EXPECT_EQ(banco.emulador->Palabra(10) & 0x1, 0x0);
}

}  // namespace
