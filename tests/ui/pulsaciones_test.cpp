// Presses of the mouse where the window reacts to them: on the drawing
// every press counts, the second one of a double click too (Qt delivers it
// as a double-click event); the "Comunicación:" box and the intro window
// answer the left button only.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <array>

#include "comun.h"
#include "ui/intro.h"

namespace {

using prueba::ConDispositivos;
using prueba::Ventana;
using Salidas = std::array<bool, 10>;

// A double click as Qt delivers it: press, release, double-click event
// (the second press), release.
void DobleClick(QWidget* w, QPoint punto) {
  QTest::mouseClick(w, Qt::LeftButton, {}, punto);
  QTest::mouseDClick(w, Qt::LeftButton, {}, punto);
  QTest::mouseRelease(w, Qt::LeftButton, {}, punto);
}

TEST_F(Ventana, ADoubleClickOnTheHandsBoxTogglesS8Twice) {
  for (bool s8 : {false, true}) {
    SCOPED_TRACE(s8 ? "hand closed" : "hand open");
    e.Salidas[8] = s8;
    dibujos.clear();
    DobleClick(f->Pantalla, QPoint(490, 260));
    ASSERT_EQ(Dibujos(), 2) << "each press draws";
    EXPECT_EQ(dibujos[0].Salidas[8], !s8) << "the first press toggles";
    EXPECT_EQ(dibujos[1].Salidas[8], s8) << "the second press toggles back";
    EXPECT_EQ(e.Salidas[8], s8);
  }
}

// The second press of a double click does on each zone what a single
// press does: the outputs are put back between the two presses so that
// each one's effect shows.
TEST_F(Ventana, TheSecondPressOfADoubleClickCountsOnEveryZone) {
  const struct {
    const char* zona;
    QPoint punto;
    int dibujos;  // per press
  } casos[] = {
      {"place 8", {200, 100}, 0},      {"place 5", {250, 200}, 0},
      {"column at 90", {150, 300}, 0}, {"place 2, by the hand", {490, 150}, 1},
      {"hand's box", {490, 260}, 1},   {"feeder's box", {490, 220}, 1},
  };
  // Outputs that neither a preset nor the boxes give.
  const Salidas inicial = {true, true, true, true, true, true, true, true, false, false};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.zona);
    e.Salidas = inicial;
    dibujos.clear();
    QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, c.punto);
    const Salidas primera = e.Salidas;
    ASSERT_NE(primera, inicial) << "the zone does something";
    e.Salidas = inicial;
    QTest::mouseDClick(f->Pantalla, Qt::LeftButton, {}, c.punto);
    EXPECT_EQ(e.Salidas, primera);
    QTest::mouseRelease(f->Pantalla, Qt::LeftButton, {}, c.punto);
    EXPECT_EQ(e.Salidas, primera) << "the release does nothing";
    EXPECT_EQ(Dibujos(), 2 * c.dibujos);
  }
}

// While alive, closes every modal dialog that opens and keeps the name of
// its class.
class Modales {
 public:
  Modales() {
    vigia_.setInterval(2);
    QObject::connect(&vigia_, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        abiertos_.push_back(d->metaObject()->className());
        d->reject();
      }
    });
    vigia_.start();
  }
  const std::vector<std::string>& Abiertos() const { return abiertos_; }

 private:
  QTimer vigia_;
  std::vector<std::string> abiertos_;
};

// The "Comunicación:" box: its panel and its label open the communications
// dialog on a left click, only while the link is open.
TEST_F(ConDispositivos, TheCommunicationBoxOpensTheDialogOnALeftClickWithTheLinkOpen) {
  const QPoint enElPanel(92, 30);
  ASSERT_EQ(f->Panel6->childAt(enElPanel), nullptr) << "a spot of the panel itself";
  const struct {
    QWidget* donde;
    QPoint punto;  // null: the middle
    const char* nombre;
  } sitios[] = {{f->Panel6, enElPanel, "Panel6"}, {f->Label22, {}, "Label22"}};
  for (bool abierto : {false, true}) {
    if (abierto) {
      ASSERT_NO_FATAL_FAILURE(ConectarPLC());
      emulador->BorrarRecibido();
    }
    for (const auto& sitio : sitios) {
      for (Qt::MouseButton boton : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << sitio.nombre << (abierto ? ", link open" : ", closed")
                                        << ", button " << boton);
        Modales modales;
        QTest::mouseClick(sitio.donde, boton, {}, sitio.punto);
        const bool abre = abierto && boton == Qt::LeftButton;
        EXPECT_EQ(modales.Abiertos(),
                  abre ? std::vector<std::string>{"ui::TForm3"} : std::vector<std::string>{});
      }
    }
  }
  EXPECT_TRUE(f->CurPLC1.Conectado()) << "the dialog does not close the link";
  EXPECT_EQ(prueba::SinLecturas(Recibido()), "") << "nothing was applied when it closed";
}

TEST_F(Ventana, TheIntroWindowClosesOnALeftClickOnly) {
  bool abiertaTrasDerecho = false, abiertaTrasCentral = false;
  int resultado = -1;
  prueba::CuandoHaya<ui::TForm2>([&](ui::TForm2* d) {
    QObject::connect(d, &QDialog::finished, [&](int r) { resultado = r; });
    QTest::mouseClick(d->Label4, Qt::RightButton);
    abiertaTrasDerecho = d->isVisible();
    QTest::mouseClick(d, Qt::MiddleButton, {}, QPoint(400, 30));
    abiertaTrasCentral = d->isVisible();
    QTest::mouseClick(d->Label4, Qt::LeftButton);
    if (d->isVisible()) d->reject();
  });
  f->Presentacion1->trigger();
  EXPECT_TRUE(abiertaTrasDerecho);
  EXPECT_TRUE(abiertaTrasCentral);
  EXPECT_EQ(resultado, 1) << "closed by the left click";
}

}  // namespace
