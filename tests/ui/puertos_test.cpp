// A serial port that does not open: one box that says why and what to do,
// the link closed, and the rig left in manual mode.
#include "io/puertos.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cerrno>

#include "comun.h"
#include "io/Curplc.h"
#include "io/linea_serie.h"
#include "ui/boton.h"

namespace {

using prueba::ConDispositivos;

class AperturaDenegada : public io::LlamadasTermios {
 public:
  int Abrir(const std::string&, int) override {
    errno = EACCES;
    return -1;
  }
};

// What the window must be left as after a port that did not open.
void ComprobarManual(ui::TForm1& f) {
  EXPECT_FALSE(f.CurPLC1.Conectado());
  EXPECT_FALSE(f.Estado().ModoSerie);
  EXPECT_TRUE(f.Estado().ModoManual);
  EXPECT_FALSE(f.Conectando());
}

TEST(PuertoSerie, WithoutPermissionTheBoxNamesTheDialoutGroup) {
  ui::TForm1 f(nullptr, std::make_unique<io::RegistrosSimulados>(),
               std::make_unique<io::LineaTermios>(std::make_unique<AperturaDenegada>()));
  f.TimerCiclo->stop();
  prueba::Cajas cajas(f, 0);
  f.BotonSerie->click();
  ASSERT_TRUE(prueba::Esperar([&] { return !f.Conectando() && cajas.Textos().size() == 1; }));
  const QString texto = cajas.Textos().front();
  for (const char* parte : {"permiso denegado", "grupo dialout", "sudo adduser $USER dialout",
                            "vuelve a iniciar la sesión"}) {
    EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << texto.toStdString();
  }
  QTest::qWait(100);
  EXPECT_EQ(cajas.Textos().size(), 1) << "one box per failed connection";
  ComprobarManual(f);
}

TEST_F(ConDispositivos, APortAnotherProgramHoldsSaysSo) {
  io::TCurPLC otro;  // COM2, the emulator's line
  otro.Abrir();
  ASSERT_TRUE(otro.Conectado());
  {
    prueba::Cajas cajas(*f, 0);
    Pulsar(f->BotonSerie);
    ASSERT_TRUE(EsperarConexion());
    ASSERT_EQ(cajas.Textos().size(), 1);
    EXPECT_TRUE(
        cajas.Textos().front().contains(QString::fromUtf8("otro programa está usando el puerto")))
        << cajas.Textos().front().toStdString();
    ComprobarManual(*f);
  }
  otro.Cerrar();
  ConectarPLC();  // free again
  EXPECT_TRUE(f->CurPLC1.Conectado());
}

// No parallel port: the first access in board mode finds it missing and
// the window says so, once in the whole run, however long board mode lasts
// or however often it is chosen again.
TEST(PuertoParalelo, MissingSaysOnceThatTheBoardStaysDisconnected) {
  ui::TForm1 f(nullptr, std::make_unique<io::RegistrosPpdev>("/nonexistent/maqueta-test-lpt"),
               std::make_unique<io::LineaTermios>());
  prueba::Cajas cajas(f, 0);
  f.Botoninves->click();
  ASSERT_TRUE(prueba::Esperar([&] { return cajas.Textos().size() == 1; }));
  const QString texto = cajas.Textos().front();
  EXPECT_TRUE(texto.contains(QStringLiteral("/nonexistent/maqueta-test-lpt")))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("la controladora queda desconectada")))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("el puerto no existe"))) << texto.toStdString();
  for (int vez = 0; vez < 2; ++vez) {
    QTest::qWait(10 * ui::kPeriodoCicloMs);
    f.BotonManual->click();
    f.Botoninves->click();
  }
  QTest::qWait(10 * ui::kPeriodoCicloMs);
  EXPECT_EQ(cajas.Textos().size(), 1) << "once per run";
  EXPECT_TRUE(f.Estado().ModoInves) << "board mode stays, with no board";
  f.TimerCiclo->stop();
}

// The reasons, with what to do about them.
TEST(PuertoParalelo, TheMessageSaysWhyAndWhatToDo) {
  const struct {
    int causa;
    const char* contiene;
  } casos[] = {
      {EACCES, "sudo adduser $USER lp"},
      {ENOENT, "el puerto no existe"},
      {EBUSY, "otro programa está usando el puerto"},
  };
  for (const auto& c : casos) {
    const std::string m = io::MensajePuertoParalelo("/dev/parport0", c.causa);
    EXPECT_NE(m.find(c.contiene), std::string::npos) << m;
    EXPECT_NE(m.find("la controladora queda desconectada"), std::string::npos) << m;
  }
}

}  // namespace

namespace {

// A USB adapter, or any serial device, chosen in the dialog by its path:
// the PLC button opens it, the button names it, and it is kept for the next
// run. COM2 itself leads nowhere here.
TEST_F(ConDispositivos, ADeviceChosenInTheDialogIsOpenedNamedAndKept) {
  ::setenv("MAQUETA_COM2", "/nonexistent/maqueta-test-port", 1);
  const std::string ruta = emulador->RutaEsclavo();
  prueba::CuandoHaya<ui::TForm3>([&ruta](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    d->ComboBox1->setEditText(QString::fromStdString(ruta));
    d->BitBtn1->click();
  });
  f->Configuracin1->trigger();
  EXPECT_EQ(f->CurPLC1.Dispositivo(), ruta);

  prueba::Cajas cajas(*f, 0);
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
  const QString nombre = QString::fromStdString(io::NombreCorto(ruta));
  EXPECT_EQ(f->SpeedButton7->text().trimmed(), nombre);
  Pulsar(f->BotonManual);
  f.reset();

  auto g = std::make_unique<ui::TForm1>();
  g->TimerCiclo->stop();
  EXPECT_EQ(g->CurPLC1.Dispositivo(), ruta) << "kept for the next run";
  QString mostrado;
  prueba::CuandoHaya<ui::TForm3>([&mostrado](ui::TForm3* d) {
    mostrado = d->ComboBox1->currentText();
    d->BitBtn2->click();
  });
  g->Configuracin1->trigger();
  EXPECT_EQ(mostrado.toStdString(), ruta);
}

// A path that is no path is refused in the dialog, and a device that is
// not there says where to choose another.
TEST_F(ConDispositivos, ADeviceThatIsNotThereSaysWhereToChooseAnother) {
  QString aviso;
  prueba::CuandoHaya<ui::TForm3>([&aviso](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    d->ComboBox1->setEditText("ttyUSB0");
    prueba::CuandoHaya<QMessageBox>([&aviso](QMessageBox* caja) {
      aviso = caja->text();
      caja->accept();
    });
    d->BitBtn1->click();
    d->ComboBox1->setEditText("/dev/maqueta-no-existe");
    d->BitBtn1->click();
  });
  f->Configuracin1->trigger();
  EXPECT_TRUE(aviso.contains("ruta completa")) << aviso.toStdString();
  prueba::Cajas cajas(*f, 0);
  Pulsar(f->BotonSerie);
  ASSERT_TRUE(EsperarConexion());
  ASSERT_EQ(cajas.Textos().size(), 1);
  EXPECT_TRUE(cajas.Textos().front().contains(
      QString::fromUtf8("Comunicaciones → Configuración → Puerto Serie")))
      << cajas.Textos().front().toStdString();
  ComprobarManual(*f);
}

}  // namespace
