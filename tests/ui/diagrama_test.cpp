// The signal diagram: the drawing of a known record checked pixel by
// pixel, and the window that follows the record, pauses, zooms, reads the
// cursors and exports.
#include "ui/diagrama.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <sstream>
#include <string>

#include "link/historial.h"
#include "sim/maqueta.h"

namespace {

using ui::GeometriaDiagrama;

// Runs the event loop until `condicion` holds, for 2 s at most.
template <typename F>
bool Esperar(F condicion) {
  QElapsedTimer reloj;
  reloj.start();
  while (!condicion()) {
    if (reloj.elapsed() > 2000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
using ui::VistaDiagrama;

// A record written by hand, 40 ms a cycle. All outputs off at the start;
// S1 comes on at 1 s and A runs out in four cycles, reaching the end (D0)
// at 1.16 s; S1 goes off at 2 s; the hand takes a piece at place 1 at 3 s;
// the last cycle is at 4 s.
class Diagrama : public ::testing::Test {
 protected:
  Diagrama() {
    sim::EstadoMaqueta e;
    e.Salidas.fill(false);
    e.Detectores[1] = e.Detectores[3] = e.Detectores[4] = e.Detectores[6] = true;
    for (std::uint64_t ciclo = 0; ciclo <= 100; ++ciclo) {
      if (ciclo == 25) e.Salidas[1] = true;
      if (ciclo >= 26 && ciclo <= 29)
        e.Posiciones[sim::A] = static_cast<std::int32_t>(ciclo - 25) * 40;
      if (ciclo == 26) e.Detectores[1] = false;
      if (ciclo == 29) e.Detectores[0] = true;
      if (ciclo == 50) e.Salidas[1] = false;
      if (ciclo == 75) {
        e.PiezaEnMano = true;
        e.ManoEn[1] = true;
      }
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    }
    traza = historial.Copia();
    vista.msPorPixel = 10;  // 1 s is 100 pixels, 4 s fill 400
  }

  QImage Dibujar() { return ui::ImagenDiagrama(traza, vista, tamano); }
  QRgb Pixel(const QImage& imagen, std::int64_t ms, int y) const {
    return imagen.pixel(g.X(ms, vista), y) & 0xFFFFFFu;
  }

  enlace::HistorialSenales historial;
  enlace::Traza traza;
  VistaDiagrama vista;
  const QSize tamano{72 + 400 + 8, GeometriaDiagrama::AltoMinimo()};
  const GeometriaDiagrama g{tamano};
};

TEST_F(Diagrama, LasPistasDeLasSalidasYLosDetectores) {
  const QImage imagen = Dibujar();
  const QRgb rojo = ui::kColorSalida, lima = ui::kColorDetector;
  const QRect s0 = g.Pista(enlace::kS0), s1 = g.Pista(enlace::kS0 + 1);
  const QRect d0 = g.Pista(enlace::kD0), d1 = g.Pista(enlace::kD0 + 1);
  const struct {
    const char* que;
    QRect pista;
    std::int64_t ms;
    QRgb arriba, medio, abajo;
  } casos[] = {
      // Off: a line at the foot. On: a line at the top over the filled band.
      {"S0 apagada", s0, 1500, ui::kFondoDiagrama, ui::kFondoDiagrama, rojo},
      {"S1 antes", s1, 500, ui::kFondoDiagrama, ui::kFondoDiagrama, rojo},
      {"S1 encendida", s1, 1500, rojo, ui::Relleno(rojo), ui::Relleno(rojo)},
      {"S1 después", s1, 2500, ui::kFondoDiagrama, ui::kFondoDiagrama, rojo},
      {"D0 antes", d0, 500, ui::kFondoDiagrama, ui::kFondoDiagrama, lima},
      {"D0 al llegar A", d0, 1500, lima, ui::Relleno(lima), ui::Relleno(lima)},
      {"D1 en reposo", d1, 500, lima, ui::Relleno(lima), ui::Relleno(lima)},
      {"D1 al salir A", d1, 1500, ui::kFondoDiagrama, ui::kFondoDiagrama, lima},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    EXPECT_EQ(Pixel(imagen, c.ms, c.pista.top()), c.arriba);
    EXPECT_EQ(Pixel(imagen, c.ms, c.pista.center().y()), c.medio);
    EXPECT_EQ(Pixel(imagen, c.ms, c.pista.bottom()), c.abajo);
  }
  // The edges are uprights at their time, in the signal's colour.
  for (int y = s1.top(); y <= s1.bottom(); ++y) {
    EXPECT_EQ(Pixel(imagen, 1000, y), rojo) << y;
    EXPECT_EQ(Pixel(imagen, 2000, y), rojo) << y;
    EXPECT_EQ(Pixel(imagen, 1160, d0.top() + y - s1.top()), lima);
  }
  // Nothing is drawn after the last cycle.
  VistaDiagrama despues = vista;
  despues.desde = 2000;
  const QImage mas = ui::ImagenDiagrama(traza, despues, tamano);
  EXPECT_EQ(mas.pixel(g.X(3900, despues), s0.bottom()) & 0xFFFFFFu, ui::kColorSalida);
  EXPECT_EQ(mas.pixel(g.X(4500, despues), s0.bottom()) & 0xFFFFFFu, ui::kFondoDiagrama);
}

TEST_F(Diagrama, LaManoYSuLugar) {
  const QImage imagen = Dibujar();
  const QRect pieza = g.Pista(enlace::kPiezaEnMano), lugar = g.Pista(enlace::kManoEn);
  EXPECT_EQ(Pixel(imagen, 2500, pieza.bottom()), ui::kColorPieza);
  EXPECT_EQ(Pixel(imagen, 3500, pieza.top()), ui::kColorPieza);
  // Between places a dim line in the middle; at place 1 a box.
  EXPECT_EQ(Pixel(imagen, 2500, lugar.center().y()), ui::Relleno(ui::kColorLugar));
  EXPECT_EQ(Pixel(imagen, 2500, lugar.top()), ui::kFondoDiagrama);
  EXPECT_EQ(Pixel(imagen, 3200, lugar.top()), ui::kColorLugar);
  EXPECT_EQ(Pixel(imagen, 3200, lugar.bottom()), ui::kColorLugar);
}

// The panel's controls: one orange track each under the hand's place,
// named after the control, the steps and the actuators pushed down to make
// room; a panel of two controls shows two tracks, whatever the record holds.
TEST(DiagramaPanel, UnaPistaPorMandoConSuNombre) {
  enlace::HistorialSenales historial;
  sim::EstadoMaqueta e;
  e.DetectoresPublicados = e.Detectores;
  for (std::uint64_t ciclo = 0; ciclo <= 100; ++ciclo) {
    // marcha pressed from 1 s to 1.5 s; paro (NC) at 1 but from 2 s to 3 s;
    // a third control in the record that the view does not show.
    const bool marcha = ciclo >= 25 && ciclo < 38;
    const bool paro = ciclo < 50 || ciclo >= 75;
    historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e,
                     static_cast<std::uint16_t>(marcha | paro << 1 | 1 << 2));
  }
  const enlace::Traza traza = historial.Copia();
  VistaDiagrama vista;
  vista.msPorPixel = 10;
  vista.mandos = {"marcha", "paro"};
  const QSize tamano{72 + 400 + 8, GeometriaDiagrama::AltoMinimo(2)};
  const GeometriaDiagrama g(tamano, 2);
  const GeometriaDiagrama sin(tamano);
  EXPECT_EQ(GeometriaDiagrama::AltoMinimo(2), GeometriaDiagrama::AltoMinimo() + 2 * 18);
  const QRect marcha = g.Pista(enlace::kPanel0), paro = g.Pista(enlace::kPanel0 + 1);
  EXPECT_EQ(marcha.top(), g.Pista(enlace::kManoEn).top() + 18);
  EXPECT_EQ(paro.top(), marcha.top() + 18);
  EXPECT_EQ(g.Pasos().top(), sin.Pasos().top() + 2 * 18);
  EXPECT_EQ(g.Fila(3).top(), sin.Fila(3).top() + 2 * 18);

  const QImage imagen = ui::ImagenDiagrama(traza, vista, tamano);
  const auto pixel = [&](std::int64_t ms, int y) {
    return imagen.pixel(g.X(ms, vista), y) & 0xFFFFFFu;
  };
  const QRgb naranja = ui::kColorMando;
  EXPECT_EQ(pixel(500, marcha.bottom()), naranja);
  EXPECT_EQ(pixel(500, marcha.top()), ui::kFondoDiagrama);
  EXPECT_EQ(pixel(1200, marcha.top()), naranja);
  EXPECT_EQ(pixel(1200, marcha.center().y()), ui::Relleno(naranja));
  EXPECT_EQ(pixel(1200, paro.top()), naranja);
  EXPECT_EQ(pixel(2500, paro.top()), ui::kFondoDiagrama);
  EXPECT_EQ(pixel(2500, paro.bottom()), naranja);
  // The third control has no track: below paro the steps' band is dark.
  EXPECT_EQ(pixel(1200, paro.bottom() + 6), ui::kFondoDiagrama);
  // The names in the margin, in the tracks' colour.
  const auto tinta = [&](const QRect& pista) {
    int n = 0;
    for (int y = pista.top(); y <= pista.bottom(); ++y) {
      for (int x = 0; x < GeometriaDiagrama::kIzquierda - 4; ++x) {
        const QColor c = imagen.pixelColor(x, y);
        n += c.red() > 128 && c.green() > 40 && c.green() < 200 && c.blue() < 60;
      }
    }
    return n;
  };
  EXPECT_GT(tinta(marcha), 10);
  EXPECT_GT(tinta(paro), 10);
}

TEST_F(Diagrama, ElDiagramaEspacioFase) {
  const QImage imagen = Dibujar();
  const QRect a = g.Fila(sim::A), b = g.Fila(sim::B);
  auto fila = [&](const QRect& r, std::int64_t ms) {
    // The rows of the column at `ms` where the actuator's line is.
    std::vector<int> ys;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      if (Pixel(imagen, ms, y) == ui::kColorActuador) ys.push_back(y);
    }
    return ys;
  };
  EXPECT_EQ(fila(a, 500), std::vector<int>{a.bottom()});   // A in
  EXPECT_EQ(fila(a, 2500), std::vector<int>{a.top()});     // A out, and stays
  EXPECT_EQ(fila(b, 2500), std::vector<int>{b.bottom()});  // B never moves
  // The run out is a slope from 1 s (the cycle before the first move) to
  // 1.16 s: halfway through, A is about half out.
  const std::vector<int> medio = fila(a, 1080);
  ASSERT_FALSE(medio.empty());
  const int mitad = (a.top() + a.bottom()) / 2;
  EXPECT_NEAR(medio.front(), mitad, 3);
  EXPECT_EQ(fila(a, 980), std::vector<int>{a.bottom()});  // not before
  EXPECT_EQ(fila(a, 1170), std::vector<int>{a.top()});

  // The steps: a dashed upright at each detector change (1.04 s: D1 off,
  // 1.16 s: D0 on), through all four rows, and nowhere else.
  auto grises = [&](std::int64_t ms) {
    int n = 0;
    for (int y = g.Fila(0).top(); y <= g.Fila(3).bottom(); ++y)
      n += Pixel(imagen, ms, y) == ui::kColorPaso;
    return n;
  };
  EXPECT_GT(grises(1040), 20);
  EXPECT_GT(grises(1160), 20);
  EXPECT_LT(grises(1160), g.Fila(3).bottom() - g.Fila(0).top());  // dashed
  EXPECT_EQ(grises(1500), 0);
  EXPECT_EQ(grises(2000), 0);  // S1 going off is no step

  // Each step is numbered above the rows: 1 at 1.04 s, 2 at 1.16 s.
  auto escrito = [&](std::int64_t ms) {
    int n = 0;
    const QRect banda = g.Pasos();
    for (int x = g.X(ms, vista) - 4; x <= g.X(ms, vista) + 4; ++x) {
      for (int y = banda.top(); y < banda.bottom(); ++y) {
        n += (imagen.pixel(x, y) & 0xFFFFFFu) != ui::kFondoDiagrama;
      }
    }
    return n;
  };
  EXPECT_GT(escrito(1040), 3);
  EXPECT_GT(escrito(1160), 3);
  EXPECT_EQ(escrito(1500), 0);
}

TEST_F(Diagrama, ZoomDesplazamientoYCursores) {
  vista.msPorPixel = 20;
  QImage imagen = Dibujar();
  const QRect s1 = g.Pista(enlace::kS0 + 1);
  auto en = [&](int x, int y) { return imagen.pixel(x, y) & 0xFFFFFFu; };
  EXPECT_EQ(en(g.Izquierda() + 50, s1.center().y()), ui::kColorSalida);  // the edge at 1 s
  EXPECT_EQ(en(g.Izquierda() + 75, s1.center().y()), ui::Relleno(ui::kColorSalida));
  EXPECT_EQ(en(g.Izquierda() + 101, s1.center().y()), ui::kFondoDiagrama);

  // From 1 s on: S1 is on from the left edge.
  vista.desde = 1000;
  vista.msPorPixel = 10;
  imagen = Dibujar();
  EXPECT_EQ(en(g.Izquierda(), s1.top()), ui::kColorSalida);
  EXPECT_EQ(en(g.Izquierda(), s1.center().y()), ui::Relleno(ui::kColorSalida));
  EXPECT_EQ(en(g.Izquierda() + 100, s1.center().y()), ui::kColorSalida);  // off at 2 s

  vista.desde = 0;
  vista.cursor1 = 1500;
  vista.cursor2 = 2500;
  imagen = Dibujar();
  EXPECT_EQ(Pixel(imagen, 1500, g.Pista(enlace::kS0 + 5).center().y()), ui::kColorCursor1);
  EXPECT_EQ(Pixel(imagen, 2500, g.Fila(2).center().y()), ui::kColorCursor2);
  EXPECT_EQ(ui::LecturaCursores(vista), "Cursor 1: 1,500 s   Cursor 2: 2,500 s   Δ 1,000 s");
}

// Zoomed, the drawing is the 100 % one scaled, its texts (the tracks'
// names, the time labels) drawn at the larger size: about four times the
// ink at 200 %, and the tracks where the scale puts them.
TEST_F(Diagrama, AtTwoHundredTheNamesAndTimesAreDrawnTwiceAsLarge) {
  const auto dibujar = [this](int porcentaje) {
    QImage imagen(tamano * porcentaje / 100, QImage::Format_RGB32);
    QPainter p(&imagen);
    ui::PintarDiagrama(p, imagen.size(), traza, vista, porcentaje);
    return imagen;
  };
  // Pixels not of the background in a box of the 100 % drawing.
  const auto tinta = [](const QImage& imagen, const QRect& caja, int porcentaje) {
    const QRect r(caja.topLeft() * porcentaje / 100, caja.size() * porcentaje / 100);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        n += (imagen.pixel(x, y) & 0xFFFFFFu) != ui::kFondoDiagrama;
      }
    }
    return n;
  };
  const QImage normal = dibujar(100), doble = dibujar(200);
  const QRect nombres(0, 0, GeometriaDiagrama::kIzquierda - 4, g.Eje().top());
  const QRect tiempos(g.Izquierda() + 1, g.Eje().top() + 5, g.AnchoTiempo() - 2,
                      g.Eje().height() - 6);
  for (const QRect& caja : {nombres, tiempos}) {
    const int a = tinta(normal, caja, 100), b = tinta(doble, caja, 200);
    EXPECT_GT(a, 50);
    EXPECT_GE(b, 3 * a) << "drawn at " << b << " pixels against " << a;
  }
  // S1 is on at 1.5 s: the top of its band, at twice the place.
  const int x = g.X(1500, vista), y = g.Pista(1).top();
  EXPECT_EQ(doble.pixel(2 * x, 2 * y) & 0xFFFFFFu, normal.pixel(x, y) & 0xFFFFFFu);
}

TEST_F(Diagrama, SinNadaAnotadoSoloElFondo) {
  const QImage vacia = ui::ImagenDiagrama(enlace::Traza{}, vista, tamano);
  const QRect s1 = g.Pista(enlace::kS0 + 1);
  EXPECT_EQ(vacia.pixel(g.Izquierda() + 50, s1.bottom()) & 0xFFFFFFu, ui::kFondoDiagrama);
}

TEST(DiagramaTextos, SegundosYFlancos) {
  EXPECT_EQ(ui::Segundos(12340, 3), "12,340 s");
  EXPECT_EQ(ui::Segundos(12500, 1), "12,5 s");
  EXPECT_EQ(ui::Segundos(0, 0), "0 s");
  enlace::Traza t;
  t.empezada = true;
  t.cambios = {{1, 1000, 1, 0}, {2, 1040, 1, 1}, {3, 3000, 0, 2}};
  EXPECT_EQ(ui::FlancoCercano(t, 1010, 50), 1000);
  EXPECT_EQ(ui::FlancoCercano(t, 1030, 50), 1040);
  EXPECT_EQ(ui::FlancoCercano(t, 2000, 50), std::nullopt);
  EXPECT_EQ(ui::FlancoCercano(t, 2990, 50), 3000);
}

// ---- The window ----

class VentanaDiagrama : public ::testing::Test {
 protected:
  VentanaDiagrama() {
    ventana.resize(900, 720);
    ventana.show();
  }
  // n cycles of the demo, 40 ms apart.
  void Ciclos(int n) {
    for (int i = 0; i < n; ++i, ++ciclo) {
      sim::TimerDemoTimer(e);
      sim::ActualizarDetectores(e);
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    }
  }
  std::string Ruta(const std::string& nombre) {
    return (std::filesystem::temp_directory_path() /
            ("diagrama-" + std::to_string(::getpid()) + "-" + nombre))
        .string();
  }

  enlace::HistorialSenales historial;
  sim::EstadoMaqueta e;
  std::uint64_t ciclo = 0;
  ui::DiagramaSenales ventana{historial};
};

TEST_F(VentanaDiagrama, SigueElRegistroYSePausa) {
  EXPECT_EQ(ventana.windowTitle(), "Diagrama de señales");
  Ciclos(600);
  EXPECT_TRUE(ventana.Refrescar());
  EXPECT_FALSE(ventana.Refrescar());  // nothing new
  EXPECT_EQ(ventana.Traza().msFinal, 599 * 40);
  // The end of the record at the right edge.
  const GeometriaDiagrama g(ventana.Lienzo->size());
  EXPECT_NEAR(static_cast<double>(g.Hasta(ventana.Vista())), 599 * 40, ventana.Vista().msPorPixel);

  QTest::mouseClick(ventana.BotonPausa, Qt::LeftButton);
  EXPECT_TRUE(ventana.Pausado());
  EXPECT_EQ(ventana.BotonPausa->text(), "Reanudar");
  const VistaDiagrama antes = ventana.Vista();
  Ciclos(100);
  EXPECT_FALSE(ventana.Refrescar());
  EXPECT_EQ(ventana.Traza().msFinal, 599 * 40);
  EXPECT_EQ(ventana.Vista().desde, antes.desde);

  QTest::mouseClick(ventana.BotonPausa, Qt::LeftButton);
  EXPECT_FALSE(ventana.Pausado());
  EXPECT_EQ(ventana.Traza().msFinal, 699 * 40);
  // The window's timer pulls on its own while shown.
  Ciclos(10);
  EXPECT_TRUE(Esperar([&] { return ventana.Traza().msFinal == 709 * 40; }));
}

// The window reads the panel's names again as it refreshes: a control
// renamed or added shows, and the canvas grows to hold its track.
TEST_F(VentanaDiagrama, LasPistasDelPanelSiguenASusMandos) {
  std::vector<QString> mandos = {"marcha", "paro"};
  ventana.PonerFuenteMandos([&] { return mandos; });
  EXPECT_EQ(ventana.Vista().mandos, mandos);
  const int alto = ventana.Lienzo->minimumSizeHint().height();
  mandos = {"arranque", "paro", "emergencia"};
  Ciclos(2);
  ventana.Refrescar();
  EXPECT_EQ(ventana.Vista().mandos, mandos);
  EXPECT_EQ(ventana.Lienzo->minimumSizeHint().height(), alto + 18);
}

TEST_F(VentanaDiagrama, AcercarAlejarYTodo) {
  Ciclos(1000);
  ventana.Refrescar();
  const double escala = ventana.Vista().msPorPixel;
  QTest::mouseClick(ventana.BotonAcercar, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(ventana.Vista().msPorPixel, escala / 2);
  QTest::mouseClick(ventana.BotonAlejar, Qt::LeftButton);
  QTest::mouseClick(ventana.BotonAlejar, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(ventana.Vista().msPorPixel, escala * 2);
  QTest::mouseClick(ventana.BotonTodo, Qt::LeftButton);
  const GeometriaDiagrama g(ventana.Lienzo->size());
  EXPECT_EQ(ventana.Vista().desde, ventana.Traza().msInicial);
  EXPECT_NEAR(static_cast<double>(g.Hasta(ventana.Vista())), 999 * 40,
              ventana.Vista().msPorPixel + 1);
  for (int i = 0; i < 40; ++i) ventana.Acercar();
  EXPECT_DOUBLE_EQ(ventana.Vista().msPorPixel, ui::DiagramaSenales::kMinimoMsPorPixel);
  // Looking back with the bar stops following.
  ventana.Barra->setValue(ventana.Barra->minimum());
  EXPECT_TRUE(ventana.Pausado());
  EXPECT_EQ(ventana.Vista().desde, ventana.Barra->minimum());
}

TEST_F(VentanaDiagrama, LosCursoresSeAgarranAlFlancoMasCercano) {
  Ciclos(300);
  ventana.Refrescar();
  // Two cycles with changes, shown 8 pixels a cycle.
  std::vector<std::int64_t> flancos;
  for (const enlace::Cambio& c : ventana.Traza().cambios) {
    if (flancos.empty() || c.ms != flancos.back()) flancos.push_back(c.ms);
  }
  ASSERT_GE(flancos.size(), 5u);
  const std::int64_t primero = flancos[3], segundo = flancos[4];
  ventana.Mostrar(primero - 500, 5);
  EXPECT_TRUE(ventana.Pausado());
  const GeometriaDiagrama g(ventana.Lienzo->size());
  const VistaDiagrama& v = ventana.Vista();
  const int y = g.Pista(3).center().y();
  QTest::mouseClick(ventana.Lienzo, Qt::LeftButton, {}, QPoint(g.X(primero, v) + 3, y));
  QTest::mouseClick(ventana.Lienzo, Qt::RightButton, {}, QPoint(g.X(segundo, v) - 3, y));
  EXPECT_EQ(ventana.Vista().cursor1, primero);
  EXPECT_EQ(ventana.Vista().cursor2, segundo);
  EXPECT_EQ(ventana.Lectura->text(), ui::LecturaCursores(ventana.Vista()));
  EXPECT_NE(ventana.Lectura->text().indexOf(ui::Segundos(segundo - primero, 3)), -1);
  // Far from any edge the cursor stays where it was put.
  const int lejos = g.X(primero, v) + (g.X(segundo, v) - g.X(primero, v)) / 2;
  if (segundo - primero >= 80) {
    QTest::mouseClick(ventana.Lienzo, Qt::LeftButton, {}, QPoint(lejos, y));
    EXPECT_EQ(ventana.Vista().cursor1, g.Ms(lejos, v));
  }
}

TEST_F(VentanaDiagrama, Exportar) {
  Ciclos(400);
  ventana.Refrescar();
  const std::string vcd = Ruta("a.vcd"), csv = Ruta("a.csv"), png = Ruta("a.png");
  ventana.ExportarVCD(QString::fromStdString(vcd));
  ventana.ExportarCSV(QString::fromStdString(csv));
  ventana.ExportarPNG(QString::fromStdString(png));
  QFile f(QString::fromStdString(vcd));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray texto = f.readAll();
  EXPECT_TRUE(texto.startsWith("$date"));
  EXPECT_NE(texto.indexOf("$timescale 1 ms $end"), -1);
  EXPECT_NE(texto.indexOf("#" + QByteArray::number(399 * 40)), -1);
  QFile c(QString::fromStdString(csv));
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  EXPECT_TRUE(c.readLine().startsWith("ciclo,ms,S0,"));
  const QImage imagen(QString::fromStdString(png));
  EXPECT_EQ(imagen.convertToFormat(QImage::Format_RGB32), ventana.Imagen());
  for (const auto& r : {vcd, csv, png}) std::filesystem::remove(r);

  EXPECT_THROW(ventana.ExportarPNG("/no/existe/a.png"), std::runtime_error);
  try {
    ventana.ExportarVCD("/no/existe/a.vcd");
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("No se pudo crear /no/existe/a.vcd", 0), 0u);
  }
}

// Paused, the view stays put but recording goes on: VCD and CSV save all
// that was recorded, up to the last cycle, the same as an export of the
// record itself; PNG saves what is seen.
TEST_F(VentanaDiagrama, EnPausaSeExportaTodoLoAnotadoYLaImagenDeLoQueSeVe) {
  Ciclos(300);
  ventana.Refrescar();
  QTest::mouseClick(ventana.BotonPausa, Qt::LeftButton);
  ASSERT_TRUE(ventana.Pausado());
  const QImage visto = ventana.Imagen();
  Ciclos(200);
  EXPECT_FALSE(ventana.Refrescar());
  ASSERT_EQ(ventana.Traza().msFinal, 299 * 40);

  const std::string vcd = Ruta("pausa.vcd"), csv = Ruta("pausa.csv"), png = Ruta("pausa.png");
  ventana.ExportarVCD(QString::fromStdString(vcd));
  ventana.ExportarCSV(QString::fromStdString(csv));
  ventana.ExportarPNG(QString::fromStdString(png));
  auto leer = [](const std::string& ruta) {
    QFile f(QString::fromStdString(ruta));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta;
    return f.readAll().toStdString();
  };
  const std::string textoVcd = leer(vcd);
  // The same dump as the record's, date and all.
  const std::size_t fecha = textoVcd.find("$date\n\t") + 7;
  std::ostringstream todo;
  enlace::EscribirVCD(todo, historial.Copia(),
                      textoVcd.substr(fecha, textoVcd.find('\n', fecha) - fecha));
  EXPECT_EQ(textoVcd, todo.str());
  EXPECT_NE(textoVcd.find("\n#" + std::to_string(499 * 40) + "\n"), std::string::npos);
  std::ostringstream filas;
  enlace::EscribirCSV(filas, historial.Copia());
  EXPECT_EQ(leer(csv), filas.str());
  EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32), visto);
  // The view is still where the pause left it.
  EXPECT_TRUE(ventana.Pausado());
  EXPECT_EQ(ventana.Traza().msFinal, 299 * 40);
  EXPECT_EQ(ventana.Imagen(), visto);
  for (const auto& r : {vcd, csv, png}) std::filesystem::remove(r);
}

}  // namespace
