#include "ui/aplicacion.h"

#include <QMessageBox>
#include <stdexcept>

#include "comun.h"

namespace {

TEST(TextoError, BreaksLinesAtCarriageReturnsAndEndsWithAFullStop) {
  const struct {
    const char* mensaje;
    const char* texto;
  } casos[] = {
      {"El PLC no contesta", "El PLC no contesta."},
      {"No existe Conexión\rConecta primero", "No existe Conexión\nConecta primero."},
      {"Ya termina.", "Ya termina."},
      {"", "."},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ui::Aplicacion::TextoError(QString::fromUtf8(c.mensaje)), QString::fromUtf8(c.texto));
  }
}

// An object whose event handler fails, as a handler talking to a device can.
class Fallon : public QObject {
 public:
  bool event(QEvent*) override { throw std::runtime_error("No existe Conexión\rConecta primero"); }
};

TEST(Aplicacion, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
  QString titulo, texto;
  QMessageBox::Icon icono = QMessageBox::NoIcon;
  bool mostrando = false;
  prueba::CuandoHaya<QMessageBox>([&](QMessageBox* caja) {
    titulo = caja->windowTitle();
    texto = caja->text();
    icono = caja->icon();
    mostrando = ui::App()->MostrandoError();
    caja->accept();
  });
  Fallon fallon;
  QEvent evento(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&fallon, &evento));

  EXPECT_EQ(titulo, "Maqueta");
  EXPECT_EQ(texto, QString::fromUtf8("No existe Conexión\nConecta primero."));
  EXPECT_EQ(icono, QMessageBox::Critical);
  EXPECT_TRUE(mostrando);
  EXPECT_FALSE(ui::App()->MostrandoError());
}

class CicloConError : public prueba::Ventana {};

TEST_F(CicloConError, TheCycleWaitsWhileAnErrorIsShown) {
  long long durante = -1;
  prueba::CuandoHaya<QMessageBox>([&](QMessageBox* caja) {
    const long long antes = f->CuentaCiclos();
    f->Animador();
    durante = f->CuentaCiclos() - antes;
    caja->accept();
  });
  Fallon fallon;
  QEvent evento(QEvent::User);
  QCoreApplication::sendEvent(&fallon, &evento);
  EXPECT_EQ(durante, 0);
  const long long antes = f->CuentaCiclos();
  f->Animador();
  EXPECT_EQ(f->CuentaCiclos() - antes, 1);
}

}  // namespace
