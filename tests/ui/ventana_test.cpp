#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "comun.h"
#include "link/vista_modo.h"
#include "ui/boton.h"

namespace {

using prueba::Ventana;

// The menu tree as lines "name text [x]" ([x]: ticked, [ ]: may be ticked),
// submenus indented.
void Describir(const QMenu* menu, const std::string& sangria, std::vector<std::string>& lineas) {
  for (const QAction* a : menu->actions()) {
    std::string linea = sangria + a->objectName().toStdString();
    if (a->isSeparator()) {
      lineas.push_back(linea + " -");
      continue;
    }
    linea += " " + a->text().toStdString();
    if (a->isCheckable()) linea += a->isChecked() ? " [x]" : " [ ]";
    lineas.push_back(linea);
    if (a->menu()) Describir(a->menu(), sangria + "  ", lineas);
  }
}

TEST_F(Ventana, MenusHoldEveryItemInOrderWithItsNameAndTick) {
  std::vector<std::string> lineas;
  for (const QAction* a : f->MainMenu1->actions()) {
    lineas.push_back(a->objectName().toStdString() + " " + a->text().toStdString());
    Describir(a->menu(), "  ", lineas);
  }
  const std::vector<std::string> esperado = {
      "Fichero1 &Fichero",
      "  Salir1 &Salir",
      "Maqueta1 &Maqueta",
      "  Dibujar1 &Dibujar",
      "    Base1 &Base [x]",
      "    Grua1 &Grua [x]",
      "    Brazo1 B&razo [x]",
      "    Mano1 &Mano [x]",
      "    Independientes1 Independientes [ ]",
      "    N1 -",
      "    Aire1 &Aire [x]",
      "    Nombres2 Nombres [x]",
      "    ActuadoresTransparentes1 Actuadores Transparentes [ ]",
      "  N6 -",
      "  Nombres1 Nombre Actuador",
      "  N4 -",
      "  Colores2 &Colores",
      "    ColordelasPiezas1 De las &Piezas",
      "    Embolo1 De los E&mbolos",
      "    ColordelAire2 Del &Aire",
      "    DelAireComprimido1 Del Aire C&omprimido",
      "  Sonido2 &Sonido [ ]",
      "  N8 -",
      "  Averias1 &Averías…",
      "  ValoresIniciales1 &Valores iniciales…",
      "Velocidad1 &Velocidad",
      "  General1 &General",
      "    Extrema1 E&xtrema",
      "    Muyalta2 M&uy alta",
      "    Alta2 A&lta",
      "    Media2 &Media",
      "    Baja2 &Baja",
      "    MuyBaja1 Mu&y Baja",
      "  N5 -",
      "  Actuadores1 &Actuadores ..",
      "    ActuadorN11 Actuador 'A'",
      "    ActuadorN21 Actuador 'B' ",
      "    ActuadorN31 Actuador 'C'",
      "    ActuadorN41 Actuador 'D'",
      "Posicin1 &Posición",
      "  Clickenpantalla1 Click en pantalla [x]",
      "Ver1 V&er",
      "  Ayudaenpantalla1 Ayuda en pantalla [x]",
      "  Electrovalvulas1 Electrovalvulas [x]",
      "  Informacin1 &Información [ ]",
      "  N9 -",
      "  Ampliacion100 100 % [x]",
      "  Ampliacion150 150 % [ ]",
      "  Ampliacion200 200 % [ ]",
      "  N2 -",
      "  Demo1 Demo [ ]",
      "  N7 -",
      "  DiagramaSenales1 Diagrama de señales",
      "COM1 &Comunicaciones",
      "  Configuracin1 Con&figuración",
      "  MonitorTramas1 &Monitor de tramas",
      "  Programa1 &Programa del autómata…",
      "  PanelMando1 Panel de man&do…",
      "Practicas1 P&rácticas",
      "  AbrirPractica1 &Abrir…",
      "N3 &?",
      "  Ayuda1 A&yuda",
      "  Presentacion1 &Presentación",
  };
  EXPECT_EQ(lineas, esperado);
}

// Alt and a letter opens one menu of the bar, and within a menu a letter
// picks one item: no two share it, and every menu of the bar has one.
TEST_F(Ventana, EveryMenuAndItemHasAnAccessKeyOfItsOwn) {
  const auto tecla = [](const QAction* a) {
    const QString t = a->text();
    for (qsizetype i = t.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < t.size();
         i = t.indexOf(QLatin1Char('&'), i + 2)) {
      if (t[i + 1] != QLatin1Char('&')) return t[i + 1].toLower();
    }
    return QChar();
  };
  const std::function<void(const QList<QAction*>&, const QString&, bool)> revisar =
      [&](const QList<QAction*>& items, const QString& donde, bool todos) {
        std::map<QChar, QString> vistas;
        for (const QAction* a : items) {
          if (a->isSeparator()) continue;
          const QChar c = tecla(a);
          if (c.isNull()) {
            EXPECT_FALSE(todos) << a->text().toStdString() << " has no access key";
          } else {
            const auto [otra, nueva] = vistas.emplace(c, a->text());
            EXPECT_TRUE(nueva) << donde.toStdString() << ": " << a->text().toStdString() << " and "
                               << otra->second.toStdString() << " share Alt+"
                               << QString(c).toStdString();
          }
          if (a->menu()) revisar(a->menu()->actions(), a->text(), false);
        }
      };
  revisar(f->MainMenu1->actions(), QStringLiteral("the menu bar"), true);
}

TEST_F(Ventana, FixedClientAreaWithTheDrawingAt520By380) {
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("MAQUETA DE SIMULACIÓN         ( Departamento "
                                                "Industrial  del I.E.S. \"Valdemora\", Lorbes )"));
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
  EXPECT_EQ(f->minimumSize(), f->maximumSize()) << "the window cannot be resized";
  EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(f->Pantalla->size(), QSize(520, 380));
  EXPECT_EQ(f->Pantalla->mapTo(f->centralWidget(), QPoint(0, 0)), QPoint(2, 51));
  EXPECT_EQ(f->menuBar()->height() + 438, f->height());
}

TEST_F(Ventana, StartsInManualModeWithTheDesignCaptions) {
  EXPECT_TRUE(f->TimerCiclo->interval() == ui::kPeriodoCicloMs);
  EXPECT_FALSE(f->TimerDemo->isActive());
  EXPECT_EQ(f->TimerDemo->interval(), 100);
  EXPECT_TRUE(f->BotonManual->isChecked());
  EXPECT_FALSE(f->Panel1->isHidden());
  EXPECT_TRUE(f->Panel3->isHidden());
  EXPECT_EQ(f->Label9->text(), "Entradas PLC");
  EXPECT_EQ(f->Label21->text(), "Modelo: ");
  EXPECT_EQ(f->SpeedButton7->text(), "       ");
  EXPECT_TRUE(f->SpeedButton7->isChecked());
  EXPECT_FALSE(f->SpeedButton7->isEnabled());
  EXPECT_EQ(f->Shape1->Color(), sim::clRed);
  const bool salidas[10] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(e.Salidas[k], salidas[k]) << k;
}

// The web page starts with the same captions, from the shared core.
TEST_F(Ventana, TheFormsCaptionsAreTheSharedStartCaptions) {
  const enlace::Rotulos r = enlace::RotulosIniciales();
  EXPECT_EQ(f->Label9->text().toStdString(), r.titulo_entradas);
  EXPECT_EQ(f->Label24->text().toStdString(), r.subtitulo_entradas);
  const QLabel* entradas[8] = {f->Label1, f->Label2, f->Label3, f->Label4,
                               f->Label5, f->Label6, f->Label7, f->Label8};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(entradas[k]->text().toStdString(), r.entradas[k]);
  EXPECT_EQ(f->Label20->text().toStdString(), r.titulo_salidas);
  EXPECT_EQ(f->Label23->text().toStdString(), r.subtitulo_salidas);
  const QLabel* salidas[10] = {f->Label11, f->Label12, f->Label13, f->Label14, f->Label15,
                               f->Label16, f->Label17, f->Label18, f->Label19, f->Label10};
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(salidas[k]->text().toStdString(), r.salidas[k]);
}

TEST_F(Ventana, ModeButtonsFormOneGroupAndManualModeSetsItsCaptions) {
  {
    // No port on COM2 here: each click shows why it did not open.
    prueba::Cajas cajas(*f, 0);
    f->BotonSerie->click();
    EXPECT_TRUE(f->BotonSerie->isChecked());
    EXPECT_FALSE(f->BotonManual->isChecked());
    ASSERT_TRUE(prueba::Esperar([&] { return !f->Conectando() && cajas.Textos().size() == 1; }));
    f->BotonSerie->click();
    EXPECT_TRUE(f->BotonSerie->isChecked()) << "a second click cannot raise it";
    ASSERT_TRUE(prueba::Esperar([&] { return !f->Conectando() && cajas.Textos().size() == 2; }));
    EXPECT_EQ(cajas.Textos(),
              QStringList(2, QString::fromUtf8(
                                 "No se pudo abrir el puerto serie /nonexistent/maqueta-test-port: "
                                 "el puerto no existe.\n¿Está conectado el adaptador? Elige el "
                                 "puerto o el adaptador en Comunicaciones → Configuración → "
                                 "Puerto Serie.")));
    f->TimerCiclo->stop();
  }

  f->SpeedButton7->setEnabled(true);
  f->BotonManual->click();
  EXPECT_TRUE(f->BotonManual->isChecked());
  EXPECT_EQ(f->Label9->text(), "Detectores");
  EXPECT_EQ(f->Label20->text(), QString::fromUtf8("señales Control"));
  EXPECT_EQ(f->Label21->text(), "Modelo: Simulador");
  EXPECT_EQ(f->Label31->text(), "Estado: Manual");
  EXPECT_EQ(f->SpeedButton7->text(), "Nula    ");
  EXPECT_FALSE(f->SpeedButton7->isEnabled());
  EXPECT_TRUE(f->SpeedButton7->isChecked()) << "it is never raised";
  EXPECT_GE(f->Label20->width(), f->Label20->sizeHint().width()) << "the new caption fits";
}

TEST_F(Ventana, AtRestTheCycleStopsDrawingAndThePaintShowsTheLastScene) {
  Reposo();
  EXPECT_EQ(e.Posiciones, (std::array<std::int32_t, 4>{160, 80, 80, 80}));
  EXPECT_EQ(f->Shape1->Color(), sim::clLime);
  EXPECT_EQ(f->Shape2->Color(), sim::cl3DLight);
  const int dibujosAntes = Dibujos();
  Ciclos(20);
  EXPECT_EQ(Dibujos(), dibujosAntes);

  const QImage pintada = f->Pantalla->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Dibujos(), dibujosAntes) << "painting does not compose the scene again";
  EXPECT_EQ(pintada, f->ImagenEscena().convertToFormat(QImage::Format_RGB32));
}

TEST_F(Ventana, AClickMovesFromTheNextCycleAndTheButtonsFollowOneCycleLater) {
  Reposo();
  f->SpeedButton1->click();  // A toward 0
  ASSERT_TRUE(e.Salidas[0]);
  EXPECT_EQ(e.Posiciones[sim::A], 160) << "the handler draws but moves nothing";
  f->SpeedButton1->setChecked(false);  // as if another source had set it
  f->Animador();
  EXPECT_LT(e.Posiciones[sim::A], 160);
  EXPECT_TRUE(f->SpeedButton1->isChecked()) << "ControlSpeedButtons ran in that cycle";
}

TEST_F(Ventana, TheCycleIsNeverReentered) {
  long long dentro = -1;
  QObject::connect(f.get(), &ui::TForm1::Dibujado, f.get(), [&] {
    const long long antes = f->CuentaCiclos();
    f->Animador();
    dentro = f->CuentaCiclos() - antes;
  });
  f->Animador();
  EXPECT_EQ(dentro, 0);
}

TEST_F(Ventana, TheCycleRunsOnItsTimer) {
  f->TimerCiclo->setInterval(1);
  f->TimerCiclo->start();
  for (int i = 0; i < 200 && f->CuentaCiclos() < 3; ++i) QTest::qWait(5);
  EXPECT_GE(f->CuentaCiclos(), 3);
}

}  // namespace
