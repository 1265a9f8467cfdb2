#include <QAction>
#include <QColorDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "comun.h"
#include "ui/boton.h"
#include "ui/nombres.h"

namespace {

using prueba::ConDispositivos;
using prueba::Ventana;

struct CasoOpcion {
  QAction* ui::TForm1::*item;
  bool sim::OpcionesDibujo::*opcion;
};

constexpr CasoOpcion kConmutadores[] = {
    {&ui::TForm1::Base1, &sim::OpcionesDibujo::DibujarBase},
    {&ui::TForm1::Grua1, &sim::OpcionesDibujo::DibujarGrua},
    {&ui::TForm1::Brazo1, &sim::OpcionesDibujo::DibujarBrazo},
    {&ui::TForm1::Mano1, &sim::OpcionesDibujo::DibujarMano},
    {&ui::TForm1::Aire1, &sim::OpcionesDibujo::DibujarAire},
    {&ui::TForm1::Nombres2, &sim::OpcionesDibujo::DibujarNombres},
    {&ui::TForm1::ActuadoresTransparentes1, &sim::OpcionesDibujo::ActuadoresTransparentes},
};

TEST_F(Ventana, DrawTogglesSwitchTheirFlagAndTickAndRedrawWithTheNewValue) {
  for (const CasoOpcion& c : kConmutadores) {
    QAction* item = f.get()->*c.item;
    for (int vez = 0; vez < 2; ++vez) {
      const bool antes = e.Opciones.*c.opcion;
      const int dibujosAntes = Dibujos();
      item->trigger();
      EXPECT_EQ(e.Opciones.*c.opcion, !antes) << item->objectName().toStdString();
      EXPECT_EQ(item->isChecked(), !antes) << item->objectName().toStdString();
      ASSERT_EQ(Dibujos(), dibujosAntes + 1) << item->objectName().toStdString();
      EXPECT_EQ(dibujos.back().Opciones.*c.opcion, !antes);
    }
  }
}

TEST_F(Ventana, TheDrawTogglesFlagIsTheMasterOfItsTick) {
  e.Opciones.DibujarBase = false;  // the tick says on
  f->Base1->trigger();
  EXPECT_TRUE(e.Opciones.DibujarBase);
  EXPECT_TRUE(f->Base1->isChecked());
}

TEST_F(Ventana, IndependientesRedrawsBeforeTheFlagChanges) {
  f->Independientes1->trigger();
  ASSERT_EQ(Dibujos(), 1);
  EXPECT_FALSE(dibujos.back().Opciones.Independientes) << "drawn with the old value";
  EXPECT_TRUE(e.Opciones.Independientes);
  EXPECT_TRUE(f->Independientes1->isChecked());
  f->Independientes1->trigger();
  ASSERT_EQ(Dibujos(), 2);
  EXPECT_TRUE(dibujos.back().Opciones.Independientes);
  EXPECT_FALSE(e.Opciones.Independientes);
}

TEST_F(Ventana, IndependientesKeepsTheCarriesOfTheMomentItWasTurnedOn) {
  Reposo();
  f->Independientes1->trigger();
  EXPECT_EQ(f->Escena().DesplazamientoGrua, 240);
  EXPECT_EQ(f->Escena().DesplazamientoBrazo, 320);
  f->ira0();
  Reposo();
  EXPECT_EQ(f->Escena().DesplazamientoGrua, 240);
}

// Chooses a colour in the dialog: records the colour it opened on, then
// accepts the given colour or cancels.
void ElegirEnDialogo(QColor* abierto, QColor elegido, bool aceptar) {
  prueba::CuandoHaya<QColorDialog>([=](QColorDialog* d) {
    *abierto = d->currentColor();
    d->setCurrentColor(elegido);
    if (aceptar) {
      d->accept();
    } else {
      d->reject();
    }
  });
}

TEST_F(Ventana, ColourDialogOpensOnTheLastChosenColourAndAlwaysRedraws) {
  QColor abierto;
  ElegirEnDialogo(&abierto, QColor(0x12, 0x34, 0x56), true);
  f->ColordelasPiezas1->trigger();
  EXPECT_EQ(abierto, QColor(Qt::blue)) << "blue the first time";
  EXPECT_EQ(e.Opciones.ColorPieza, 0x123456u);
  EXPECT_EQ(Dibujos(), 1);

  ElegirEnDialogo(&abierto, QColor(Qt::green), false);
  f->Embolo1->trigger();
  EXPECT_EQ(abierto, QColor(0x12, 0x34, 0x56)) << "the colour last chosen, not the embolo's";
  EXPECT_EQ(e.Opciones.ColorEmbolo, sim::clSilver) << "cancelled";
  EXPECT_EQ(Dibujos(), 2) << "redrawn all the same";

  ElegirEnDialogo(&abierto, QColor(0xAB, 0xCD, 0xEF), true);
  f->ColordelAire2->trigger();
  EXPECT_EQ(abierto, QColor(0x12, 0x34, 0x56)) << "a cancelled choice is not remembered";
  EXPECT_EQ(e.Opciones.ColorAire, 0xABCDEFu);

  ElegirEnDialogo(&abierto, QColor(Qt::red), true);
  f->DelAireComprimido1->trigger();
  EXPECT_EQ(e.Opciones.ColorAireComprimido, sim::clRed);
}

void EscribirNombres(const QString (&textos)[4], bool aceptar) {
  prueba::CuandoHaya<ui::TForm5>([=](ui::TForm5* d) {
    QLineEdit* edits[4] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4};
    for (int k = 0; k < 4; ++k) {
      edits[k]->clear();
      QTest::keyClicks(edits[k], textos[k]);
    }
    QTest::mouseClick(aceptar ? d->BitBtn1 : d->BitBtn2, Qt::LeftButton);
  });
}

TEST_F(Ventana, NamesDialogStoresTwoUpperCaseLettersAndUpdatesTheSpeedMenu) {
  EscribirNombres({"xyz", "", "c", "Dd"}, true);
  f->Nombres1->trigger();
  EXPECT_EQ(e.NombreActuador, (std::array<std::string, 4>{"XY", "", "C", "DD"}));
  EXPECT_EQ(f->ActuadorN11->text(), "Actuador 'XY'");
  EXPECT_EQ(f->ActuadorN21->text(), "Actuador ''");
  EXPECT_EQ(f->ActuadorN31->text(), "Actuador 'C'");
  EXPECT_EQ(f->ActuadorN41->text(), "Actuador 'DD'");
  ASSERT_EQ(Dibujos(), 1);
  EXPECT_EQ(dibujos.back().NombreActuador[0], "XY") << "drawn with the new names";
}

TEST_F(Ventana, NamesWithTheNamesHiddenChangeTheMenuButDoNotRedraw) {
  f->Nombres2->trigger();
  const int dibujosAntes = Dibujos();
  EscribirNombres({"p", "q", "r", "s"}, true);
  f->Nombres1->trigger();
  EXPECT_EQ(f->ActuadorN11->text(), "Actuador 'P'");
  EXPECT_EQ(Dibujos(), dibujosAntes);
}

TEST_F(Ventana, CancelledNamesChangeNothing) {
  EscribirNombres({"p", "q", "r", "s"}, false);
  f->Nombres1->trigger();
  EXPECT_EQ(e.NombreActuador, (std::array<std::string, 4>{"A", "B", "C", "D"}));
  EXPECT_EQ(f->ActuadorN21->text(), "Actuador 'B' ");
  EXPECT_EQ(Dibujos(), 0);
}

std::array<QString, 4> RotulosValvulas(const ui::TForm1& f) {
  return {f.Label25->text(), f.Label26->text(), f.Label27->text(), f.Label28->text()};
}

// The side panel names each valve by its actuator and the coil that is on,
// as the cycle does when the outputs change: from the start, and at once
// after a rename or "Valores iniciales", with no cycle in between.
TEST_F(Ventana, ValveLabelsNameTheValvesFromTheStartAndFollowTheNamesAtOnce) {
  EXPECT_EQ(RotulosValvulas(*f), (std::array<QString, 4>{"A-", "B-", "C+", "D+"}))
      << "before any cycle";
  EscribirNombres({"xyz", "", "c", "Dd"}, true);
  f->Nombres1->trigger();
  EXPECT_EQ(RotulosValvulas(*f), (std::array<QString, 4>{"XY-", "-", "C+", "DD+"}));

  prueba::CuandoHaya<QMessageBox>(
      [](QMessageBox* caja) { caja->button(QMessageBox::Yes)->click(); });
  f->ValoresIniciales1->trigger();
  EXPECT_EQ(RotulosValvulas(*f), (std::array<QString, 4>{"A-", "B-", "C+", "D+"}));
  EXPECT_EQ(f->CuentaCiclos(), 0);
}

// A device mode starts with the names too, and a rename in it shows at
// once, though no output of the board changes.
TEST_F(ConDispositivos, InADeviceModeTheValveLabelsShowTheNamesBeforeAnyOutputChanges) {
  e.Salidas[0] = true;  // valve 1: both coils
  e.Salidas[3] = false;
  e.Salidas[2] = true;  // valve 2: the even coil
  Pulsar(f->Botoninves);
  EXPECT_EQ(RotulosValvulas(*f), (std::array<QString, 4>{"A-", "B+", "C+", "D+"}));
  EscribirNombres({"p", "q", "r", "s"}, true);
  f->Nombres1->trigger();
  EXPECT_EQ(RotulosValvulas(*f), (std::array<QString, 4>{"P-", "Q+", "R+", "S+"}));
}

// Sends the widget the tooltip request of a hover; returns the text then
// shown, or an empty text when the request never reached the widget.
QString Ayuda(QWidget* w) {
  struct Testigo : QObject {
    bool visto = false;
    bool eventFilter(QObject*, QEvent* evento) override {
      visto = visto || evento->type() == QEvent::ToolTip;
      return false;
    }
  } testigo;
  w->installEventFilter(&testigo);
  QHelpEvent evento(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(w, &evento);
  w->removeEventFilter(&testigo);
  return testigo.visto && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(Ventana, AyudaEnPantallaSwitchesEveryHintOfTheApplication) {
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  EXPECT_EQ(Ayuda(f->SpeedButton5), QString::fromUtf8("Electro-Válvula 3/2 Monoestable"));
  EXPECT_EQ(Ayuda(f->SpeedButton1), QString::fromUtf8("Electo-Válvulas 4/2 Biestables"))
      << "a button without a hint shows its panel's";
  f->Ayudaenpantalla1->trigger();
  EXPECT_FALSE(f->Ayudaenpantalla1->isChecked());
  EXPECT_TRUE(Ayuda(f->SpeedButton5).isEmpty());
  EXPECT_TRUE(Ayuda(f->Pantalla).isEmpty());
  f->Ayudaenpantalla1->trigger();
  EXPECT_EQ(Ayuda(f->BotonManual), QString::fromUtf8("Manual (sin conexión)"));
  QToolTip::hideText();
}

}  // namespace
