// The Qt-free renderer against what the desktop's painter draws: the same
// scene, text and shapes, pixel for pixel. The reference is the scene as it
// was drawn with QPainter (escena_qt.h), on a table of rig states.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <string>
#include <vector>

#include "escena_qt.h"
#include "render/dibujo.h"
#include "render/escena.h"
#include "render/escena_nucleo.h"

namespace {

using sim::EstadoMaqueta;

int Distintos(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  }
  return n;
}

struct Caso {
  std::string nombre;
  EstadoMaqueta e;
};

std::vector<Caso> Estados() {
  std::vector<Caso> casos;
  const auto anadir = [&](std::string nombre, auto cambiar) {
    EstadoMaqueta e;
    cambiar(e);
    casos.push_back({std::move(nombre), e});
  };
  for (int a : {0, 37, 160}) {
    for (int bcd : {0, 41, 80}) {
      for (bool transparentes : {false, true}) {
        anadir("strokes " + std::to_string(a) + "/" + std::to_string(bcd) +
                   (transparentes ? " cut open" : ""),
               [&](EstadoMaqueta& e) {
                 e.Posiciones = {a, bcd, 80 - bcd, bcd};
                 e.Opciones.ActuadoresTransparentes = transparentes;
                 for (int k = 0; k < 10; ++k) e.Salidas[k] = (a + bcd + k) % 3 == 0;
                 for (int k = 0; k < 8; ++k) e.Detectores[k] = (a + k) % 2 == 0;
               });
      }
    }
  }
  anadir("every warning, pieces, a held piece", [](EstadoMaqueta& e) {
    e.Posiciones = {100, 40, 40, 40};
    e.Salidas.fill(true);
    e.PiezaEnMano = true;
    for (int n = 1; n <= 10; ++n) e.PiezaEn[n] = n % 3 != 0;
    e.Opciones.ActuadoresTransparentes = true;
  });
  anadir("open hand with a piece", [](EstadoMaqueta& e) {
    e.PiezaEnMano = true;
    for (int n = 1; n <= 10; ++n) e.PiezaEn[n] = true;
  });
  anadir("names with accents, kerning and a ligature", [](EstadoMaqueta& e) {
    e.NombreActuador = {"Cilindro AV", "Brazo giratorio", "Elevación Ñ", "Pinza fina ¿Wo?"};
  });
  anadir("long names run off their layers", [](EstadoMaqueta& e) {
    e.NombreActuador = {"Alimentador de piezas", "Traslación larguísima", "Tope final",
                        "Ventosa «Tú»"};
    e.Posiciones = {160, 80, 80, 80};
  });
  anadir("no names", [](EstadoMaqueta& e) { e.Opciones.DibujarNombres = false; });
  anadir("only pieces and warnings", [](EstadoMaqueta& e) {
    e.Salidas = {true, true, true, true, true, true, true, true, false, false};
    for (int n : {1, 4, 5, 10}) e.PiezaEn[n] = true;
    e.Opciones.DibujarBase = e.Opciones.DibujarGrua = false;
    e.Opciones.DibujarBrazo = e.Opciones.DibujarMano = false;
  });
  anadir("other colours", [](EstadoMaqueta& e) {
    e.Opciones.ColorPieza = sim::clRed;
    e.Opciones.ColorEmbolo = 0x123456;
    e.Opciones.ColorAire = 0x808000;
    e.Opciones.ColorAireComprimido = 0xFF00FF;
    e.Opciones.ActuadoresTransparentes = true;
    e.Salidas = {true, false, false, true, true, true, false, false, true, false};
    e.PiezaEnMano = true;
  });
  return casos;
}

TEST(EscenaNucleo, DrawsWhatTheDesktopsPainterDrewPixelForPixel) {
  prueba::EscenaQt qt;
  render::Escena escena;
  render::EscenaNucleo nucleo;
  for (const Caso& c : Estados()) {
    const QImage esperada = qt.Dibujar(c.e);
    EXPECT_EQ(Distintos(escena.Dibujar(c.e), esperada), 0) << c.nombre;
    const render::ImagenRgba rgba = nucleo.Dibujar(c.e);
    EXPECT_EQ(Distintos(render::EnvolverImagen(rgba), esperada), 0) << c.nombre << " (plain)";
  }
}

TEST(EscenaNucleo, IndependentCarriesMatchTheDesktop) {
  prueba::EscenaQt qt;
  render::EscenaNucleo nucleo;
  EstadoMaqueta e;
  e.Posiciones = {160, 80, 0, 0};
  (void)qt.Dibujar(e);
  (void)nucleo.Dibujar(e);
  e.Opciones.Independientes = true;
  e.Posiciones = {0, 0, 80, 80};
  EXPECT_EQ(Distintos(render::EnvolverImagen(nucleo.Dibujar(e)), qt.Dibujar(e)), 0);
  EXPECT_EQ(nucleo.DesplazamientoGrua, qt.DesplazamientoGrua);
  EXPECT_EQ(nucleo.DesplazamientoBrazo, qt.DesplazamientoBrazo);
}

// Text from the atlas against the painter's text in the scene's face, over
// artwork, at places whose pen position falls on every fraction of a pixel.
TEST(TextoNucleo, EqualsThePaintersTextInTheScenesFace) {
  const QImage fondo = render::CargarArte().ImagenBase;
  const QFont letra = render::LetraEscena();
  const char* const textos[] = {"DOBLE PILOTAJE E1 y E2",
                                "AVATAR Te Yo fi fl ff",
                                "áéíóú ÁÉÍÓÚ ñÑ üÜ ¿¡ ºª € “–” ‘—’ …",
                                "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
                                "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                ""};
  const QRgb colores[] = {0xFFFF0000, 0xFFC0C0C0, 0xFFE3E3E3, 0xFF000080};
  int n = 0;
  for (const char* t : textos) {
    for (int x : {-5, 3, 60, 61, 300}) {
      const QRgb color = colores[n++ % 4];
      QImage qt = fondo;
      {
        QPainter p(&qt);
        p.setFont(letra);
        p.setPen(QColor::fromRgb(color));
        QStaticText s(QString::fromUtf8(t));
        s.setTextFormat(Qt::PlainText);
        s.prepare(QTransform(), letra);
        p.drawStaticText(QPoint(x, 100), s);
      }
      QImage nucleo = fondo;
      render::Texto(render::Vista(nucleo), x, 100, t, color);
      EXPECT_EQ(Distintos(nucleo, qt), 0) << '"' << t << "\" at " << x;
    }
  }
}

// The pictures the core draws from are those the desktop embeds.
TEST(ArteNucleo, IsThePicturesOfTheArtFolder) {
  const render::ArteMaqueta qt = render::CargarArte();
  const render::ArteRgba nucleo = render::CargarArteRgba();
  EXPECT_EQ(Distintos(render::EnvolverImagen(nucleo.ImagenBase), qt.ImagenBase), 0);
  EXPECT_EQ(Distintos(render::EnvolverImagen(nucleo.ImagenPie), qt.ImagenPie), 0);
  EXPECT_EQ(Distintos(render::EnvolverImagen(nucleo.ImagenBrazo), qt.ImagenBrazo), 0);
  EXPECT_EQ(Distintos(render::EnvolverImagen(nucleo.ImagenMano), qt.ImagenMano), 0);
}

}  // namespace
