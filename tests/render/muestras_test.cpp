// Writes the scene of three rig states to PNG files under the build folder
// (escenas/), so that a person can look at them, and reads them back: each
// is the scene, pixel for pixel, with what its state shows where it shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <set>
#include <string>
#include <vector>

#include "render/escena.h"

namespace {

sim::EstadoMaqueta EnReposoEnPlaza1() {
  sim::EstadoMaqueta e;
  e.Posiciones = {160, 80, 80, 80};
  e.Detectores = {true, false, true, false, false, true, false, true};
  return e;
}

sim::EstadoMaqueta TransparenteConPiezaEnMano() {
  sim::EstadoMaqueta e;
  e.Posiciones = {100, 80, 80, 0};
  e.Detectores = {false, false, true, false, false, true, true, false};
  e.Salidas = {false, true, false, true, true, false, false, true, true, false};
  e.PiezaEnMano = true;
  e.PiezaEn[1] = e.PiezaEn[6] = e.PiezaEn[9] = true;
  e.Opciones.ActuadoresTransparentes = true;
  return e;
}

sim::EstadoMaqueta SoloPiezasYAvisos() {
  sim::EstadoMaqueta e = EnReposoEnPlaza1();
  e.Salidas = {true, true, true, true, true, true, true, true, false, false};
  for (int n : {1, 4, 5, 10}) e.PiezaEn[n] = true;
  e.Opciones.DibujarBase = e.Opciones.DibujarGrua = false;
  e.Opciones.DibujarBrazo = e.Opciones.DibujarMano = false;
  return e;
}

// A pixel of a sample and the colour it must have there.
struct Punto {
  QPoint p;
  QRgb color;
  bool igual;  // false: any colour but this one
  const char* que;
};

constexpr QRgb Rgb(sim::Color c) {
  return 0xFF000000u | c;
}

// The places (1..10) whose box shows the colour of the pieces, as "1 4 ":
// a ring there, even if a warning or a part covers some of it.
std::string Lugares(const QImage& img, QRgb pieza) {
  std::string lugares;
  for (int n = 1; n <= 10; ++n) {
    const int l = 428 - 80 * ((n - 1) / 2);
    const int t = n % 2 == 1 ? 207 : 127;
    int pixeles = 0;
    for (int y = t; y < t + 21; ++y) {
      for (int x = l; x < l + 24; ++x) pixeles += img.pixel(x, y) == pieza;
    }
    if (pixeles >= 20) lugares += std::to_string(n) + " ";
  }
  return lugares;
}

TEST(EscenasDeMuestra, SeEscribenEnLaCarpetaDeConstruccion) {
  const QDir carpeta(QStringLiteral(MAQUETA_CARPETA_ESCENAS));
  ASSERT_TRUE(carpeta.mkpath(QStringLiteral(".")));
  const QRgb pieza = Rgb(sim::clNavy);
  const struct {
    const char* archivo;
    sim::EstadoMaqueta estado;
    const char* piezas;  // the places with a piece
    std::vector<Punto> puntos;
  } muestras[] = {
      {"reposo_plaza1.png",
       EnReposoEnPlaza1(),
       "",
       {{{505, 299}, Rgb(sim::clLime), true, "D0 on"},
        {{348, 299}, Rgb(sim::clRed), true, "D1 off"},
        {{250, 296}, Rgb(sim::clLime), true, "D2 on, on the column at 240"},
        {{330, 296}, Rgb(sim::clRed), true, "D3 off"},
        {{290, 250}, Rgb(sim::clWhite), false, "the column at 240"}}},
      {"transparente_pieza_en_mano.png",
       TransparenteConPiezaEnMano(),
       "1 4 6 9 ",  // 4: the hand holds its piece over place 4
       {{{345, 308}, Rgb(sim::clBlue), true, "A's chamber of S1, compressed air"},
        {{512, 335}, Rgb(sim::clAqua), true, "A's chamber of S0, air"},
        {{369, 136}, pieza, true, "the piece in the closed hand"}}},
      {"solo_piezas_y_avisos.png",
       SoloPiezasYAvisos(),
       "1 4 5 10 ",
       {{{300, 360}, Rgb(sim::clWhite), true, "no base"},
        {{290, 250}, Rgb(sim::clWhite), true, "no column"},
        {{100, 200}, Rgb(sim::clRed), true, "the warning of valve 1"},
        {{100, 110}, Rgb(sim::clRed), true, "the warning of valve 4"}}},
  };
  std::vector<QImage> escritas;
  for (const auto& m : muestras) {
    SCOPED_TRACE(m.archivo);
    render::Escena escena;
    const QImage img = escena.Dibujar(m.estado);
    const QString ruta = carpeta.filePath(QString::fromLatin1(m.archivo));
    QFile::remove(ruta);
    ASSERT_TRUE(img.save(ruta));

    // What a person opens: a PNG of the scene, pixel for pixel.
    QImageReader lector(ruta);
    EXPECT_EQ(lector.format(), "png");
    const QImage leida = lector.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(leida.isNull()) << lector.errorString().toStdString();
    EXPECT_EQ(leida.size(), QSize(520, 380));
    EXPECT_EQ(leida, img.convertToFormat(QImage::Format_RGB32));

    std::set<QRgb> colores;
    int blancos = 0;
    for (int y = 0; y < leida.height(); ++y) {
      for (int x = 0; x < leida.width(); ++x) {
        colores.insert(leida.pixel(x, y));
        blancos += leida.pixel(x, y) == Rgb(sim::clWhite);
      }
    }
    EXPECT_GE(colores.size(), 4u) << "not blank";
    EXPECT_LT(blancos, 520 * 380 * 99 / 100) << "something is drawn";
    EXPECT_EQ(Lugares(leida, pieza), m.piezas);
    for (const Punto& p : m.puntos) {
      EXPECT_EQ(leida.pixel(p.p) == p.color, p.igual)
          << p.que << " at " << p.p.x() << "," << p.p.y() << ": " << std::hex << leida.pixel(p.p);
    }
    escritas.push_back(leida);
  }
  // Different states, different pictures.
  ASSERT_EQ(escritas.size(), 3u);
  for (std::size_t i = 0; i < escritas.size(); ++i) {
    for (std::size_t j = i + 1; j < escritas.size(); ++j) {
      int distintos = 0;
      for (int y = 0; y < 380; ++y) {
        for (int x = 0; x < 520; ++x)
          distintos += escritas[i].pixel(x, y) != escritas[j].pixel(x, y);
      }
      EXPECT_GT(distintos, 1000) << "samples " << i << " and " << j;
    }
  }
}

}  // namespace
