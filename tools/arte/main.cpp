// maqueta-arte: draws the four pictures of the rig and writes them as 24-bit
// PNG files into the folder given as argument (the copies the program embeds
// live in render/art/). With --iconos it writes the program's icon instead:
// SVG, 48 and 256 pixels (the copies the package installs live in
// data/iconos/). With --nucleo it writes, from a folder of those pictures,
// the C++ data of the Qt-free renderer (the build runs it).
//
// The renderer draws pistons and rods over these pictures at fixed
// coordinates and colours the cylinder chambers and lamp bulbs by flood fill,
// so every box below is where the renderer expects it. Each cylinder's
// inside, inlets, air lines and label frames form one region closed by black;
// bulbs are white regions closed by black; white elsewhere in the column, arm
// and hand is see-through.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "letra.h"
#include "lienzo.h"
#include "nucleo.h"

namespace arte {
namespace {

using namespace color;

// ----- shapes --------------------------------------------------------------

Mascara Disco(int cx, int cy, double radio) {
  return [=](int x, int y) {
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radio * radio;
  };
}

// A box with its corners rounded to the given radius.
Mascara CajaRedondeada(Caja k, int radio) {
  return [=](int x, int y) {
    if (x < k.l || x >= k.r || y < k.t || y >= k.b) return false;
    const int cx = std::clamp(x, k.l + radio, k.r - 1 - radio);
    const int cy = std::clamp(y, k.t + radio, k.b - 1 - radio);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radio * radio + radio;
  };
}

// Every pixel within one step (also diagonal) of the mask.
Mascara Dilatar(Mascara m) {
  return [m](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (m(x + dx, y + dy)) return true;
    return false;
  };
}

Mascara Union(Mascara a, Mascara b) {
  return [a, b](int x, int y) { return a(x, y) || b(x, y); };
}

Mascara EnCaja(Caja k) {
  return [k](int x, int y) { return x >= k.l && x < k.r && y >= k.t && y < k.b; };
}

// ----- features shared by the pictures ------------------------------------

// A pneumatic cylinder: black outline, a 1-pixel band, black inner wall and
// the teal inside.
void Cilindro(Lienzo& p, Caja contorno, Caja interior, QRgb banda) {
  p.Llenar(contorno, kNegro);
  p.Llenar(Encoger(contorno, 1), banda);
  p.Llenar(Encoger(contorno, 2), kNegro);
  p.Llenar(interior, kTeal);
}

// An inlet through a cylinder wall: the hole joins the inside to the air
// line; black at both sides keeps the band of the wall out of the region.
void EntradaVertical(Lienzo& p, int x, int t, int b, QRgb hueco) {
  p.Llenar({x - 1, t, x, b}, kNegro);
  p.Llenar({x + 3, t, x + 4, b}, kNegro);
  p.Llenar({x, t, x + 3, b}, hueco);
}

void EntradaHorizontal(Lienzo& p, int l, int r, int y, QRgb hueco) {
  p.Llenar({l, y - 1, r, y}, kNegro);
  p.Llenar({l, y + 2, r, y + 3}, kNegro);
  p.Llenar({l, y, r, y + 2}, hueco);
}

// Air lines: runs of light green with black edges. The edges go down first,
// then the label frames over them, then the green, which opens each line into
// its frame.
void BordesCanal(Lienzo& p, const std::vector<Caja>& tramos) {
  for (const Caja& c : tramos) p.Llenar(Encoger(c, -1), kNegro);
}

void AireCanal(Lienzo& p, const std::vector<Caja>& tramos) {
  for (const Caja& c : tramos) p.Llenar(c, kVerdeClaro);
}

// An output label: a frame of the given colour inside a black edge, and a
// light-yellow field, edged in black, with the text "XX.0n".
void Etiqueta(Lienzo& p, Caja marco, Caja campo, QRgb colorMarco, char salida) {
  p.Llenar(marco, kNegro);
  p.Llenar(Encoger(marco, 1), colorMarco);
  p.Llenar(campo, kNegro);
  const Caja dentro = Encoger(campo, 1);
  p.Llenar(dentro, kAmarilloClaro);
  const std::string texto = std::string("XX.0") + salida;
  const Letra& f = LetraPequena();
  const int ancho = Lienzo::AnchoTexto(f, texto);
  const int x = dentro.l + (dentro.r - dentro.l - ancho + 1) / 2;
  const int y = dentro.t + (dentro.b - dentro.t - f.alto + 1) / 2;
  p.Texto(x, y, f, texto, kNegro);
}

void EtiquetaSalida(Lienzo& p, Caja marco, char salida) {
  Etiqueta(p, marco, Encoger(marco, 3), kVerdeClaro, salida);
}

// A lamp in a black housing: a white bulb (a disc 9 pixels across) with a
// 1-pixel stem down to the housing's bottom edge.
void LamparaAbajo(Lienzo& p, Caja carcasa, int cx, int cy) {
  p.Llenar(carcasa, kNegro);
  p.Pintar(carcasa, Disco(cx, cy, 4.5), kBlanco);
  p.Llenar({cx, cy + 5, cx + 1, carcasa.b}, kBlanco);
}

// The arm's lamps: a dark-green housing, black-edged, with the bulb pointing
// right, its stem reaching the housing's right edge; black rings the bulb.
void LamparaDerecha(Lienzo& p, Caja carcasa, int cx, int cy) {
  p.Llenar(carcasa, kNegro);
  p.Llenar(Encoger(carcasa, 1), kVerdeOscuro);
  const Mascara bulbo = Union(Disco(cx, cy, 4.5), EnCaja({cx + 5, cy, carcasa.r - 1, cy + 1}));
  p.Pintar(carcasa, Dilatar(bulbo), kNegro);
  p.Pintar(carcasa, bulbo, kBlanco);
}

// Diagonal stripes of black over the colour; `sentido` +1 or -1 picks the
// direction.
void Rayas(Lienzo& p, Caja k, QRgb fondo, int periodo, int ancho, int sentido) {
  p.Llenar(k, fondo);
  p.Pintar(
      k,
      [=](int x, int y) {
        const int v = ((y + sentido * x) % periodo + periodo) % periodo;
        return v < ancho;
      },
      kNegro);
}

// ----- ImagenBase ----------------------------------------------------------

void MarcadorPlaza(Lienzo& p, int cx, int cy, int plaza) {
  const Caja k{cx - 6, cy - 5, cx + 7, cy + 6};
  p.Forma(
      k, [=](int x, int y) { return std::abs(x - cx) + std::abs(y - cy) <= 8; }, kAmarillo, kNegro);
  const std::string numero = std::to_string(plaza);
  const Letra& f = LetraPequena();
  const int ancho = Lienzo::AnchoTexto(f, numero);
  p.Texto(cx - ancho / 2, cy - 3, f, numero, kNegro);
}

void PlazasBase(Lienzo& p) {
  for (int k = 0; k < 5; ++k) {
    const int cx = 120 + 80 * k;
    MarcadorPlaza(p, cx, 7, 10 - 2 * k);
    if (k < 4) MarcadorPlaza(p, cx, 87, 9 - 2 * k);
  }
}

void AngulosBase(Lienzo& p) {
  const Letra& f = LetraAngulos();
  p.Texto(6, 136, f, "270^", kRojo);
  p.Texto(87, 136, f, "180^", kRojo);
  p.Texto(169, 136, f, "90^", kRojo);
  p.Texto(254, 136, f, "0^", kRojo);
}

// The piece feeder over place 1: a rounded head with a window showing the
// place, on a column of chevrons pointing down to the table.
void Alimentador(Lienzo& p) {
  const Caja columna{428, 106, 452, 175};
  p.Forma(columna, EnCaja(columna), kAmarillo, kContornoAlimentador);
  p.Pintar(
      Encoger(columna, 1),
      [](int x, int y) {
        const int v = y + std::abs(2 * x - 879) / 2;
        return v % 8 < 3;
      },
      kNegro);

  const Caja cabeza{414, 66, 466, 109};
  p.Forma(cabeza, CajaRedondeada(cabeza, 7), kAmarillo, kContornoAlimentador);

  const Caja ventana{419, 71, 461, 104};
  p.Llenar(ventana, kNegro);
  const Caja vidrio = Encoger(ventana, 1);
  for (int y = vidrio.t; y < vidrio.b; ++y) {
    for (int x = vidrio.l; x < vidrio.r; ++x) {
      // Grey-blue, lighter towards the top left.
      const int s = (y - vidrio.t) * 2 + (x - vidrio.l);
      const int g = 212 - s * 70 / 102;
      p.Punto(x, y, qRgb(g - 24, g - 12, g + 16 > 255 ? 255 : g + 16));
    }
  }
  p.Llenar({432, 85, 447, 88}, kTeal);
  p.Llenar({438, 79, 441, 94}, kTeal);

  static const Letra uno{
      8, 3, {{'1', {"..#.", ".##.", "#.#.", "..#.", "..#.", "..#.", "..#.", "####"}}}};
  p.Texto(452, 92, uno, "1", kNegro);
}

void EtiquetaAlimentador(Lienzo& p) {
  Etiqueta(p, {465, 79, 511, 95}, {478, 82, 508, 92}, kPlata, '9');
}

void CajaMano(Lienzo& p) {
  const Caja caja{469, 104, 519, 150};
  p.Llenar(caja, kAzul);
  p.Llenar(Encoger(caja, 2), kBlanco);
  const Letra& f = LetraPequena();
  const char* lineas[] = {"Abrir", "o", "Cerrar"};
  for (int k = 0; k < 3; ++k) {
    const int ancho = Lienzo::AnchoTexto(f, lineas[k], true);
    p.Texto(471 + (46 - ancho) / 2, 109 + 14 * k, f, lineas[k], kRojo, true);
  }
}

void CilindroA(Lienzo& p) {
  Cilindro(p, {340, 175, 519, 214}, {343, 178, 516, 211}, kTeal);
  const Letra& f = LetraPequena();
  p.Texto(510 - Lienzo::AnchoTexto(f, "Actuador"), 185, f, "Actuador", kGris);
  p.Texto(510 - Lienzo::AnchoTexto(f, "Lineal"), 195, f, "Lineal", kGris);

  LamparaAbajo(p, {341, 158, 358, 175}, 349, 166);
  p.Texto(360, 163, f, "D 1", kNegro);
  LamparaAbajo(p, {499, 158, 516, 175}, 507, 166);
  p.Texto(482, 163, f, "D 0", kNegro);
}

void Rail(Lienzo& p) {
  const Caja rail{0, 215, 520, 249};
  p.Llenar(rail, kNegro);
  p.Llenar(Encoger(rail, 1), kOliva);
  p.Llenar({9, 224, 338, 225}, kNegro);
  p.Llenar({9, 235, 338, 236}, kNegro);
}

void AireA(Lienzo& p) {
  const std::vector<Caja> s1{{345, 214, 348, 237}, {345, 234, 372, 237}};
  const std::vector<Caja> s0{{511, 214, 514, 237}, {494, 234, 514, 237}};
  BordesCanal(p, s1);
  BordesCanal(p, s0);
  EtiquetaSalida(p, {370, 228, 406, 244}, '1');
  EtiquetaSalida(p, {460, 228, 496, 244}, '0');
  AireCanal(p, s1);
  AireCanal(p, s0);
  EntradaVertical(p, 345, 211, 214, kVerdeClaro);
  EntradaVertical(p, 511, 211, 214, kVerdeClaro);
}

Lienzo Base() {
  Lienzo p(520, 250);
  Rail(p);
  AngulosBase(p);
  PlazasBase(p);
  Alimentador(p);
  EtiquetaAlimentador(p);
  CajaMano(p);
  CilindroA(p);
  AireA(p);
  return p;
}

// ----- ImagenPie (the column) ----------------------------------------------

void Fuste(Lienzo& p) {
  const Caja fuste{36, 56, 64, 305};
  p.Llenar(fuste, kNegro);
  Rayas(p, Encoger(fuste, 1), kAmarillo, 10, 3, 1);
  // The collar: a plain head plate that carries the labels of C.
  p.Llenar({37, 57, 63, 97}, kAmarillo);
  p.Llenar({36, 97, 64, 99}, kNegro);
}

// The ring that points at the angle labels of the base; its inside is white
// and so shows the label under it.
void Indicador(Lienzo& p) {
  p.Pintar({0, 222, 33, 242}, CajaRedondeada({0, 222, 33, 242}, 5), kNegro);
  p.Pintar({1, 223, 32, 241}, CajaRedondeada({1, 223, 32, 241}, 4), kAmarillo);
  p.Pintar({3, 225, 30, 239}, CajaRedondeada({3, 225, 30, 239}, 3), kNegro);
  p.Pintar({4, 226, 29, 238}, CajaRedondeada({4, 226, 29, 238}, 2), kBlanco);
  p.Llenar({33, 229, 36, 235}, kVerdeOscuro);
}

void Pie(Lienzo& p) {
  const Caja pie{2, 306, 99, 337};
  p.Llenar(pie, kNegro);
  Rayas(p, Encoger(pie, 1), kAmarillo, 10, 4, -1);
}

void LamparasColumna(Lienzo& p) {
  const Letra& f = LetraPequena();
  LamparaAbajo(p, {1, 0, 18, 16}, 9, 8);
  p.Texto(19, 5, f, "D 4", kNegro);
  LamparaAbajo(p, {82, 0, 99, 16}, 90, 8);
  p.Texto(66, 5, f, "D 5", kNegro);
  LamparaAbajo(p, {0, 249, 17, 266}, 8, 257);
  p.Texto(18, 254, f, "D 2", kNegro);
  LamparaAbajo(p, {83, 249, 100, 266}, 91, 257);
  p.Texto(67, 254, f, "D 3", kNegro);
}

void AireColumna(Lienzo& p) {
  const std::vector<Caja> s5{{92, 56, 95, 62}, {53, 60, 95, 62}};
  const std::vector<Caja> s4{{5, 56, 8, 84}, {5, 81, 22, 84}};
  const std::vector<Caja> s2{{5, 306, 8, 321}};
  const std::vector<Caja> s3{{92, 306, 95, 321}};
  for (const auto* c : {&s5, &s4, &s2, &s3}) BordesCanal(p, *c);
  EtiquetaSalida(p, {20, 57, 56, 73}, '5');
  EtiquetaSalida(p, {20, 74, 56, 90}, '4');
  EtiquetaSalida(p, {2, 319, 38, 335}, '2');
  EtiquetaSalida(p, {63, 319, 99, 335}, '3');
  for (const auto* c : {&s5, &s4, &s2, &s3}) AireCanal(p, *c);
  for (int x : {5, 92}) {
    EntradaVertical(p, x, 53, 56, kVerdeClaro);
    EntradaVertical(p, x, 303, 306, kVerdeClaro);
  }
}

Lienzo Columna() {
  Lienzo p(100, 337);
  Fuste(p);
  Indicador(p);
  Cilindro(p, {0, 16, 100, 56}, {3, 20, 97, 53}, kTeal);
  Cilindro(p, {0, 266, 100, 306}, {3, 270, 97, 303}, kTeal);
  Pie(p);
  LamparasColumna(p);
  AireColumna(p);
  return p;
}

// ----- ImagenBrazo (the arm) -----------------------------------------------

Lienzo Brazo() {
  Lienzo p(110, 100);
  Cilindro(p, {30, 0, 69, 100}, {33, 3, 66, 97}, kGris);

  LamparaDerecha(p, {13, 2, 31, 19}, 21, 10);
  LamparaDerecha(p, {13, 84, 31, 99}, 21, 91);
  const Letra& f = LetraPequena();
  p.Texto(0, 7, f, "D", kNegro);
  p.Texto(7, 7, f, "6", kNegro);
  p.Texto(0, 88, f, "D", kNegro);
  p.Texto(7, 88, f, "7", kNegro);

  const std::vector<Caja> s6{{69, 6, 76, 8}};
  const std::vector<Caja> s7{{69, 93, 76, 95}};
  BordesCanal(p, s6);
  BordesCanal(p, s7);
  EtiquetaSalida(p, {74, 0, 110, 16}, '6');
  EtiquetaSalida(p, {74, 84, 110, 100}, '7');
  AireCanal(p, s6);
  AireCanal(p, s7);
  EntradaHorizontal(p, 66, 69, 6, kGris);
  EntradaHorizontal(p, 66, 69, 93, kGris);
  return p;
}

// ----- ImagenMano (the hand) -----------------------------------------------

// The left leg of the bracket, from under the apex bar down to the bottom
// left corner; the right leg is its mirror image.
bool PiernaIzquierda(int x, int y) {
  if (y < 2 || y > 19) return false;
  const double t = (y - 2) / 17.0;
  const double l = 13 - 13 * t, r = 19 - 17 * t;
  return x >= std::lround(l) && x <= std::lround(r);
}

// Stripes across a leg: every 5 pixels along it, 2 pixels wide.
bool RayaPierna(int x, int y) {
  const double a = (17.0 * y - 13.0 * x + 400) / 21.4;
  const int v = static_cast<int>(std::floor(a)) % 5;
  return v < 1 || v > 3;
}

Lienzo Mano() {
  Lienzo p(40, 40);
  const Caja soporte{0, 0, 40, 20};
  const Mascara izquierda = PiernaIzquierda;
  const Mascara derecha = [](int x, int y) { return PiernaIzquierda(39 - x, y); };
  for (const Mascara& pierna : {izquierda, derecha}) {
    p.Forma(soporte, pierna, kAmarillo, kNegro);
  }
  p.Pintar(
      soporte, [&](int x, int y) { return izquierda(x, y) && RayaPierna(x, y); }, kNegro);
  p.Pintar(
      soporte, [&](int x, int y) { return derecha(x, y) && RayaPierna(39 - x, y); }, kNegro);

  const Caja barra{13, 0, 27, 4};
  p.Llenar(barra, kNegro);
  p.Llenar(Encoger(barra, 1), kAmarillo);
  p.Llenar({16, 1, 18, 3}, kNegro);
  p.Llenar({22, 1, 24, 3}, kNegro);

  const Caja etiqueta{32, 0, 40, 10};
  p.Llenar(etiqueta, kNegro);
  p.Llenar(Encoger(etiqueta, 1), kNaranja);
  p.Texto(34, 2, LetraPequena(), "9", kNegro);
  return p;
}

// ----- the program's icon --------------------------------------------------

// The colour that stands for "nothing here" while the icon is drawn; it
// becomes transparent.
constexpr QRgb kFondoIcono = qRgb(255, 0, 255);
constexpr int kLadoIcono = 48;

// A convex quadrilateral given by its corners in order, as the renderer
// draws the fingers: the pixels whose centres lie inside.
Mascara Cuadrilatero(std::array<QPointF, 4> v) {
  return [v](int x, int y) {
    const QPointF c(x + 0.5, y + 0.5);
    int positivos = 0, negativos = 0;
    for (int k = 0; k < 4; ++k) {
      const QPointF a = v[k], b = v[(k + 1) % 4];
      const double giro = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
      if (giro > 0) ++positivos;
      if (giro < 0) ++negativos;
    }
    return positivos == 0 || negativos == 0;
  };
}

Mascara Elipse(double cx, double cy, double rx, double ry) {
  return [=](int x, int y) {
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

// The hand closed on a piece, hanging from the rod of its actuator: the
// hand's picture and the closed fingers as the scene draws them, 1:1, and
// the navy ring of a piece, smaller than in the scene so that the hand
// shows around it.
Lienzo Icono() {
  Lienzo p(kLadoIcono, kLadoIcono);
  p.Llenar({0, 0, kLadoIcono, kLadoIcono}, kFondoIcono);
  const int x0 = 4, y0 = 8;
  const Lienzo mano = Mano();
  // The hand is symmetric: its right half is drawn from the left one, which
  // leaves out the label of output 9.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const QRgb c = mano.Color(std::min(x, 39 - x), y);
      if (c != kBlanco) p.Punto(x0 + x, y0 + y, c);
    }
  }
  // The rod, down to the bar at the top of the hand.
  p.Llenar({x0 + 18, 0, x0 + 22, y0}, kNegro);
  p.Llenar({x0 + 19, 0, x0 + 21, y0}, kPlata);

  const std::array<QPointF, 4> dedos[2] = {
      std::array<QPointF, 4>{QPointF(x0 + 0.5, y0 + 18.5), QPointF(x0 + 18.5, y0 + 39.5),
                             QPointF(x0 + 19.5, y0 + 39.5), QPointF(x0 + 4.5, y0 + 18.5)},
      std::array<QPointF, 4>{QPointF(x0 + 39.5, y0 + 18.5), QPointF(x0 + 20.5, y0 + 39.5),
                             QPointF(x0 + 19.5, y0 + 39.5), QPointF(x0 + 35.5, y0 + 18.5)}};
  const Caja caja{0, 0, kLadoIcono, kLadoIcono};
  for (const auto& dedo : dedos) p.Forma(caja, Cuadrilatero(dedo), kAmarillo, kNegro);

  constexpr QRgb kAzulMarino = qRgb(0, 0, 128);
  const double cx = x0 + 20, cy = y0 + 18.5;
  p.Forma(caja, Elipse(cx, cy + 3, 10, 10), kAzulMarino, kNegro);
  p.Forma(caja, Elipse(cx, cy + 3, 4, 4), kFondoIcono, kNegro);
  return p;
}

// The icon with its background made transparent.
QImage ImagenIcono() {
  QImage img = Icono().Imagen().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if ((img.pixel(x, y) & RGB_MASK) == (kFondoIcono & RGB_MASK)) img.setPixel(x, y, 0);
    }
  }
  return img;
}

// The icon as the desktop wants it at `lado` pixels: every pixel of the
// drawing the same whole number of pixels, centred.
QImage IconoPng(const QImage& icono, int lado) {
  const int escala = lado / icono.width();
  QImage img(lado, lado, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  const int margen = (lado - escala * icono.width()) / 2;
  for (int y = 0; y < lado - 2 * margen; ++y) {
    for (int x = 0; x < lado - 2 * margen; ++x) {
      img.setPixel(margen + x, margen + y, icono.pixel(x / escala, y / escala));
    }
  }
  return img;
}

// The icon as SVG: one rectangle per run of pixels of one colour, runs of
// the same columns in consecutive rows joined; drawn with crisp edges it
// is the picture at any size.
std::string IconoSvg(const QImage& icono) {
  struct Rectangulo {
    int l, r, t, b;
    QRgb color;
  };
  std::vector<Rectangulo> hechos, abiertos;
  for (int y = 0; y < icono.height(); ++y) {
    std::vector<Rectangulo> siguen;
    for (int x = 0; x < icono.width();) {
      const QRgb c = icono.pixel(x, y);
      int fin = x + 1;
      while (fin < icono.width() && icono.pixel(fin, y) == c) ++fin;
      if (qAlpha(c) != 0) {
        auto previo = std::find_if(abiertos.begin(), abiertos.end(), [&](const Rectangulo& a) {
          return a.l == x && a.r == fin && a.color == c;
        });
        if (previo != abiertos.end()) {
          previo->b = y + 1;
          siguen.push_back(*previo);
          abiertos.erase(previo);
        } else {
          siguen.push_back({x, fin, y, y + 1, c});
        }
      }
      x = fin;
    }
    hechos.insert(hechos.end(), abiertos.begin(), abiertos.end());
    abiertos = std::move(siguen);
  }
  hechos.insert(hechos.end(), abiertos.begin(), abiertos.end());
  std::sort(hechos.begin(), hechos.end(), [](const Rectangulo& a, const Rectangulo& b) {
    return std::tie(a.t, a.l) < std::tie(b.t, b.l);
  });

  const int lado = icono.width();
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(lado) +
         "\" height=\"" + std::to_string(lado) + "\" viewBox=\"0 0 " + std::to_string(lado) + " " +
         std::to_string(lado) + "\" shape-rendering=\"crispEdges\">\n";
  char color[8];
  for (const Rectangulo& k : hechos) {
    std::snprintf(color, sizeof color, "#%02x%02x%02x", qRed(k.color), qGreen(k.color),
                  qBlue(k.color));
    svg += "<rect x=\"" + std::to_string(k.l) + "\" y=\"" + std::to_string(k.t) + "\" width=\"" +
           std::to_string(k.r - k.l) + "\" height=\"" + std::to_string(k.b - k.t) + "\" fill=\"" +
           color + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

// Writes the icon's three files into the folder; false, with a message,
// when one cannot be written.
bool GuardarIconos(const QDir& carpeta) {
  const QString nombre = QStringLiteral("es.valdemora.maqueta");
  const QImage icono = ImagenIcono();
  for (int lado : {48, 256}) {
    const QString ruta = carpeta.filePath(nombre + QStringLiteral("-%1.png").arg(lado));
    if (!IconoPng(icono, lado).save(ruta, "PNG")) {
      std::fprintf(stderr, "maqueta-arte: no se pudo escribir %s\n", qPrintable(ruta));
      return false;
    }
  }
  const QString ruta = carpeta.filePath(nombre + QStringLiteral(".svg"));
  QFile svg(ruta);
  const std::string texto = IconoSvg(icono);
  if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      svg.write(texto.data(), static_cast<qint64>(texto.size())) !=
          static_cast<qint64>(texto.size())) {
    std::fprintf(stderr, "maqueta-arte: no se pudo escribir %s\n", qPrintable(ruta));
    return false;
  }
  return true;
}

}  // namespace
}  // namespace arte

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--nucleo") == 0) {
    // The glyphs need the platform's fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return arte::EscribirNucleo(QDir(QString::fromLocal8Bit(argv[2])),
                                QString::fromLocal8Bit(argv[3]))
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
  }
  QCoreApplication app(argc, argv);
  const bool iconos = argc == 3 && std::strcmp(argv[1], "--iconos") == 0;
  if (argc != 2 && !iconos) {
    std::fprintf(stderr,
                 "uso: maqueta-arte <carpeta>\n       maqueta-arte --iconos <carpeta>\n"
                 "       maqueta-arte --nucleo <carpeta del arte> <fichero.cpp>\n");
    return 2;
  }
  const QDir carpeta(QString::fromLocal8Bit(argv[argc - 1]));
  if (iconos) return arte::GuardarIconos(carpeta) ? EXIT_SUCCESS : EXIT_FAILURE;
  struct Salida {
    const char* nombre;
    arte::Lienzo lienzo;
  };
  const Salida salidas[] = {
      {"base.png", arte::Base()},
      {"pie.png", arte::Columna()},
      {"brazo.png", arte::Brazo()},
      {"mano.png", arte::Mano()},
  };
  for (const Salida& s : salidas) {
    const QString ruta = carpeta.filePath(QString::fromLatin1(s.nombre));
    if (!s.lienzo.Guardar(ruta)) {
      std::fprintf(stderr, "maqueta-arte: no se pudo escribir %s\n", qPrintable(ruta));
      return 1;
    }
  }
  return EXIT_SUCCESS;
}
