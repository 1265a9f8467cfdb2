// The zoom for projectors: the drawing grows pixel by pixel, the controls
// and their texts grow with it, and clicks on the drawing still hit the
// zones of the 100 % drawing.
#include "ui/ampliacion.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <array>

#include "comun.h"
#include "link/cqm1.h"
#include "link/enlace.h"
#include "link/sesion.h"
#include "ui/boton.h"
#include "ui/diagrama.h"
#include "ui/practicas.h"
#include "ui/programa.h"

namespace {

std::unique_ptr<ui::TForm1> NuevaVentana(int ampliacion) {
  auto f = std::make_unique<ui::TForm1>();
  f->TimerCiclo->stop();
  f->PonerPitido([] {});
  f->PonerAmpliacion(ampliacion);
  f->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  return f;
}

// Points of the drawing (even, so that 150 % maps them exactly): the preset
// bands of both rows and of the column, the hand's box and the feeder's.
const QPoint kPuntos[] = {{100, 100}, {200, 100}, {280, 120}, {350, 60},  {450, 150}, {100, 200},
                          {200, 220}, {300, 180}, {360, 250}, {430, 200}, {20, 300},  {90, 320},
                          {170, 290}, {250, 350}, {490, 260}, {490, 220}, {480, 212}, {500, 280}};

// The same clicks on a window at 100 % and on one zoomed, at the zoomed
// coordinates, leave the rig in the same state: single clicks and double
// clicks.
TEST(Zoom, ClicksOnTheZoomedDrawingHitTheZonesOfTheDrawing) {
  for (int ampliacion : {150, 200}) {
    for (bool doble : {false, true}) {
      auto normal = NuevaVentana(100);
      auto grande = NuevaVentana(ampliacion);
      for (const QPoint& p : kPuntos) {
        SCOPED_TRACE(testing::Message()
                     << ampliacion << "% " << (doble ? "double " : "") << p.x() << "," << p.y());
        const QPoint q = p * ampliacion / 100;
        if (doble) {
          QTest::mouseDClick(normal->Pantalla, Qt::LeftButton, {}, p);
          QTest::mouseDClick(grande->Pantalla, Qt::LeftButton, {}, q);
        } else {
          QTest::mouseClick(normal->Pantalla, Qt::LeftButton, {}, p);
          QTest::mouseClick(grande->Pantalla, Qt::LeftButton, {}, q);
        }
        EXPECT_EQ(grande->Estado().Salidas, normal->Estado().Salidas);
      }
    }
  }
}

// The zones themselves, at 200 %: the hand's box opens and closes the hand
// (S8), the feeder's box places a piece (S9).
TEST(Zoom, AtTwoHundredAClickAtTwiceAZoneHitsIt) {
  auto f = NuevaVentana(200);
  auto& s = f->Estado().Salidas;
  const bool mano = s[8];
  QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(2 * 490, 2 * 260));
  EXPECT_NE(s[8], mano);
  const bool pieza = s[9];
  QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(2 * 490, 2 * 220));
  EXPECT_NE(s[9], pieza);
  // Outside at 200 % though inside at 100 %: no box.
  const auto antes = s;
  QTest::mouseClick(f->Pantalla, Qt::LeftButton, {}, QPoint(490, 2 * 260 + 100));
  EXPECT_EQ(s[8], antes[8]);
}

// Nearest neighbour: each pixel of the scene is a 2 x 2 block of the
// widget, no smoothing in between.
TEST(Zoom, TheDrawingAtTwoHundredIsTheSceneWithEachPixelDoubled) {
  auto f = NuevaVentana(200);
  f->Dibujar();
  const QImage escena = f->ImagenEscena().convertToFormat(QImage::Format_RGB32);
  const QImage pantalla = f->Pantalla->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(pantalla.size(), escena.size() * 2);
  int distintos = 0;
  for (int y = 0; y < escena.height(); ++y) {
    for (int x = 0; x < escena.width(); ++x) {
      const QRgb c = escena.pixel(x, y);
      for (int d = 0; d < 4; ++d) {
        if (pantalla.pixel(2 * x + d % 2, 2 * y + d / 2) != c) ++distintos;
      }
    }
  }
  EXPECT_EQ(distintos, 0);
}

// The texts are drawn in a larger font, not stretched, and the boxes grow
// with them; back at 100 % every control is where it was.
TEST(Zoom, ControlsAndFontsGrowAndComeBackExactly) {
  auto f = NuevaVentana(100);
  QList<QWidget*> controles = f->centralWidget()->findChildren<QWidget*>();
  std::vector<QRect> cajas;
  std::vector<int> letras;
  for (QWidget* w : controles) {
    cajas.push_back(w->geometry());
    letras.push_back(QFontInfo(w->font()).pixelSize());
  }
  const int menu = QFontInfo(f->menuBar()->font()).pixelSize();

  f->Ampliacion200->trigger();
  EXPECT_TRUE(f->Ampliacion200->isChecked());
  EXPECT_FALSE(f->Ampliacion100->isChecked());
  EXPECT_EQ(f->Ampliacion(), 200);
  EXPECT_EQ(f->centralWidget()->size(), QSize(1264, 876));
  EXPECT_EQ(f->Pantalla->size(), QSize(1040, 760));
  EXPECT_EQ(f->minimumSize(), f->maximumSize()) << "still not resizable";
  EXPECT_EQ(f->Panel2->geometry(), QRect(1054, 4, 208, 898));
  EXPECT_EQ(f->BotonSerie->geometry(), QRect(72, 8, 64, 64));
  EXPECT_EQ(f->Label11->size(), QSize(118, 26)) << "a fixed caption keeps its doubled box";
  for (int k = 0; k < controles.size(); ++k) {
    // The bitmap face's 13 pixels give way to a scalable face at twice
    // the size it has at 100 % (11 pixels).
    EXPECT_GE(QFontInfo(controles[k]->font()).pixelSize(), 3 * letras[k] / 2)
        << controles[k]->objectName().toStdString();
  }
  EXPECT_GE(QFontInfo(f->menuBar()->font()).pixelSize(), 3 * menu / 2);
  EXPECT_GE(f->Label9->width(), 2 * cajas[controles.indexOf(f->Label9)].width() - 4)
      << "a caption fits its larger text";

  f->Ampliacion150->trigger();
  EXPECT_EQ(f->centralWidget()->size(), QSize(948, 657));
  EXPECT_EQ(f->Pantalla->size(), QSize(780, 570));

  f->Ampliacion100->trigger();
  for (int k = 0; k < controles.size(); ++k) {
    EXPECT_EQ(controles[k]->geometry(), cajas[k]) << controles[k]->objectName().toStdString();
    EXPECT_EQ(QFontInfo(controles[k]->font()).pixelSize(), letras[k]);
  }
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
}

// Kept between runs like any other display option.
TEST(Zoom, TheZoomComesBackInTheNextWindow) {
  NuevaVentana(100)->Ampliacion200->trigger();
  auto f = std::make_unique<ui::TForm1>();
  EXPECT_EQ(f->Ampliacion(), 200);
  EXPECT_TRUE(f->Ampliacion200->isChecked());
  EXPECT_EQ(f->Pantalla->size(), QSize(1040, 760));
  EXPECT_EQ(f->centralWidget()->size(), QSize(1264, 876));
}

// A file dialog's columns are as wide for their larger text at 200 % as
// they are at 100 %.
TEST(Zoom, AFileDialogsColumnsGrowWithTheZoom) {
  auto f = NuevaVentana(100);
  const auto columnas = [&f] {
    QFileDialog dialogo(f.get(), QStringLiteral("Abrir programa"), QDir::homePath());
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setViewMode(QFileDialog::Detail);
    dialogo.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    std::vector<int> anchos;
    for (QHeaderView* h : dialogo.findChildren<QHeaderView*>()) {
      if (h->orientation() != Qt::Horizontal || !h->isVisibleTo(&dialogo)) continue;
      for (int k = 0; k < h->count(); ++k) anchos.push_back(h->sectionSize(k));
    }
    dialogo.reject();  // closed, as a dialog the user answers
    return anchos;
  };
  const std::vector<int> normal = columnas();
  ASSERT_GE(normal.size(), 2u);
  f->PonerAmpliacion(200);
  const std::vector<int> grande = columnas();
  ASSERT_EQ(grande.size(), normal.size());
  for (std::size_t k = 0; k < normal.size(); ++k) {
    EXPECT_NEAR(grande[k], 2 * normal[k], 4) << "column " << k;
  }
  // What Qt keeps of the dialog is at 100 %: the next one is no wider.
  EXPECT_EQ(columnas(), grande);
  f->PonerAmpliacion(100);
  EXPECT_EQ(columnas(), normal);
}

// The program window opens beside the rig where the screen has room for
// it, below first, cut to that room; where there is none, nothing is said.
TEST(Zoom, AWindowOpensBesideTheRigWhereThereIsRoom) {
  const QRect pantalla(0, 0, 1920, 1080);
  const QSize minimo(400, 300);
  struct Caso {
    QRect principal;
    QSize ventana;
    std::optional<QRect> sitio;
  } casos[] = {
      // Room below for all of it, under the main window's left edge.
      {{0, 0, 800, 600}, {700, 400}, QRect(0, 600, 700, 400)},
      // Room below for a third of the screen: cut to the room.
      {{100, 0, 800, 700}, {1000, 900}, QRect(100, 700, 1000, 380)},
      // Too little below, room to the right (a wide main window at 150 %).
      {{0, 0, 1270, 900}, {1272, 992}, QRect(1270, 0, 650, 992)},
      // A main window filling the screen: the window manager decides.
      {{0, 0, 1900, 1000}, {1272, 992}, std::nullopt},
      // Room below, but less than the window's minimum.
      {{0, 0, 1900, 800}, {1000, 600}, std::nullopt},
      // Pushed left so as to end on the screen.
      {{1500, 0, 400, 300}, {700, 400}, QRect(1220, 300, 700, 400)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ui::SitioAlLado(c.principal, c.ventana, minimo, pantalla), c.sitio)
        << c.principal.x() << "," << c.principal.y() << " " << c.principal.width() << "x"
        << c.principal.height();
  }
}

// The diagram a check opens belongs to the practice window, and shows at the
// main window's zoom as the session's diagram does.
TEST(Zoom, TheChecksDiagramFollowsTheZoom) {
  auto f = NuevaVentana(150);
  auto* practica = f->findChild<ui::VentanaPractica*>();
  ASSERT_NE(practica, nullptr);
  const std::string base = MAQUETA_EJEMPLOS_PRACTICAS "/1-ida-y-vuelta";
  ASSERT_EQ(practica->Cargar(QString::fromStdString(base + ".ini")), std::nullopt);
  ASSERT_TRUE(f->Sesion().Enlaces().CQM1().CargarFichero(base + ".solucion.txt").programa);
  practica->Comprobar();
  ui::DiagramaSenales* d = practica->Diagrama();
  ASSERT_NE(d, nullptr);
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  EXPECT_EQ(ui::AmpliacionDe(d), 150);
  EXPECT_EQ(ui::AmpliacionDe(d->Lienzo), 150);
  f->PonerAmpliacion(200);
  EXPECT_EQ(ui::AmpliacionDe(d->Lienzo), 200);
}

// The windows the user sizes (the diagram, the frame monitor, the program
// window, the practice window) grow with the zoom as their texts do, and
// no window, a file dialog at 200 % among them, grows beyond the screen.
TEST(Zoom, TheWindowsGrowWithTheZoomWithinTheScreen) {
  auto f = NuevaVentana(100);
  const QSize pantalla = f->screen()->availableGeometry().size();
  const auto ventanas = [&f] {
    f->DiagramaSenales1->trigger();
    f->MonitorTramas1->trigger();
    ui::MostrarVentanaPrograma(*f);
    auto* practica = f->findChild<ui::VentanaPractica*>();
    practica->show();
    return std::vector<QWidget*>{f->findChild<QWidget*>(QStringLiteral("DiagramaSenales")),
                                 f->findChild<QWidget*>(QStringLiteral("MonitorTramas")),
                                 f->findChild<QWidget*>(QStringLiteral("VentanaPrograma")),
                                 practica};
  };
  std::vector<QSize> antes;
  for (QWidget* w : ventanas()) antes.push_back(w->size());
  for (int porcentaje : {150, 200}) {
    f->PonerAmpliacion(porcentaje);
    const std::vector<QWidget*> v = ventanas();
    for (std::size_t k = 0; k < v.size(); ++k) {
      const QSize esperado = (antes[k] * porcentaje / 100).boundedTo(pantalla);
      const QSize s = v[k]->frameGeometry().size();
      SCOPED_TRACE(v[k]->objectName().toStdString() + " at " + std::to_string(porcentaje));
      EXPECT_GE(v[k]->width(), esperado.width() - 40);
      EXPECT_GE(v[k]->height(), esperado.height() - 40);
      EXPECT_LE(s.width(), pantalla.width());
      EXPECT_LE(s.height(), pantalla.height());
    }
  }
  // Back to 100 %: the sizes they had (within what the layouts ask).
  f->PonerAmpliacion(100);
  const std::vector<QWidget*> v = ventanas();
  for (std::size_t k = 0; k < v.size(); ++k) {
    EXPECT_NEAR(v[k]->width(), antes[k].width(), 12) << v[k]->objectName().toStdString();
  }

  f->PonerAmpliacion(200);
  QFileDialog dialogo(f.get(), QStringLiteral("Abrir programa"), QDir::homePath());
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.resize(700, 600);
  dialogo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
  EXPECT_TRUE(pantalla.width() >= dialogo.frameGeometry().width() &&
              pantalla.height() >= dialogo.frameGeometry().height())
      << dialogo.frameGeometry().width() << "x" << dialogo.frameGeometry().height() << " on "
      << pantalla.width() << "x" << pantalla.height();
  // Placed by Qt over its window, within the screen.
  EXPECT_TRUE(f->screen()->availableGeometry().contains(dialogo.geometry()));
  dialogo.hide();
  f->PonerAmpliacion(100);  // the windows made later start at 100 %
}

// A window centred at 100 % that grows with the zoom stays on the screen:
// window managers leave a growing window where it was, and the main window
// went off the right and the bottom of a 1280 x 1024 screen at 150 %.
TEST(Zoom, AWindowThatGrowsComesBackWithinTheScreen) {
  auto f = NuevaVentana(100);
  const QRect pantalla = f->screen()->availableGeometry();
  ui::MostrarVentanaPrograma(*f);
  auto* programa = f->findChild<QWidget*>(QStringLiteral("VentanaPrograma"));
  ASSERT_NE(programa, nullptr);
  for (QWidget* w : {static_cast<QWidget*>(f.get()), programa}) {
    w->move(pantalla.center() - w->rect().center());
  }
  for (int porcentaje : {150, 200}) {
    f->PonerAmpliacion(porcentaje);
    for (QWidget* w : {static_cast<QWidget*>(f.get()), programa}) {
      SCOPED_TRACE(w->objectName().toStdString() + " at " + std::to_string(porcentaje));
      const QRect marco = w->frameGeometry();
      // One larger than the screen (the main window at 200 % on a small
      // screen) shows its top left corner, its menus.
      const QRect visible(marco.topLeft(), marco.size().boundedTo(pantalla.size()));
      EXPECT_TRUE(pantalla.contains(visible))
          << marco.x() << "," << marco.y() << " " << marco.width() << "x" << marco.height()
          << " on " << pantalla.width() << "x" << pantalla.height();
    }
  }
  f->PonerAmpliacion(100);  // the windows made later start at 100 %
}

}  // namespace

namespace {

// The program window opened when the zoom is already at 150 %: its tables'
// headers grow as their rows do, as when the zoom changes with it open.
TEST(Zoom, TheProgramWindowOpenedZoomedHasItsHeadersZoomed) {
  const auto alturas = [](int porcentaje) {
    auto f = NuevaVentana(porcentaje);
    ui::VentanaPrograma* v = ui::MostrarVentanaPrograma(*f);
    QCoreApplication::processEvents();
    auto* palabras = v->findChild<QTableWidget*>(QStringLiteral("Palabras"));
    auto* nombres = v->findChild<QTableWidget*>(QStringLiteral("Simbolos"));
    EXPECT_NE(palabras, nullptr);
    EXPECT_NE(nombres, nullptr);
    std::array<int, 3> a{QFontInfo(palabras->font()).pixelSize(),
                         QFontInfo(palabras->horizontalHeader()->font()).pixelSize(),
                         QFontInfo(nombres->horizontalHeader()->font()).pixelSize()};
    f->PonerAmpliacion(100);
    return a;
  };
  const std::array<int, 3> normal = alturas(100), ampliado = alturas(150);
  const int crece = ampliado[0] - normal[0];
  EXPECT_GT(crece, 0);
  EXPECT_GE(ampliado[1] - normal[1], crece - 1) << "the word table's header";
  EXPECT_GE(ampliado[2] - normal[2], crece - 1) << "the bit names' header";
}

}  // namespace
