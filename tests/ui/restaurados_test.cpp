// Settings restored at start-up, and "Valores iniciales", go through the
// rules of the user's own action at the moment the user could have taken
// it: the rig at rest at place 1, right after start-up.
#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "comun.h"
#include "ui/Veloc.h"
#include "ui/boton.h"
#include "ui/nombres.h"

namespace {

void Guardar(const QMap<QString, QString>& valores) {
  QSettings ajustes(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                    QStringLiteral("maqueta"));
  for (auto v = valores.cbegin(); v != valores.cend(); ++v) ajustes.setValue(v.key(), v.value());
  ajustes.sync();
}

void Olvidar() {
  QSettings ajustes(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                    QStringLiteral("maqueta"));
  ajustes.clear();
  ajustes.sync();
}

// A window as the program starts it, run until the rig rests at place 1.
std::unique_ptr<ui::TForm1> Arrancada() {
  auto f = std::make_unique<ui::TForm1>();
  f->TimerCiclo->stop();
  for (int i = 0; i < 400 && !f->Dormido(); ++i) f->Animador();
  EXPECT_TRUE(f->Dormido()) << "the rig never came to rest";
  return f;
}

std::array<bool, 6> BotonesValvulas(const ui::TForm1& f) {
  return {f.SpeedButton1->isChecked(), f.SpeedButton2->isChecked(), f.SpeedButton3->isChecked(),
          f.SpeedButton4->isChecked(), f.SpeedButton5->isChecked(), f.SpeedButton11->isChecked()};
}

// At start S1, S3, S4 and S6 are on: buttons 3 and 4 down (S5 and S7 off).
constexpr std::array<bool, 6> kBotonesDeInicio = {false, false, true, true, false, false};

TEST(Restaurados, TheInformationViewRestoredLeavesTheValveButtonsRightWhenShownAgain) {
  Guardar({{"ver/electrovalvulas", "false"}});
  auto f = Arrancada();
  ASSERT_TRUE(f->Panel1->isHidden());
  f->Electrovalvulas1->trigger();
  ASSERT_FALSE(f->Panel1->isHidden());
  EXPECT_EQ(BotonesValvulas(*f), kBotonesDeInicio);

  // "Valores iniciales" shows the buttons through the same rule.
  f->Informacin1->trigger();
  f->SpeedButton1->click();  // hidden, the outputs change: A toward 0
  for (int i = 0; i < 20; ++i) f->Animador();
  prueba::CuandoHaya<QMessageBox>(
      [](QMessageBox* caja) { caja->button(QMessageBox::Yes)->click(); });
  f->ValoresIniciales1->trigger();
  ASSERT_FALSE(f->Panel1->isHidden());
  EXPECT_EQ(BotonesValvulas(*f)[0], !f->Estado().Salidas[1]);
  EXPECT_EQ(BotonesValvulas(*f)[2], true);
}

TEST(Restaurados, IndependientesRestoredKeepsTheCarriesOfTheFirstRestAtPlaceOne) {
  auto a_mano = Arrancada();
  a_mano->Independientes1->trigger();
  const int grua = a_mano->Escena().DesplazamientoGrua;
  const int brazo = a_mano->Escena().DesplazamientoBrazo;
  const QMap<QString, QString> guardadas = a_mano->Preferencias();
  a_mano.reset();
  ASSERT_EQ(guardadas.value("ver/independientes"), "true");

  auto f = Arrancada();
  EXPECT_TRUE(f->Independientes1->isChecked());
  EXPECT_TRUE(f->Estado().Opciones.Independientes);
  EXPECT_EQ(f->Escena().DesplazamientoGrua, grua);
  EXPECT_EQ(f->Escena().DesplazamientoBrazo, brazo);
  // The parts are drawn where the rig is: what a moving rig then shows is
  // the hand over its place, not over place 9.
  f->ira2();
  for (int i = 0; i < 400 && !f->Dormido(); ++i) f->Animador();
  auto g = Arrancada();
  g->Independientes1->trigger();
  g->ira2();
  for (int i = 0; i < 400 && !g->Dormido(); ++i) g->Animador();
  EXPECT_EQ(f->ImagenEscena(), g->ImagenEscena());
}

TEST(Restaurados, ValoresInicialesRestoresTheCaptionsExactly) {
  auto f = Arrancada();
  prueba::CuandoHaya<ui::TForm5>([](ui::TForm5* d) {
    d->Edit1->setText("X");
    d->Edit2->setText("Y");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  f->Nombres1->trigger();
  ASSERT_EQ(f->ActuadorN21->text(), "Actuador 'Y'");
  prueba::CuandoHaya<QMessageBox>(
      [](QMessageBox* caja) { caja->button(QMessageBox::Yes)->click(); });
  f->ValoresIniciales1->trigger();
  EXPECT_EQ(f->ActuadorN11->text(), "Actuador 'A'");
  EXPECT_EQ(f->ActuadorN21->text(), "Actuador 'B' ");
  EXPECT_EQ(f->ActuadorN31->text(), "Actuador 'C'");
  EXPECT_EQ(f->ActuadorN41->text(), "Actuador 'D'");
}

// What a window shows and does, as far as a setting can change it.
struct Aspecto {
  QMap<QString, QString> preferencias;
  std::map<std::string, bool> marcas;
  std::array<bool, 6> botones;
  bool valvulas_visibles;
  int ampliacion;
  QString tooltip;
  sim::OpcionesDibujo opciones;
  std::array<std::string, 4> nombres;
  std::array<std::int32_t, 8> velocidades;
  QStringList rotulos;
  QImage escena;
  bool operator==(const Aspecto&) const = default;
};

Aspecto Mirar(ui::TForm1& f) {
  Aspecto a;
  a.preferencias = f.Preferencias();
  for (QAction* item : f.findChildren<QAction*>()) {
    if (item->isCheckable()) a.marcas[item->objectName().toStdString()] = item->isChecked();
  }
  // Hidden, the valve buttons show nothing: they take the outputs when shown.
  a.valvulas_visibles = !f.Panel1->isHidden();
  a.botones = a.valvulas_visibles ? BotonesValvulas(f) : std::array<bool, 6>{};
  a.ampliacion = f.Ampliacion();
  a.tooltip = f.Pantalla->toolTip();
  a.opciones = f.Estado().Opciones;
  a.nombres = f.Estado().NombreActuador;
  a.velocidades = f.Estado().VelocidadPorSalida;
  for (QAction* item : {f.ActuadorN11, f.ActuadorN21, f.ActuadorN31, f.ActuadorN41}) {
    a.rotulos << item->text();
  }
  f.Dibujar();
  a.escena = f.ImagenEscena();
  return a;
}

void EnDialogo(ui::TForm1& f, std::function<void(ui::TForm3*)> cambio) {
  prueba::CuandoHaya<ui::TForm3>([cambio](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    cambio(d);
    d->BitBtn1->click();
  });
  f.Configuracin1->trigger();
}

// Each kept setting: set by hand right after start-up, then the window of
// the next run, which restores it; both must look and act the same.
TEST(Restaurados, EverySettingRestoredLooksAsWhenTheUserSetItByHand) {
  const struct {
    const char* nombre;
    std::function<void(ui::TForm1&)> a_mano;
  } casos[] = {
      {"base", [](ui::TForm1& f) { f.Base1->trigger(); }},
      {"independientes", [](ui::TForm1& f) { f.Independientes1->trigger(); }},
      {"transparentes", [](ui::TForm1& f) { f.ActuadoresTransparentes1->trigger(); }},
      {"nombres de los actuadores en el dibujo", [](ui::TForm1& f) { f.Nombres2->trigger(); }},
      {"información", [](ui::TForm1& f) { f.Informacin1->trigger(); }},
      {"click en pantalla", [](ui::TForm1& f) { f.Clickenpantalla1->trigger(); }},
      {"ayuda en pantalla", [](ui::TForm1& f) { f.Ayudaenpantalla1->trigger(); }},
      {"sonido", [](ui::TForm1& f) { f.Sonido2->trigger(); }},
      {"200 %", [](ui::TForm1& f) { f.Ampliacion200->trigger(); }},
      {"velocidad media", [](ui::TForm1& f) { f.Media2->trigger(); }},
      {"nombres",
       [](ui::TForm1& f) {
         prueba::CuandoHaya<ui::TForm5>([](ui::TForm5* d) {
           d->Edit3->setText("Z");
           QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
         });
         f.Nombres1->trigger();
       }},
      {"color de las piezas",
       [](ui::TForm1& f) {
         prueba::CuandoHaya<QColorDialog>([](QColorDialog* d) {
           d->setCurrentColor(QColor(0x12, 0x34, 0x56));
           d->accept();
         });
         f.ColordelasPiezas1->trigger();
       }},
      {"velocidad de B",
       [](ui::TForm1& f) {
         prueba::CuandoHaya<ui::TForm4>([](ui::TForm4* d) {
           d->TrackBar1->setValue(30);
           QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
         });
         f.ActuadorN21->trigger();
       }},
      {"canales y línea",
       [](ui::TForm1& f) {
         EnDialogo(f, [](ui::TForm3* d) {
           d->MaskEdit1->setText("0012");
           d->MaskEdit2->setText("0034");
           d->RadioGroup2->Elemento(2)->click();
           d->RadioGroup5->Elemento(2)->click();
         });
       }},
      {"modbus tcp",
       [](ui::TForm1& f) {
         EnDialogo(f, [](ui::TForm3* d) {
           d->RadioGroup8->Elemento(2)->click();
           d->SpinEdit1->setValue(5555);
         });
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Olvidar();
    auto f = Arrancada();
    c.a_mano(*f);
    for (int i = 0; i < 400 && !f->Dormido(); ++i) f->Animador();
    const Aspecto a_mano = Mirar(*f);
    f.reset();
    auto g = Arrancada();
    const Aspecto restaurado = Mirar(*g);
    EXPECT_EQ(restaurado.preferencias, a_mano.preferencias);
    EXPECT_EQ(restaurado.marcas, a_mano.marcas);
    EXPECT_EQ(restaurado.botones, a_mano.botones);
    EXPECT_EQ(restaurado.valvulas_visibles, a_mano.valvulas_visibles);
    EXPECT_EQ(restaurado.ampliacion, a_mano.ampliacion);
    EXPECT_EQ(restaurado.tooltip, a_mano.tooltip);
    EXPECT_EQ(restaurado.opciones, a_mano.opciones);
    EXPECT_EQ(restaurado.nombres, a_mano.nombres);
    EXPECT_EQ(restaurado.velocidades, a_mano.velocidades);
    EXPECT_EQ(restaurado.rotulos, a_mano.rotulos);
    EXPECT_TRUE(restaurado.escena == a_mano.escena) << "the drawing differs";
  }
}

}  // namespace
