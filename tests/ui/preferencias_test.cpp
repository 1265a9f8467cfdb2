// The settings kept between runs: what the user changes comes back in the
// next window, "Valores iniciales" goes back to the start values for good,
// a damaged file gives the start values, and no stored setting starts a
// connection. Each test begins with no settings file (see main.cpp).
#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QDoubleSpinBox>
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

#include "comun.h"
#include "ui/Veloc.h"
#include "ui/boton.h"
#include "ui/nombres.h"

namespace {

using prueba::ConDispositivos;

std::unique_ptr<QSettings> Fichero() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("maqueta"), QStringLiteral("maqueta"));
}

// The settings file itself, written as a hand or a fault left it.
void EscribirFichero(const QByteArray& contenido) {
  const QString ruta = Fichero()->fileName();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).path()));
  QFile fichero(ruta);
  ASSERT_TRUE(fichero.open(QIODevice::WriteOnly | QIODevice::Truncate));
  fichero.write(contenido);
}

std::unique_ptr<ui::TForm1> NuevaVentana() {
  auto f = std::make_unique<ui::TForm1>();
  f->TimerCiclo->stop();
  return f;
}

// What a first run shows, taken from a window built with no settings file.
QMap<QString, QString> Iniciales() {
  return NuevaVentana()->Preferencias();
}

// Every kind of setting, changed as the user changes it: the communications
// dialog (line, mode, channels, time-out, port, protocol, Modbus TCP), the
// names and colour dialogs, the display ticks, the zoom and both speeds.
void CambiarTodo(ui::TForm1& f) {
  prueba::CuandoHaya<ui::TForm3>([](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    d->RadioGroup8->Elemento(2)->click();  // Modbus TCP
    d->RadioGroup2->SetItemIndex(3);
    d->RadioGroup3->SetItemIndex(2);
    d->RadioGroup4->SetItemIndex(0);
    d->RadioGroup5->SetItemIndex(2);
    d->RadioGroup6->SetItemIndex(2);
    d->RadioGroup7->SetItemIndex(3);
    d->Edit1->setText(QStringLiteral("350"));
    d->MaskEdit1->setText(QStringLiteral("0123"));
    d->MaskEdit2->setText(QStringLiteral("0042"));
    d->Edit2->setText(QStringLiteral("0.0.0.0"));
    d->Edit4->setText(QStringLiteral("192.168.1.10, 127.0.0.1"));
    d->SpinEdit1->setValue(5555);
    d->SpinEdit4->setValue(2.5);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  f.Configuracin1->trigger();

  prueba::CuandoHaya<ui::TForm5>([](ui::TForm5* d) {
    QLineEdit* edits[4] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4};
    const char* nombres[4] = {"xy", "", "c", "dd"};
    for (int k = 0; k < 4; ++k) {
      edits[k]->clear();
      QTest::keyClicks(edits[k], QString::fromLatin1(nombres[k]));
    }
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  f.Nombres1->trigger();

  prueba::CuandoHaya<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(QColor(0x12, 0x34, 0x56));
    d->accept();
  });
  f.Embolo1->trigger();

  for (QAction* item :
       {f.Base1, f.Independientes1, f.Aire1, f.ActuadoresTransparentes1, f.Sonido2,
        f.Ayudaenpantalla1, f.Electrovalvulas1, f.Clickenpantalla1, f.Ampliacion150, f.Media2}) {
    item->trigger();
  }
  prueba::CuandoHaya<ui::TForm4>([](ui::TForm4* d) {
    d->TrackBar1->setValue(33);
    d->TrackBar2->setValue(44);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  f.ActuadorN21->trigger();
}

TEST(Preferencias, WhatTheUserChangesComesBackInTheNextWindowWithoutConnecting) {
  const QMap<QString, QString> iniciales = Iniciales();
  auto f = NuevaVentana();
  CambiarTodo(*f);
  const QMap<QString, QString> cambiadas = f->Preferencias();
  // Every kind of setting took a value of its own.
  for (const char* clave : {"comunicaciones/puerto",
                            "comunicaciones/velocidad",
                            "comunicaciones/paridad",
                            "comunicaciones/bits",
                            "comunicaciones/bits_stop",
                            "comunicaciones/espera",
                            "comunicaciones/modo",
                            "comunicaciones/canal_salidas",
                            "comunicaciones/canal_entradas",
                            "modbus/protocolo",
                            "modbus/direccion",
                            "modbus/puerto",
                            "modbus/sin_peticiones_ms",
                            "modbus/fijos",
                            "nombres/actuador1",
                            "nombres/actuador2",
                            "colores/embolos",
                            "ver/base",
                            "ver/independientes",
                            "ver/aire",
                            "ver/actuadores_transparentes",
                            "ver/sonido",
                            "ver/ayuda_en_pantalla",
                            "ver/electrovalvulas",
                            "ver/click_en_pantalla",
                            "ver/ampliacion",
                            "velocidad/general",
                            "velocidad/salida2",
                            "velocidad/salida3"}) {
    EXPECT_NE(cambiadas.value(clave), iniciales.value(clave)) << clave;
  }
  f.reset();

  auto g = NuevaVentana();
  EXPECT_EQ(g->Preferencias(), cambiadas);
  // And the window acts on them.
  sim::EstadoMaqueta& e = g->Estado();
  EXPECT_EQ(g->CurPLC1.Ajustes(), (enlace::AjustesPLC{io::pscom4, io::vp19200, io::tpImpar, io::nb8,
                                                      io::bs1, 350, io::mpProgram, ""}));
  EXPECT_EQ(g->Form3->RadioGroup2->ItemIndex(), 3) << "the port the PLC button connects on";
  EXPECT_EQ(g->Form3->Edit1->text(), "350");
  EXPECT_EQ(e.CanalSalidasPLC, "0123");
  EXPECT_EQ(e.CanalEntradasPLC, 0x42);
  const enlace::AjustesModbus& modbus = g->Enlace().ModosConexion().Modbus().Ajustes();
  EXPECT_EQ(modbus.protocolo, enlace::Protocolo::kModbusTcp);
  EXPECT_EQ(modbus.direccion, "0.0.0.0");
  EXPECT_EQ(modbus.puerto, 5555);
  EXPECT_EQ(modbus.sin_peticiones_ms, 2500);
  EXPECT_EQ(modbus.fijos, (std::vector<std::string>{"192.168.1.10", "127.0.0.1"}));
  EXPECT_EQ(g->Form3->Edit4->text(), "192.168.1.10, 127.0.0.1");
  EXPECT_EQ(e.NombreActuador, (std::array<std::string, 4>{"XY", "", "C", "DD"}));
  EXPECT_EQ(g->ActuadorN11->text(), "Actuador 'XY'");
  EXPECT_EQ(e.Opciones.ColorEmbolo, 0x123456u);
  EXPECT_FALSE(e.Opciones.DibujarBase);
  EXPECT_FALSE(g->Base1->isChecked());
  EXPECT_TRUE(g->Independientes1->isChecked());
  EXPECT_TRUE(e.SonidoActivo);
  EXPECT_TRUE(g->Sonido2->isChecked());
  EXPECT_FALSE(g->Ayudaenpantalla1->isChecked());
  EXPECT_TRUE(g->Panel1->isHidden());
  EXPECT_FALSE(g->Panel3->isHidden());
  EXPECT_TRUE(g->Informacin1->isChecked());
  EXPECT_FALSE(g->Clickenpantalla1->isChecked());
  EXPECT_TRUE(g->Pantalla->toolTip().isEmpty());
  EXPECT_EQ(g->Ampliacion(), 150);
  EXPECT_TRUE(g->Ampliacion150->isChecked());
  EXPECT_EQ(g->centralWidget()->size(), QSize(948, 657));
  EXPECT_EQ(e.VelocidadGeneral, 20);
  EXPECT_EQ(e.VelocidadPorSalida[2], 33);
  EXPECT_EQ(e.VelocidadPorSalida[3], 44);

  // Nothing of it connects: manual mode, no link open, no server.
  for (int k = 0; k < 5; ++k) g->Animador();
  for (int k = 0; k < 100 && !e.Opciones.Independientes; ++k) g->Animador();
  EXPECT_TRUE(e.Opciones.Independientes) << "from the first rest on";
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(e.ModoInves);
  EXPECT_TRUE(g->BotonManual->isChecked());
  EXPECT_FALSE(g->CurPLC1.Conectado());
  EXPECT_FALSE(g->Enlace().ModosConexion().Modbus().Sirviendo());
  EXPECT_FALSE(g->Conectando());
}

// Answers the confirmation of "Valores iniciales".
void Confirmar(bool si) {
  prueba::CuandoHaya<QMessageBox>(
      [si](QMessageBox* caja) { caja->button(si ? QMessageBox::Yes : QMessageBox::No)->click(); });
}

TEST(Preferencias, ValoresInicialesGoesBackToTheStartForGoodAndKeepsThePassword) {
  const QMap<QString, QString> iniciales = Iniciales();
  {
    auto clave = Fichero();
    clave->setValue(QStringLiteral("clave-profesor/hash"), QStringLiteral("guardado"));
  }
  auto f = NuevaVentana();
  CambiarTodo(*f);
  const QMap<QString, QString> cambiadas = f->Preferencias();

  Confirmar(false);
  f->ValoresIniciales1->trigger();
  EXPECT_EQ(f->Preferencias(), cambiadas) << "answered no: nothing changes";

  Confirmar(true);
  f->ValoresIniciales1->trigger();
  EXPECT_EQ(f->Preferencias(), iniciales);
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
  EXPECT_EQ(f->Pantalla->size(), QSize(520, 380));
  EXPECT_EQ(f->ActuadorN11->text(), "Actuador 'A'");
  EXPECT_FALSE(f->Panel1->isHidden());
  EXPECT_TRUE(f->Ayudaenpantalla1->isChecked());
  EXPECT_EQ(f->Form3->RadioGroup2->ItemIndex(), 1);
  EXPECT_EQ(f->Form3->Edit1->text(), "200");
  EXPECT_EQ(Fichero()->allKeys(), QStringList{QStringLiteral("clave-profesor/hash")})
      << "only the teacher's password is left";
  f.reset();

  auto g = NuevaVentana();
  EXPECT_EQ(g->Preferencias(), iniciales);
}

// A hand-edited or damaged file: every value that is not a valid setting
// is left out, the rest still applies, and nothing raises.
TEST(Preferencias, WhatDoesNotReadAsASettingGivesTheStartValue) {
  const QMap<QString, QString> iniciales = Iniciales();
  EscribirFichero(
      "[comunicaciones]\npuerto=7\nvelocidad=-1\nparidad=x\nbits=\nbits_stop=2\n"
      "espera=10001\nmodo=2.5\ncanal_salidas=12a4\ncanal_entradas=12345\n"
      "[modbus]\nprotocolo=4\ndireccion=300.1.1.1\npuerto=0\nunidad=248\nesclavo=abc\n"
      "velocidad=9600\nsin_peticiones_ms=-5\n"
      "[colores]\npiezas=#12345\nembolos=red\naire=#GG0000\naire_comprimido=123456\n"
      "[ver]\nbase=1\nmano=no\nampliacion=175\nelectrovalvulas=\"\"\nsonido=@Variant(junk)\n"
      "[velocidad]\ngeneral=50\nsalida0=0\nsalida1=81\nsalida2=1e3\n"
      "%%%\xff\xfe garbage without a key\n[sin cerrar\n"
      "[nombres]\nactuador3=q\n");

  auto f = NuevaVentana();
  QMap<QString, QString> esperadas = iniciales;
  esperadas[QStringLiteral("nombres/actuador3")] = QStringLiteral("Q");
  EXPECT_EQ(f->Preferencias(), esperadas) << "only the good value applies";
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
}

// A file that is no settings file at all.
TEST(Preferencias, ABinaryFileGivesTheStartValues) {
  const QMap<QString, QString> iniciales = Iniciales();
  QByteArray basura;
  for (int k = 0; k < 4096; ++k) basura.append(static_cast<char>((k * 37 + 11) & 0xFF));
  EscribirFichero(basura);
  EXPECT_EQ(NuevaVentana()->Preferencias(), iniciales);
}

// With a PLC link open the communication settings cannot change: the item
// says so and changes nothing.
TEST_F(ConDispositivos, ValoresInicialesWaitsForManualMode) {
  f->Media2->trigger();
  ConectarPLC();
  QString aviso;
  prueba::CuandoHaya<QMessageBox>([&](QMessageBox* caja) {
    aviso = caja->text();
    caja->accept();
  });
  f->ValoresIniciales1->trigger();
  EXPECT_TRUE(aviso.contains(QStringLiteral("modo manual"))) << aviso.toStdString();
  EXPECT_EQ(e.VelocidadGeneral, 20);
  EXPECT_TRUE(e.ModoSerie);
}

}  // namespace
