// A serial port that does not open: one box that says why and what to do,
// the link closed, and the rig left in manual mode.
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

}  // namespace
