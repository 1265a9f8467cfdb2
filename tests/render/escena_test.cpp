// The composed scene, checked pixel by pixel at the places the rig state and
// the display options decide.
#include "render/escena.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace {

using render::Caja;
using sim::EstadoMaqueta;

constexpr QRgb kBlanco = 0xFFFFFFFF;
constexpr QRgb kNegro = 0xFF000000;
constexpr QRgb kTeal = 0xFF008080;

// Adds the opaque alpha byte that QImage::pixel reports for these images, so 0x102030 becomes
// 0xFF102030 and whole values can be compared.
QRgb Rgb(sim::Color c) {
  return 0xFF000000u | c;
}

// Sets the strokes of A, B, C and D in that order and leaves the rest of the state at its
// defaults. Inside the fixture it must be called as ::En, because the member En hides it.
EstadoMaqueta En(int a, int b, int c, int d) {
  EstadoMaqueta e;
  e.Posiciones = {a, b, c, d};
  return e;
}

// The layers of the scene and where each lands, with Independientes off.
enum class Capa { Escena, Grua, Brazo, Mano };

// A and B carry the column, C moves the arm and hand further along, and D lowers the hand alone.
// With strokes 160, 80, 80, 80 the column shifts by 240, the arm lands at (390, 16) and the hand
// at (420, 198), so arm point (20, 10) is scene pixel (410, 26).
QPoint EnEscena(Capa capa, QPoint p, const EstadoMaqueta& e) {
  const int a = e.Posiciones[0], b = e.Posiciones[1], c = e.Posiciones[2], d = e.Posiciones[3];
  switch (capa) {
    case Capa::Grua:
      return p + QPoint(a + b, 0);
    case Capa::Brazo:
      return p + QPoint(a + b + c + 70, 16);
    case Capa::Mano:
      return p + QPoint(a + b + c + 100, d + 118);
    default:
      return p;
  }
}

// A point in the coordinates of its layer. For Grua the rows are already scene rows, 38 below
// those of the Pie picture: lamp D2 is at (10, 258) in the picture and (10, 296) here. Brazo
// points match the picture directly.
struct Punto {
  Capa capa;
  QPoint p;
};

// Counts over a half-open box, which must lie inside the image.
int Contar(const QImage& img, Caja k, QRgb color) {
  int n = 0;
  for (int y = k.t; y < k.b; ++y)
    for (int x = k.l; x < k.r; ++x) n += img.pixel(x, y) == color;
  return n;
}

// The box of the pixels of the colour, empty (l >= r) if there are none.
Caja Extension(const QImage& img, QRgb color) {
  Caja c{img.width(), img.height(), 0, 0};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == color)
        c = {std::min(c.l, x), std::min(c.t, y), std::max(c.r, x + 1), std::max(c.b, y + 1)};
  return c;
}

// Clears the scene down to white for tests that count colours. Double-pilot warnings are still
// drawn with these four options off.
void OcultarPartes(EstadoMaqueta& e) {
  e.Opciones.DibujarBase = e.Opciones.DibujarGrua = false;
  e.Opciones.DibujarBrazo = e.Opciones.DibujarMano = false;
}

class EscenaTest : public ::testing::Test {
 protected:
  QImage Dibujar(const EstadoMaqueta& e) { return escena.Dibujar(e); }
  // Reads the pixel where EnEscena places the point, so it holds only while Independientes is off;
  // tests that turn that option on use scene coordinates instead.
  QRgb En(const QImage& img, Punto p, const EstadoMaqueta& e) {
    return img.pixel(EnEscena(p.capa, p.p, e));
  }
  // Keeps the column and arm offsets and the panel height between calls, so earlier drawings in a
  // test can affect later ones. Each test gets a new fixture and starts afresh.
  render::Escena escena;
};

TEST_F(EscenaTest, TamanoYFondoBlanco) {
  EstadoMaqueta e = ::En(0, 0, 0, 0);
  OcultarPartes(e);
  const QImage img = Dibujar(e);
  EXPECT_EQ(img.size(), QSize(520, 380));
  EXPECT_EQ(Contar(img, {0, 0, 520, 380}, kBlanco), 520 * 380);
}

// ----- lamps and chambers ---------------------------------------------------

const Punto kLampara[8] = {{Capa::Escena, {505, 299}}, {Capa::Escena, {348, 299}},
                           {Capa::Grua, {10, 296}},    {Capa::Grua, {90, 296}},
                           {Capa::Grua, {10, 48}},     {Capa::Grua, {90, 48}},
                           {Capa::Brazo, {20, 10}},    {Capa::Brazo, {20, 90}}};

TEST_F(EscenaTest, LamparasVerdesEncendidasYRojasApagadas) {
  for (int k = 0; k < 8; ++k) {
    for (bool encendido : {true, false}) {
      EstadoMaqueta e = ::En(160, 80, 80, 80);
      // The other detectors get the opposite value, so a lamp that followed the wrong detector
      // would show the wrong colour.
      e.Detectores.fill(!encendido);
      e.Detectores[k] = encendido;
      const QImage img = Dibujar(e);
      EXPECT_EQ(En(img, kLampara[k], e), Rgb(encendido ? sim::clLime : sim::clRed))
          << "D" << k << (encendido ? " on" : " off");
    }
  }
}

// The chambers: the output that fills each, its seeds and a pixel of the
// light-green frame of its label, which the air line joins to the chamber.
struct Camara {
  // Actuator n is driven by outputs 2n and 2n + 1, so actuator 2 has S4 and S5. The seeds must
  // show the chamber's colour at any stroke tested, which means no piston or rod may cover them.
  int actuador;
  int salida;
  std::vector<Punto> semillas;
  Punto marco;
};

const std::vector<Camara> kCamaras = {
    {0, 1, {{Capa::Escena, {345, 308}}, {Capa::Escena, {345, 335}}}, {Capa::Escena, {380, 359}}},
    {0, 0, {{Capa::Escena, {512, 335}}}, {Capa::Escena, {470, 359}}},
    {1, 3, {{Capa::Grua, {94, 308}}, {Capa::Grua, {94, 335}}}, {Capa::Grua, {70, 358}}},
    {1, 2, {{Capa::Grua, {4, 335}}}, {Capa::Grua, {10, 358}}},
    {2, 5, {{Capa::Grua, {94, 60}}, {Capa::Grua, {94, 88}}}, {Capa::Grua, {30, 96}}},
    {2, 4, {{Capa::Grua, {4, 88}}}, {Capa::Grua, {30, 113}}},
    {3, 7, {{Capa::Brazo, {36, 96}}, {Capa::Brazo, {61, 96}}}, {Capa::Brazo, {90, 85}}},
    {3, 6, {{Capa::Brazo, {60, 6}}}, {Capa::Brazo, {90, 1}}},
};

// Works on its own copy of the state. The two air colours differ from each other and from kTeal,
// so a pixel tells compressed air, plain air and an unfilled chamber apart. DibujarAire is left at
// its default, which the colour tests rely on being on.
EstadoMaqueta Transparente(EstadoMaqueta e) {
  e.Opciones.ActuadoresTransparentes = true;
  e.Opciones.ColorAireComprimido = 0x102030;
  e.Opciones.ColorAire = 0x405060;
  return e;
}

TEST_F(EscenaTest, CamarasDelColorDeSuSalida) {
  for (const Camara& c : kCamaras) {
    for (bool salida : {true, false}) {
      EstadoMaqueta e = Transparente(::En(80, 40, 40, 40));
      // Just one output is switched at a time, so a chamber tied to the wrong output cannot pass
      // by accident.
      e.Salidas.fill(false);
      e.Salidas[c.salida] = salida;
      const QImage img = Dibujar(e);
      const QRgb esperado = Rgb(salida ? e.Opciones.ColorAireComprimido : e.Opciones.ColorAire);
      for (const Punto& s : c.semillas) {
        EXPECT_EQ(En(img, s, e), esperado) << "S" << c.salida << (salida ? " on" : " off");
      }
      // The frame has no seed of its own here; it takes the colour because the fill runs from the
      // chamber through the air line to the label.
      EXPECT_EQ(En(img, c.marco, e), esperado) << "frame of S" << c.salida;
    }
  }
}

TEST_F(EscenaTest, CamarasIntactasSinTransparenciaOSinAire) {
  const struct {
    bool transparentes, aire;
  } casos[] = {{false, true}, {true, false}, {false, false}};
  // The cases are the three combinations in which transparency and air are not both on. In each,
  // the seeds must keep the teal of the picture.
  for (const auto& caso : casos) {
    EstadoMaqueta e = Transparente(::En(80, 40, 40, 40));
    e.Opciones.ActuadoresTransparentes = caso.transparentes;
    e.Opciones.DibujarAire = caso.aire;
    const QImage img = Dibujar(e);
    for (const Camara& c : kCamaras) {
      for (const Punto& s : c.semillas) {
        EXPECT_EQ(En(img, s, e), kTeal)
            << "S" << c.salida << " transparent " << caso.transparentes << " air " << caso.aire;
      }
    }
  }
}

// Over the whole stroke no piston or rod covers a seed, and each air line
// keeps the colour of its own chamber.
TEST_F(EscenaTest, CamarasEnTodoElRecorrido) {
  for (int actuador = 0; actuador < 4; ++actuador) {
    // Runs through both end positions, while the other three actuators stay at the strokes set
    // below.
    for (int s = 0; s <= sim::kLimite[actuador]; ++s) {
      EstadoMaqueta e = Transparente(::En(80, 40, 40, 40));
      e.Posiciones[actuador] = s;
      e.Salidas.fill(false);
      // Odd outputs are on and even ones off, so the two chambers of an actuator expect different
      // colours, S3 compressed and S2 plain for example. A fill leaking past the piston or into
      // the other line then shows up.
      for (const Camara& c : kCamaras) e.Salidas[c.salida] = c.salida % 2 == 1;
      const QImage img = Dibujar(e);
      for (const Camara& c : kCamaras) {
        // Only the chambers of the moving actuator are checked; the others are covered when their
        // own turn comes.
        if (c.actuador != actuador) continue;
        const QRgb esperado =
            Rgb(e.Salidas[c.salida] ? e.Opciones.ColorAireComprimido : e.Opciones.ColorAire);
        for (const Punto& p : c.semillas) {
          ASSERT_EQ(En(img, p, e), esperado) << "actuator " << actuador << " at " << s;
        }
        ASSERT_EQ(En(img, c.marco, e), esperado) << "line of S" << c.salida << " at " << s;
      }
    }
  }
}

// ----- pieces and the hand --------------------------------------------------

Caja CajaPlaza(int n) {
  // Places 1 to 10 form five columns numbered from right to left, odd numbers in the lower row and
  // even ones in the upper. Integer division pairs them: 1 and 2 give l = 428, 9 and 10 give 428 -
  // 320 = 108.
  const int l = 428 - 80 * ((n - 1) / 2);
  return n % 2 == 1 ? Caja{l, 207, l + 24, 228} : Caja{l, 127, l + 24, 148};
}

TEST_F(EscenaTest, AnilloEnCadaPlazaOcupadaYEnNingunaOtra) {
  EstadoMaqueta vacia = ::En(0, 0, 0, 0);
  // With strokes at 0 these parts stand over the leftmost places: the 40 by 40 hand lands at (100,
  // 118), across place 10 at {108, 127, 132, 148}.
  vacia.Opciones.DibujarGrua = vacia.Opciones.DibujarBrazo = vacia.Opciones.DibujarMano = false;
  const QImage sinPiezas = Dibujar(vacia);
  for (int n = 1; n <= 10; ++n) {
    EstadoMaqueta e = vacia;
    // PiezaEn is indexed by place number, starting at 1.
    e.PiezaEn[n] = true;
    const QImage img = Dibujar(e);
    for (int m = 1; m <= 10; ++m) {
      const Caja k = CajaPlaza(m);
      // One pixel in from the left edge at middle height, where the ring must pass: (109, 217) for
      // place 9. Comparing the match with m == n checks both that the ring is there and that no
      // other place has one.
      const QPoint anillo(k.l + 1, (k.t + k.b) / 2);
      EXPECT_EQ(img.pixel(anillo) == Rgb(e.Opciones.ColorPieza), m == n)
          << "piece at " << n << ", ring of place " << m;
      // The ring leaves the place's marker of the base visible inside it.
      const QPoint centro((k.l + k.r) / 2, (k.t + k.b) / 2);
      EXPECT_EQ(img.pixel(centro), sinPiezas.pixel(centro)) << "place " << m;
    }
  }
}

TEST_F(EscenaTest, PiezaEnManoSoloConLaManoCerrada) {
  const struct {
    bool pieza, s8;
  } casos[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : casos) {
    EstadoMaqueta e = ::En(0, 0, 0, 0);
    // The hand's centre falls on scene pixel (120, 136), within place 10, so the base is hidden to
    // leave plain white behind the hole.
    e.Opciones.DibujarBase = false;
    e.PiezaEnMano = c.pieza;
    e.Salidas[8] = c.s8;
    const QImage img = Dibujar(e);
    SCOPED_TRACE(testing::Message() << "piece " << c.pieza << ", S8 " << c.s8);
    const bool visible = c.pieza && c.s8;
    EXPECT_EQ(En(img, {Capa::Mano, {9, 18}}, e) == Rgb(e.Opciones.ColorPieza), visible);
    EXPECT_EQ(En(img, {Capa::Mano, {20, 18}}, e), kBlanco) << "the hole shows the scene";
    // Closed fingers meet below the centre; open ones hang at the sides.
    EXPECT_EQ(En(img, {Capa::Mano, {11, 30}}, e) != kBlanco, c.s8);
    EXPECT_EQ(En(img, {Capa::Mano, {1, 30}}, e) != kBlanco, !c.s8);
  }
}

// ----- double-pilot warnings ------------------------------------------------

TEST_F(EscenaTest, AvisosDeDoblePilotajeApilados) {
  EstadoMaqueta base = ::En(160, 80, 80, 80);
  // Lamps that are off are red too, so the parts are hidden to make the red box measure the
  // warning text alone.
  OcultarPartes(base);
  const QRgb rojo = Rgb(sim::clRed), plata = Rgb(sim::clSilver);
  // Top row of the warning for valve 1, the reference for the rest: each further valve sits 30
  // rows higher, so valve 4 starts at primero - 90.
  int primero = 0;
  for (int valvula = 0; valvula < 4; ++valvula) {
    EstadoMaqueta e = base;
    e.Salidas[2 * valvula] = e.Salidas[2 * valvula + 1] = true;
    const QImage img = Dibujar(e);
    const Caja texto = Extension(img, rojo);
    ASSERT_LT(texto.l, texto.r) << "valve " << valvula + 1 << " has a warning";
    if (valvula == 0) primero = texto.t;
    EXPECT_EQ(texto.t, primero - 30 * valvula) << "valve " << valvula + 1;
    EXPECT_GE(texto.l, 57);
    const Caja sombra = Extension(img, plata);
    // The right and bottom edges are compared because the shadow sticks out there, whereas the red
    // text can cover parts of it on the other sides.
    EXPECT_EQ(sombra.r - texto.r, 3) << "the silver shadow lies 3 pixels to the right";
    EXPECT_EQ(sombra.b - texto.b, 3) << "and 3 pixels lower";

    // Drawn over everything, whatever the options.
    EstadoMaqueta todo = e;
    todo.Opciones = sim::OpcionesDibujo{};
    todo.Opciones.ActuadoresTransparentes = true;
    const QImage completa = Dibujar(todo);
    for (int y = texto.t; y < texto.b; ++y) {
      for (int x = texto.l; x < texto.r; ++x) {
        // Only pixels of the text itself must stay red in the full scene; between the letters the
        // parts may show through.
        if (img.pixel(x, y) == rojo) {
          ASSERT_EQ(completa.pixel(x, y), rojo) << x << "," << y;
        }
      }
    }
  }

  EstadoMaqueta cuatro = base;
  cuatro.Salidas.fill(true);
  const Caja todas = Extension(Dibujar(cuatro), rojo);
  // With all four warnings present the top edge belongs to valve 4, three steps of 30 above the
  // first.
  EXPECT_EQ(todas.t, primero - 90);

  escena.AlturaPanel = 300;  // the warnings hang from half the panel's height
  base.Salidas[0] = base.Salidas[1] = true;
  // The text moves with half the panel height. That half was 192 before, so a height of 300 lifts
  // the warning by 192 - 150 = 42 rows.
  EXPECT_EQ(Extension(Dibujar(base), rojo).t, primero - (192 - 150));
}

TEST_F(EscenaTest, SinAvisoSiNingunaValvulaTieneAmbasBobinas) {
  EstadoMaqueta e = ::En(0, 0, 0, 0);
  OcultarPartes(e);
  // Each valve pair, (0, 1) to (6, 7), has exactly one coil on. Outputs 8 and 9 are both on but
  // are not such a pair, so they must raise no warning either.
  e.Salidas = {true, false, false, true, true, false, false, true, true, true};
  EXPECT_EQ(Contar(Dibujar(e), {0, 0, 520, 380}, kBlanco), 520 * 380);
}

// ----- display options ------------------------------------------------------

TEST_F(EscenaTest, CadaOpcionOcultaSuParte) {
  // With every stroke at 0: a pixel of each part where nothing else lies.
  const struct {
    const char* parte;
    bool sim::OpcionesDibujo::*opcion;
    QPoint punto;
  } partes[] = {
      {"base (rail)", &sim::OpcionesDibujo::DibujarBase, {300, 360}},
      {"column (shaft)", &sim::OpcionesDibujo::DibujarGrua, {50, 150}},
      {"arm (cylinder D)", &sim::OpcionesDibujo::DibujarBrazo, {120, 66}},
      {"hand (bracket)", &sim::OpcionesDibujo::DibujarMano, {120, 119}},
  };
  // Each part is hidden in turn and all four points are read: only the point of the hidden part
  // may turn white, so an option that also removed another part would fail.
  for (const auto& oculta : partes) {
    EstadoMaqueta e = ::En(0, 0, 0, 0);
    // Place 9 lies on the base, yet its ring must be drawn in every case, including the one with
    // the base hidden.
    e.PiezaEn[9] = true;
    e.Opciones.*oculta.opcion = false;
    const QImage img = Dibujar(e);
    for (const auto& p : partes) {
      EXPECT_EQ(img.pixel(p.punto) == kBlanco, &p == &oculta)
          << p.parte << " with " << oculta.parte << " hidden";
    }
    EXPECT_EQ(img.pixel(CajaPlaza(9).l + 1, 217), Rgb(e.Opciones.ColorPieza)) << "rings stay";
  }
}

TEST_F(EscenaTest, CadaNombreSoloConSuParte) {
  // Boxes of the four names with every stroke at 0.
  const Caja cajas[4] = {
      {420, 310, 460, 350}, {36, 308, 76, 348}, {36, 56, 76, 96}, {106, 42, 146, 82}};
  // A null option leaves the name and part switches at their defaults. Entries of visibles follow
  // the order A, B, C, D; hiding the column removes both B and C, since it carries those two
  // cylinders.
  const struct {
    const char* caso;
    bool sim::OpcionesDibujo::*opcion;
    std::array<bool, 4> visibles;
  } casos[] = {
      {"all shown", nullptr, {true, true, true, true}},
      {"names off", &sim::OpcionesDibujo::DibujarNombres, {false, false, false, false}},
      {"base off", &sim::OpcionesDibujo::DibujarBase, {false, true, true, true}},
      {"column off", &sim::OpcionesDibujo::DibujarGrua, {true, false, false, true}},
      {"arm off", &sim::OpcionesDibujo::DibujarBrazo, {true, true, true, false}},
  };
  for (const auto& c : casos) {
    EstadoMaqueta e = ::En(0, 0, 0, 0);
    e.Opciones.DibujarMano = false;
    if (c.opcion) e.Opciones.*c.opcion = false;
    const QImage img = Dibujar(e);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Contar(img, cajas[k], Rgb(sim::cl3DLight)) > 0, c.visibles[k])
          << c.caso << ", name " << k;
    }
  }
  EstadoMaqueta e = ::En(0, 0, 0, 0);
  // The names are listed in actuator order, so the empty one is A's, and the longer one checks
  // that B's name still appears.
  e.NombreActuador = {"", "XY", "C", "D"};
  const QImage img = Dibujar(e);
  EXPECT_EQ(Contar(img, cajas[0], Rgb(sim::cl3DLight)), 0) << "an empty name draws nothing";
  EXPECT_GT(Contar(img, cajas[1], Rgb(sim::cl3DLight)), 0);
}

TEST_F(EscenaTest, IndependientesDejaGruaBrazoYManoDondeEstaban) {
  EstadoMaqueta antes = ::En(160, 80, 80, 80);
  // Drawn only for the offsets it stores: A + B = 240 for the column and A + B + C = 320 for the
  // arm.
  Dibujar(antes);
  EXPECT_EQ(escena.DesplazamientoGrua, 240);
  EXPECT_EQ(escena.DesplazamientoBrazo, 320);

  // Strokes A, B and C return to 0, which would pull everything to the left if the offsets were
  // still worked out from them. D is 40 to show that the hand still moves vertically.
  EstadoMaqueta e = ::En(0, 0, 0, 40);
  e.Opciones.Independientes = true;
  const QImage img = Dibujar(e);
  EXPECT_EQ(escena.DesplazamientoGrua, 240);
  EXPECT_EQ(escena.DesplazamientoBrazo, 320);
  EXPECT_NE(img.pixel(240 + 50, 150), kBlanco) << "the column stays at 240";
  EXPECT_EQ(img.pixel(50, 150), kBlanco) << "and does not follow A + B";
  EXPECT_NE(img.pixel(320 + 120, 66), kBlanco) << "the arm stays at 320";
  EXPECT_EQ(img.pixel(120, 66), kBlanco);
  // The hand's bracket pixel (20, 1) lands at x = 320 + 100 + 20 and y = 40 + 118 + 1: the stored
  // arm offset with the current stroke of D.
  EXPECT_EQ(img.pixel(320 + 120, 40 + 119), Rgb(sim::clYellow)) << "the hand follows D only";
  EXPECT_EQ(img.pixel(200, 325), Rgb(e.Opciones.ColorEmbolo)) << "A's rod follows A";
  EXPECT_EQ(img.pixel(240 + 150, 325), Rgb(e.Opciones.ColorEmbolo)) << "B's rod follows B";
}

TEST_F(EscenaTest, CarroDeLaGruaOcultaNoCambia) {
  Dibujar(::En(160, 80, 80, 80));
  // A + B is now 0, so a column offset still at 240 afterwards proves that the hidden column did
  // not update it. The arm is drawn and stores A + B + C = 0.
  EstadoMaqueta e = ::En(0, 0, 0, 80);
  e.Opciones.DibujarGrua = false;
  Dibujar(e);
  EXPECT_EQ(escena.DesplazamientoGrua, 240) << "the hidden column stores nothing";
  EXPECT_EQ(escena.DesplazamientoBrazo, 0) << "the arm was drawn";

  e.Opciones.DibujarGrua = true;
  // With independent drawing the column must reappear at the last offset it was drawn with, 240,
  // not at 0.
  e.Opciones.Independientes = true;
  const QImage img = Dibujar(e);
  EXPECT_NE(img.pixel(240 + 50, 150), kBlanco);
  EXPECT_EQ(img.pixel(50, 150), kBlanco);
}

// ----- rods -----------------------------------------------------------------

TEST_F(EscenaTest, VastagoOpacoEnLosExtremos) {
  // The boxes are half-open, so for A at 160 rows 319 to 330 must be black, 2 by 12 pixels in all.
  // The points in fuera lie on row 318 and row 331, just above and just below.
  const struct {
    const char* caso;
    EstadoMaqueta estado;
    Caja negro;                 // on the scene: all outline
    std::vector<QPoint> fuera;  // just outside the box: not black
  } casos[] = {
      {"A at 160", ::En(160, 80, 80, 80), {340, 319, 342, 331}, {{341, 318}, {341, 331}}},
      {"B at 80", ::En(0, 80, 80, 80), {178, 319, 180, 331}, {{178, 318}, {178, 331}}},
      {"C at 0", ::En(0, 0, 0, 80), {98, 68, 100, 80}, {{98, 67}, {98, 80}}},
  };
  for (const auto& c : casos) {
    const QImage img = Dibujar(c.estado);
    EXPECT_EQ(Contar(img, c.negro, kNegro), (c.negro.r - c.negro.l) * (c.negro.b - c.negro.t))
        << c.caso;
    for (const QPoint& p : c.fuera) EXPECT_NE(img.pixel(p), kNegro) << c.caso;
  }

  // D at 0: the rod leaves the cylinder for four rows, outline and brush.
  EstadoMaqueta e = ::En(0, 0, 0, 0);
  // The hand's picture starts at row 118, where the last check expects white under the rod.
  e.Opciones.DibujarMano = false;
  const QImage img = Dibujar(e);
  const Caja d{114, 114, 126, 118};
  // The box is 12 by 4, or 48 pixels: an outline one pixel thick leaves 10 by 2 = 20 for the brush
  // and 28 black.
  EXPECT_EQ(Contar(img, d, Rgb(e.Opciones.ColorEmbolo)), 10 * 2);
  EXPECT_EQ(Contar(img, d, kNegro), 12 * 4 - 10 * 2);
  EXPECT_EQ(img.pixel(115, 118), kBlanco);
}

// ----- composition ----------------------------------------------------------

TEST_F(EscenaTest, CadaLlamadaComponeDeNuevo) {
  EstadoMaqueta ocupada = Transparente(::En(100, 30, 60, 20));
  ocupada.Salidas.fill(true);
  ocupada.PiezaEnMano = true;
  ocupada.PiezaEn.fill(true);
  EstadoMaqueta reposo = ::En(160, 80, 80, 80);

  QImage img;
  // Both calls draw into the same image, so anything the second fails to overwrite, such as air,
  // rings or warnings, would remain. A new Escena that never drew the busy state gives the picture
  // to compare with.
  escena.Dibujar(ocupada, img);
  escena.Dibujar(reposo, img);
  render::Escena nueva;
  EXPECT_EQ(img, nueva.Dibujar(reposo));
}

TEST_F(EscenaTest, ElIndicadorEnmarcaLaEtiqueta180) {
  const QImage img = Dibujar(::En(0, 80, 0, 0));
  const QImage& base = escena.Arte().ImagenBase;
  // B at 80 moves the inside of the pointer ring, white in the Pie picture, to columns 85 to 107
  // and rows 265 to 274 of the scene. The label lies within it, as the base is drawn 130 rows
  // down: row 136 becomes 266.
  for (int y = 136; y < 145; ++y)
    for (int x = 87; x < 108; ++x)
      ASSERT_EQ(img.pixel(x, y + 130), base.pixel(x, y)) << x << "," << y;
  // Makes sure there is red lettering in that box; otherwise matching blank areas would satisfy
  // the loop above.
  EXPECT_GT(Contar(base, {87, 136, 108, 145}, Rgb(sim::clRed)), 0);
}

}  // namespace
