// The rig pictures keep the rules the renderer relies on: sizes and 24-bit
// colour, fill regions closed by black with the seeds inside them, and white
// wherever the scene must show through.
#include "render/arte.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <vector>

#include "render/primitivas.h"

namespace {

using render::Caja;

// Names a picture without holding it, so the static table of regions can be shared by tests that
// each load their own ArteMaqueta; Elegir turns the name into the image.
enum class Imagen { Base, Pie, Brazo, Mano };

// Returns a reference into the given ArteMaqueta, which must outlive its use. Mano has no case of
// its own: it comes out of the default branch.
const QImage& Elegir(const render::ArteMaqueta& a, Imagen i) {
  switch (i) {
    case Imagen::Base:
      return a.ImagenBase;
    case Imagen::Pie:
      return a.ImagenPie;
    case Imagen::Brazo:
      return a.ImagenBrazo;
    default:
      return a.ImagenMano;
  }
}

class Arte : public ::testing::Test {
 protected:
  render::ArteMaqueta arte = render::CargarArte();
};

TEST_F(Arte, CuatroImagenesDe24BitsConSuTamano) {
  const struct {
    const char* recurso;
    Imagen imagen;
    int ancho, alto;
  } casos[] = {
      {":/arte/base.png", Imagen::Base, 520, 250},
      {":/arte/pie.png", Imagen::Pie, 100, 337},
      {":/arte/brazo.png", Imagen::Brazo, 110, 100},
      {":/arte/mano.png", Imagen::Mano, 40, 40},
  };
  for (const auto& c : casos) {
    // The raw file is read as well as the loaded image, because a decoded QImage may have been
    // converted and no longer tells how the PNG was stored.
    QFile png(QString::fromLatin1(c.recurso));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << c.recurso;
    // In a PNG, 8 signature bytes, a 4-byte length, the 4 letters IHDR and two 4-byte dimensions
    // come first, so bit depth is byte 24 and colour type byte 25: 26 bytes reach both. The size
    // is asserted next because the indexing below needs them.
    const QByteArray cabecera = png.read(26);
    ASSERT_EQ(cabecera.size(), 26);
    EXPECT_EQ(cabecera.mid(12, 4), QByteArray("IHDR")) << c.recurso;
    EXPECT_EQ(cabecera[24], 8) << c.recurso << ": 8 bits per channel";
    EXPECT_EQ(cabecera[25], 2) << c.recurso << ": RGB without alpha";

    const QImage& img = Elegir(arte, c.imagen);
    EXPECT_EQ(img.size(), QSize(c.ancho, c.alto)) << c.recurso;
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << c.recurso;
  }
}

// One fill region: its seeds, the box its pixels must span exactly, boxes that
// the fill must cover completely and boxes it must leave untouched.
struct Region {
  // The first seed starts the fill and the others must be reached from it. Boxes are half-open,
  // with r and b one past the last pixel. A region with no boxes in llenas is taken for a lamp by
  // LasBombillasSonBlancas.
  const char* nombre;
  Imagen imagen;
  std::vector<QPoint> semillas;
  Caja extension;
  std::vector<Caja> llenas;
  std::vector<Caja> intactas;
};

const std::vector<Region>& Regiones() {
  // Built once, so the regions keep their addresses and a test can tell a region from the others
  // by pointer. Cylinder A shows the pattern: the body takes rows 178 to 210, two lines run down
  // from row 211 to 236, and the label frames end at row 242.
  static const std::vector<Region> regiones = {
      // Cylinders: inside, inlets, lines and label frames; fields stay.
      {"cilindro A",
       Imagen::Base,
       {{345, 178}, {345, 205}, {512, 205}},
       {343, 178, 516, 243},
       {{343, 178, 516, 211}, {345, 211, 348, 237}, {511, 211, 514, 237}},
       {{373, 231, 403, 241}, {463, 231, 493, 241}}},
      {"cilindro C",
       Imagen::Pie,
       {{94, 22}, {94, 50}, {4, 50}},
       {3, 20, 97, 89},
       {{3, 20, 97, 53}, {5, 53, 8, 81}, {92, 53, 95, 60}},
       {{23, 60, 53, 70}, {23, 77, 53, 87}}},
      {"cilindro B",
       Imagen::Pie,
       {{94, 270}, {94, 297}, {4, 297}},
       {3, 270, 98, 334},
       {{3, 270, 97, 303}, {5, 303, 8, 320}, {92, 303, 95, 320}},
       {{5, 322, 35, 332}, {66, 322, 96, 332}}},
      {"cilindro D",
       Imagen::Brazo,
       {{36, 96}, {61, 96}, {60, 6}},
       {33, 1, 109, 99},
       {{33, 3, 66, 97}, {66, 6, 75, 8}, {66, 93, 75, 95}},
       {{77, 3, 107, 13}, {77, 87, 107, 97}}},
      // Lamp bulbs: exactly the bulb.
      {"lámpara D0", Imagen::Base, {{505, 169}}, {503, 162, 512, 175}, {}, {}},
      {"lámpara D1", Imagen::Base, {{348, 169}}, {345, 162, 354, 175}, {}, {}},
      {"lámpara D2", Imagen::Pie, {{10, 258}}, {4, 253, 13, 266}, {}, {}},
      {"lámpara D3", Imagen::Pie, {{90, 258}}, {87, 253, 96, 266}, {}, {}},
      {"lámpara D4", Imagen::Pie, {{10, 10}}, {5, 4, 14, 16}, {}, {}},
      {"lámpara D5", Imagen::Pie, {{90, 10}}, {86, 4, 95, 16}, {}, {}},
      {"lámpara D6", Imagen::Brazo, {{20, 10}}, {17, 6, 30, 15}, {}, {}},
      {"lámpara D7", Imagen::Brazo, {{20, 90}}, {17, 87, 30, 96}, {}, {}},
  };
  return regiones;
}

constexpr QRgb kMarca = 0xFF010203;  // a colour no picture uses

// Grows a half-open box around the pixels that differ; both images must have the same size. It
// starts inverted, so no change leaves l at the width and r at 0, while a single change at (5, 7)
// gives {5, 7, 6, 8}.
Caja Cambiados(const QImage& antes, const QImage& despues) {
  Caja c{despues.width(), despues.height(), 0, 0};
  for (int y = 0; y < antes.height(); ++y) {
    for (int x = 0; x < antes.width(); ++x) {
      if (antes.pixel(x, y) == despues.pixel(x, y)) continue;
      c = {std::min(c.l, x), std::min(c.t, y), std::max(c.r, x + 1), std::max(c.b, y + 1)};
    }
  }
  return c;
}

TEST_F(Arte, CadaRellenoCubreExactamenteSuRegion) {
  for (const Region& r : Regiones()) {
    SCOPED_TRACE(r.nombre);
    const QImage& original = Elegir(arte, r.imagen);
    for (const QPoint& s : r.semillas) {
      // Black closes the regions, so a seed on it would not lie inside one. The mask drops the
      // alpha byte, which is 0xFF in an RGB32 pixel.
      EXPECT_NE(original.pixel(s) & 0xFFFFFF, 0u) << "seed on black";
    }
    // The fill works on a copy, since the untouched picture is needed for the comparisons below.
    QImage img = original.copy();
    render::Rellenar(img, r.semillas[0].x(), r.semillas[0].y(), kMarca);

    // Every seed of the region is reached, no seed of another region is.
    for (const QPoint& s : r.semillas) EXPECT_EQ(img.pixel(s), kMarca);
    for (const Region& otra : Regiones()) {
      // Seeds are coordinates in their own picture, so they mean nothing in another one: (505,
      // 169) of the base lies outside the 100-pixel-wide Pie.
      if (&otra == &r || otra.imagen != r.imagen) continue;
      for (const QPoint& s : otra.semillas) EXPECT_NE(img.pixel(s), kMarca) << otra.nombre;
    }
    // The box must match exactly: a leak through the outline widens it and a part not reached
    // shrinks it. It cannot show holes inside, which is what the llenas boxes are for.
    const Caja c = Cambiados(original, img);
    EXPECT_EQ(std::tie(c.l, c.t, c.r, c.b),
              std::tie(r.extension.l, r.extension.t, r.extension.r, r.extension.b));
    for (const Caja& k : r.llenas) {
      for (int y = k.t; y < k.b; ++y)
        for (int x = k.l; x < k.r; ++x) ASSERT_EQ(img.pixel(x, y), kMarca) << x << "," << y;
    }
    for (const Caja& k : r.intactas) {
      for (int y = k.t; y < k.b; ++y)
        for (int x = k.l; x < k.r; ++x)
          ASSERT_EQ(img.pixel(x, y), original.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Arte, LasBombillasSonBlancas) {
  for (const Region& r : Regiones()) {
    // Lamps are recognised by their empty llenas; the cylinders are skipped.
    if (r.llenas.empty()) {
      EXPECT_EQ(Elegir(arte, r.imagen).pixel(r.semillas[0]), 0xFFFFFFFFu) << r.nombre;
    }
  }
}

TEST_F(Arte, RellenarElCilindroDeABorraSuRotulo) {
  QImage img = arte.ImagenBase.copy();
  // Counts the grey pixels first: without lettering in that box, the check after the fill would
  // pass and prove nothing.
  int grises = 0;
  for (int y = 183; y < 204; ++y)
    for (int x = 465; x < 510; ++x) grises += img.pixel(x, y) == qRgb(128, 128, 128);
  ASSERT_GT(grises, 0) << "the lettering of the cylinder is grey";
  // The fill starts at the right end of the cylinder, outside the lettering box, and must still
  // replace the grey and everything else in the 173 by 33 body.
  render::Rellenar(img, 512, 205, kMarca);
  for (int y = 178; y < 211; ++y)
    for (int x = 343; x < 516; ++x) ASSERT_EQ(img.pixel(x, y), kMarca) << x << "," << y;
}

// White where the composition lets the scene through.
TEST_F(Arte, BlancoDondeSeVeLaEscena) {
  const struct {
    const char* que;
    Imagen imagen;
    Caja caja;
  } casos[] = {
      {"inside of the pointer ring", Imagen::Pie, {5, 227, 28, 237}},
      {"left of the shaft", Imagen::Pie, {0, 100, 36, 222}},
      {"right of the shaft", Imagen::Pie, {64, 100, 100, 249}},
      {"left of the arm cylinder", Imagen::Brazo, {0, 20, 13, 84}},
      {"right of the arm cylinder", Imagen::Brazo, {69, 17, 110, 83}},
      {"below the bracket of the hand", Imagen::Mano, {0, 20, 40, 40}},
      {"inside the bracket's V", Imagen::Mano, {15, 8, 25, 20}},
  };
  // The first pixel that is not white ends the whole test, so later boxes go unchecked in that
  // run.
  for (const auto& c : casos) {
    const QImage& img = Elegir(arte, c.imagen);
    for (int y = c.caja.t; y < c.caja.b; ++y)
      for (int x = c.caja.l; x < c.caja.r; ++x)
        ASSERT_EQ(img.pixel(x, y), 0xFFFFFFFFu) << c.que << " at " << x << "," << y;
  }
}

}  // namespace
