// The exchange with the PLC where it meets the window's own pauses: an error
// box, a connection under way, the channel set in the dialog. Against the
// emulator on a pseudo-terminal.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "comun.h"
#include "ui/boton.h"

namespace {

using prueba::ConDispositivos;

// The model query fails with a bad FCS: the link stays open beside manual
// mode (the mixed state), and the box says so. While the box is open the
// PLC answers again; nothing is exchanged meanwhile, so its earlier
// failures cannot close the link once the box is gone.
TEST_F(ConDispositivos, AFailureFromWhileTheBoxWasOpenDoesNotCloseALinkThatWorksAgain) {
  ASSERT_TRUE(Reposo());
  alEsperar = [this](int ms) {
    if (ms == 100) emulador->Falla(plc::FallaPLC::kFcsErroneo);  // before the model query
  };
  prueba::Cajas cajas(*f, 400);
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  QTimer::singleShot(150, f.get(), [this] { emulador->Normal(); });
  ASSERT_TRUE(cajas.EsperarCierre(5000)) << "no error box";
  alEsperar = nullptr;
  QTest::qWait(20 * ui::kPeriodoCicloMs);
  f->TimerCiclo->stop();
  EsperarHilo();

  EXPECT_EQ(cajas.Textos(), QStringList{QString::fromUtf8("Error en la comunicación.")});
  EXPECT_TRUE(e.ModoSerie) << "the link goes on beside manual mode";
  EXPECT_TRUE(e.ModoManual);
  EXPECT_TRUE(f->CurPLC1.Conectado());
  emulador->PonerPalabra(100, 0x0001);
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0; })) << "the PLC drives";
}

// A connection to a slow PLC takes a while; the demo that was running
// neither ticks nor moves the rig meanwhile.
TEST_F(ConDispositivos, TheDemoDoesNotTickWhileThePLCConnects) {
  ASSERT_TRUE(Reposo());
  f->Demo1->trigger();
  f->TimerCiclo->start();
  QTest::qWait(300);
  ASSERT_GE(e.PasoDemo, 1) << "the demo runs";
  emulador->Falla(plc::FallaPLC::kRetardo, 60);
  int tics = 0;
  QObject::connect(f->TimerDemo, &QTimer::timeout, f.get(), [&] { tics += f->Conectando(); });
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  const auto posiciones = e.Posiciones;
  const int paso = e.PasoDemo;
  int vueltas = 0;
  while (f->Conectando() && vueltas++ < 1000) {
    QTest::qWait(5);
    if (!f->Conectando()) break;
    EXPECT_EQ(e.Posiciones, posiciones) << "the scene stays as it was";
    EXPECT_EQ(e.PasoDemo, paso);
  }
  EXPECT_GT(vueltas, 40) << "the connection took its time";
  EXPECT_EQ(tics, 0);
  f->TimerCiclo->stop();
  emulador->Normal();
}

// Sets the PLC's output channel in the communications dialog.
void CanalDeSalidas(ui::TForm1& f, const char* canal) {
  prueba::CuandoHaya<ui::TForm3>([canal](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    d->MaskEdit1->setText(QString::fromLatin1(canal));
    d->BitBtn1->click();
  });
  f.Configuracin1->trigger();
}

// The PLC holds S0 in word 0100 and nothing in the channel chosen: no read
// of 0100 ever reaches it, and A stays where it is, also when the channel
// changes between two connections.
TEST_F(ConDispositivos, OnlyTheChannelSetReachesThePLCFromTheFirstRead) {
  ASSERT_TRUE(Reposo());
  emulador->PonerPalabra(100, 0x0001);
  emulador->PonerPalabra(10, 0x0000);
  emulador->PonerPalabra(20, 0x0000);
  CanalDeSalidas(*f, "0010");
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  Ciclos(10);
  EXPECT_EQ(Recibido().find("@00RR0100"), std::string::npos);
  EXPECT_NE(Recibido().find("@00RR0010"), std::string::npos);
  EXPECT_EQ(e.Posiciones[sim::A], 160) << "A does not move";

  QTest::mouseClick(f->BotonManual, Qt::LeftButton);
  ASSERT_TRUE(Reposo());
  emulador->PonerPalabra(10, 0x0001);
  CanalDeSalidas(*f, "0020");
  emulador->BorrarRecibido();
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  Ciclos(10);
  EXPECT_EQ(Recibido().find("@00RR0010"), std::string::npos);
  EXPECT_NE(Recibido().find("@00RR0020"), std::string::npos);
  EXPECT_EQ(e.Posiciones[sim::A], 160);
}

}  // namespace

namespace {

// Closes every error box that opens with the keyboard, as a user pressing
// Return does, and keeps its text.
class CajasConTeclado {
 public:
  CajasConTeclado() {
    vigia_.setInterval(5);
    QObject::connect(&vigia_, &QTimer::timeout, [this] {
      auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (caja == nullptr || !caja->isVisible()) return;
      textos << caja->text();
      QTest::keyClick(caja, Qt::Key_Return);
    });
    vigia_.start();
  }
  QStringList textos;

 private:
  QTimer vigia_;
};

// After a box dismissed with the keyboard, the next line fault still gives
// its box before the rig goes back to manual mode.
TEST_F(ConDispositivos, AfterABoxClosedWithTheKeyboardTheNextFaultStillGivesItsBox) {
  f->CurPLC1.SetEspera(100);
  CajasConTeclado cajas;
  for (int vez = 1; vez <= 3; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_NO_FATAL_FAILURE(ConectarPLC());
    emulador->Falla(plc::FallaPLC::kSilencio);
    f->TimerCiclo->start();
    ASSERT_TRUE(prueba::Esperar([&] { return cajas.textos.size() == vez; }, 5000))
        << "no box for fault " << vez;
    QTest::qWait(100);
    EXPECT_EQ(cajas.textos.size(), vez) << "one box";
    EXPECT_TRUE(e.ModoManual);
    EXPECT_FALSE(e.ModoSerie);
    f->TimerCiclo->stop();
    emulador->Normal();
    EsperarHilo();
  }
}

}  // namespace
