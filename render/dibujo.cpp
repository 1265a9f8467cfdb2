#include "render/dibujo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

constexpr Pixel kRgb = 0x00FFFFFF;
constexpr Pixel kAlfa = 0xFF000000;

void Fila(VistaRgba v, int y, int l, int r, Pixel c) {
  if (y < 0 || y >= v.alto) return;
  l = std::max(l, 0);
  r = std::min(r, v.ancho - 1);
  if (l > r) return;
  Pixel* f = v.Fila(y);
  std::fill(f + l, f + r + 1, c);
}

void Poner(VistaRgba v, int x, int y, Pixel c) {
  if (v.Dentro(x, y)) v.Fila(y)[x] = c;
}

// (x * a + y * b) / 255 per channel, rounded as the desktop's painter does.
inline Pixel MultiplicarBytes(Pixel x, unsigned a) {
  Pixel t = (x & 0xFF00FF) * a;
  t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
  x = ((x >> 8) & 0xFF00FF) * a;
  x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
  return x | t;
}

// The colour laid over `destino` with a glyph's coverage.
inline Pixel Mezclar(Pixel destino, Pixel color, unsigned cobertura) {
  if (cobertura == 255) return color;
  const Pixel s = MultiplicarBytes(color, cobertura);
  return s + MultiplicarBytes(destino, 255 - (s >> 24));
}

// While a fill runs, its pixels carry alpha 0: that marks them as visited
// whatever their colour, so the fill passes through pixels that already had
// the fill colour and still never visits a pixel twice. Every other pixel
// of the scene's pictures has alpha 0xFF.
inline bool Libre(Pixel p) {
  return (p & kRgb) != 0 && (p & kAlfa) != 0;
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD.
char32_t Siguiente(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int resto = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (resto < 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> resto);
  for (; resto > 0; --resto) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

const datos::Caracter* Buscar(const datos::Atlas& a, char32_t c) {
  const datos::Caracter* fin = a.caracteres + a.n_caracteres;
  const datos::Caracter* p = std::lower_bound(
      a.caracteres, fin, c, [](const datos::Caracter& k, char32_t v) { return k.codigo < v; });
  return p != fin && p->codigo == c ? p : nullptr;
}

int Ajuste(const datos::Atlas& a, char32_t x, char32_t y) {
  const datos::Par* fin = a.pares + a.n_pares;
  const datos::Par* p = std::lower_bound(
      a.pares, fin, datos::Par{x, y, 0},
      [](const datos::Par& k, const datos::Par& v) { return k.a != v.a ? k.a < v.a : k.b < v.b; });
  return p != fin && p->a == x && p->b == y ? p->ajuste : 0;
}

const datos::Caracter* Ligadura(const datos::Atlas& a, char32_t x, char32_t y) {
  for (std::size_t i = 0; i < a.n_ligaduras; ++i) {
    if (a.ligaduras[i].a == x && a.ligaduras[i].b == y)
      return a.caracteres + a.ligaduras[i].caracter;
  }
  return nullptr;
}

void Glifo(VistaRgba v, const datos::Atlas& a, const datos::Caracter& c, int x, int y, int fraccion,
           Pixel color) {
  const datos::Posado& p = c.fases[fraccion];
  const datos::Glifo& g = a.glifos[p.glifo];
  const std::uint8_t* cobertura = a.coberturas + g.inicio;
  for (int j = 0; j < g.alto; ++j) {
    const int fy = y + p.arriba + j;
    if (fy < 0 || fy >= v.alto) continue;
    Pixel* fila = v.Fila(fy);
    for (int i = 0; i < g.ancho; ++i) {
      const int fx = x + p.izquierda + i;
      const unsigned k = cobertura[j * g.ancho + i];
      if (k == 0 || fx < 0 || fx >= v.ancho) continue;
      fila[fx] = Mezclar(fila[fx], color, k);
    }
  }
}

}  // namespace

ImagenRgba::ImagenRgba(int ancho, int alto, Pixel fondo)
    : ancho_(ancho), alto_(alto), pixeles_(static_cast<std::size_t>(ancho) * alto, fondo) {}

void ImagenRgba::Blanquear(int ancho, int alto) {
  ancho_ = ancho;
  alto_ = alto;
  pixeles_.assign(static_cast<std::size_t>(ancho) * alto, kBlancoRgba);
}

std::vector<std::uint8_t> ImagenRgba::BytesRgba() const {
  std::vector<std::uint8_t> bytes(pixeles_.size() * 4);
  std::uint8_t* b = bytes.data();
  for (const Pixel p : pixeles_) {
    *b++ = static_cast<std::uint8_t>(p >> 16);
    *b++ = static_cast<std::uint8_t>(p >> 8);
    *b++ = static_cast<std::uint8_t>(p);
    *b++ = static_cast<std::uint8_t>(p >> 24);
  }
  return bytes;
}

void Rectangulo(VistaRgba v, Caja c, Pixel pluma, std::optional<Pixel> relleno) {
  if (c.r <= c.l || c.b <= c.t) return;
  if (relleno) {
    for (int y = c.t + 1; y < c.b - 1; ++y) Fila(v, y, c.l + 1, c.r - 2, *relleno);
  }
  Fila(v, c.t, c.l, c.r - 1, pluma);
  Fila(v, c.b - 1, c.l, c.r - 1, pluma);
  for (int y = c.t; y < c.b; ++y) {
    Poner(v, c.l, y, pluma);
    Poner(v, c.r - 1, y, pluma);
  }
}

void Sellar(VistaRgba v, const datos::Sello& s, int x, int y, Pixel pluma,
            std::optional<Pixel> relleno) {
  if (relleno) {
    for (std::size_t i = 0; i < s.n_relleno; ++i) {
      const datos::Tramo& t = s.relleno[i];
      Fila(v, y + t.y, x + t.l, x + t.r, *relleno);
    }
  }
  for (std::size_t i = 0; i < s.n_pluma; ++i) {
    const datos::Tramo& t = s.pluma[i];
    Fila(v, y + t.y, x + t.l, x + t.r, pluma);
  }
}

namespace {

// The painter's one-pixel pen: lines stepped along their longer side in
// fixed point, with what a path needs to join its segments (the last pixel
// drawn and the direction), as the desktop's painter joins them.
class Trazador {
 public:
  enum Direccion { kNinguna = 0, kBajando = 1, kSubiendo = 2, kDerecha = 4, kIzquierda = 8 };
  static constexpr int kVertical = 3, kHorizontal = 12;
  static constexpr int kTapaInicio = 1, kTapaFin = 2;

  Trazador(VistaRgba v, Pixel pluma) : v_(v), pluma_(pluma) {}

  // From a to b; `tapas` adds half a pixel at the ends. With `dibujar`
  // false only the last pixel and the direction are worked out.
  void Segmento(double x1, double y1, double x2, double y2, int tapas, bool dibujar = true) {
    if (!dibujar) ultimo_ = {-1, -1};
    if (!Cortar(x1, y1, x2, y2)) {
      ultimo_ = {-1, -1};
      return;
    }
    const int fx1 = static_cast<int>(x1 * 64), fy1 = static_cast<int>(y1 * 64);
    const int fx2 = static_cast<int>(x2 * 64), fy2 = static_cast<int>(y2 * 64);
    const bool horizontal = std::abs(fx2 - fx1) >= std::abs(fy2 - fy1);
    if (horizontal && fx1 == fx2) return;
    // u runs along the longer side, w across it.
    int u1 = horizontal ? fx1 : fy1, w1 = horizontal ? fy1 : fx1;
    int u2 = horizontal ? fx2 : fy2, w2 = horizontal ? fy2 : fx2;
    Direccion dir = horizontal ? kDerecha : kBajando;
    const bool vuelta = u1 > u2;
    if (vuelta) {
      std::swap(u1, u2), std::swap(w1, w2);
      tapas = ((tapas & kTapaInicio) << 1) | ((tapas & kTapaFin) >> 1);
      dir = horizontal ? kIzquierda : kSubiendo;
    }
    const int paso = static_cast<int>((static_cast<long long>(w2 - w1) << 16) / (u2 - u1));
    int w = w1 << 10;
    if (dibujar && (direccion_ ^ (horizontal ? kHorizontal : kVertical)) == dir) {
      tapas |= vuelta ? kTapaFin : kTapaInicio;  // a turn back on itself
    }
    if (!dibujar) tapas = 0;
    if (tapas & kTapaInicio) u1 -= 32, w -= paso >> 1;
    if (tapas & kTapaFin) u2 += 32;
    int u = (u1 + 32) >> 6, fin = (u2 + 32) >> 6;
    if (u == fin) return;
    w +=
        static_cast<int>(((static_cast<long long>(u) * 64 + (paso > 0 ? 32 : 0) - u1) * paso) >> 6);

    Punto2 primero = Pos(horizontal, u, w >> 16);
    Punto2 ultimo = Pos(horizontal, fin - 1, (w + (fin - u - 1) * paso) >> 16);
    if (vuelta) std::swap(primero, ultimo);
    const bool recto = std::abs(paso) < (1 << 14);
    if (dibujar && ultimo_.x >= 0) {
      if (primero.x == ultimo_.x && primero.y == ultimo_.y) {
        // The joint was drawn by the segment before.
        if (vuelta) {
          --fin;
        } else {
          ++u, w += paso;
        }
      } else if (direccion_ != dir &&
                 ((recto && recto_ && ultimo_.x != primero.x && ultimo_.y != primero.y) ||
                  std::abs(ultimo_.x - primero.x) > 1 || std::abs(ultimo_.y - primero.y) > 1)) {
        // A corner would leave a gap: one more pixel.
        if (vuelta) {
          ++fin;
        } else {
          --u, w -= paso;
        }
      }
    }
    direccion_ = dir;
    recto_ = recto;
    ultimo_ = ultimo;
    if (!dibujar) return;
    for (; u < fin; ++u, w += paso) {
      const Punto2 p = Pos(horizontal, u, w >> 16);
      Poner(v_, p.x, p.y, pluma_);
    }
  }

  // The closed path through the points.
  void Cerrado(const Punto2* p, int n) {
    ultimo_ = {-1, -1};
    Segmento(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y, 0, false);
    for (int i = 0; i + 1 < n; ++i) Segmento(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, 0);
    Segmento(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y, 0);
  }

 private:
  static Punto2 Pos(bool horizontal, int u, int w) {
    return horizontal ? Punto2{u, w} : Punto2{w, u};
  }

  // Cuts the line, in floating point, to one pixel beyond the picture's
  // edges, as the desktop's painter does: where it enters changes which
  // pixels its slope reaches. False if nothing is left.
  // A cut end, or no line, also forgets the last pixel.
  bool Cortar(double& x1, double& y1, double& x2, double& y2) {
    const double xmin = -1, xmax = v_.ancho + 1, ymin = -1, ymax = v_.alto + 1;
    const auto cortar = [](double& p1, double& q1, double p2, double q2, double limite) {
      q1 += (q2 - q1) / (p2 - p1) * (limite - p1);
      p1 = limite;
    };
    if (x1 < xmin) {
      if (x2 <= xmin) return false;
      cortar(x1, y1, x2, y2, xmin);
    } else if (x1 > xmax) {
      if (x2 >= xmax) return false;
      cortar(x1, y1, x2, y2, xmax);
    }
    if (x2 < xmin) {
      ultimo_.x = -1;
      cortar(x2, y2, x1, y1, xmin);
    } else if (x2 > xmax) {
      ultimo_.x = -1;
      cortar(x2, y2, x1, y1, xmax);
    }
    if (y1 < ymin) {
      if (y2 <= ymin) return false;
      cortar(y1, x1, y2, x2, ymin);
    } else if (y1 > ymax) {
      if (y2 >= ymax) return false;
      cortar(y1, x1, y2, x2, ymax);
    }
    if (y2 < ymin) {
      ultimo_.x = -1;
      cortar(y2, x2, y1, x1, ymin);
    } else if (y2 > ymax) {
      ultimo_.x = -1;
      cortar(y2, x2, y1, x1, ymax);
    }
    return true;
  }

  VistaRgba v_;
  Pixel pluma_;
  Punto2 ultimo_{-1, -1};
  int direccion_ = kNinguna;
  bool recto_ = false;
};

}  // namespace

void Linea(VistaRgba v, Punto2 a, Punto2 b, Pixel pluma) {
  if (a.x == b.x && a.y == b.y) {
    Poner(v, a.x, a.y, pluma);
    return;
  }
  Trazador(v, pluma).Segmento(a.x, a.y, b.x, b.y, Trazador::kTapaInicio | Trazador::kTapaFin);
}

void Poligono(VistaRgba v, const Punto2* p, int n, Pixel pluma, std::optional<Pixel> relleno) {
  if (n <= 0) return;
  if (relleno) {
    int t = p[0].y, b = p[0].y;
    for (int i = 1; i < n; ++i) t = std::min(t, p[i].y), b = std::max(b, p[i].y);
    std::vector<double> cortes;
    for (int y = std::max(t, 0); y <= std::min(b, v.alto - 1); ++y) {
      const double yc = y + 0.5;
      cortes.clear();
      for (int i = 0; i < n; ++i) {
        const Punto2 a = p[i], c = p[(i + 1) % n];
        if ((a.y <= yc) == (c.y <= yc)) continue;
        cortes.push_back(a.x + (yc - a.y) * (c.x - a.x) / (c.y - a.y));
      }
      std::sort(cortes.begin(), cortes.end());
      for (std::size_t k = 0; k + 1 < cortes.size(); k += 2) {
        // The pixels whose centre lies in (left, right].
        Fila(v, y, static_cast<int>(std::floor(cortes[k] - 0.5)) + 1,
             static_cast<int>(std::floor(cortes[k + 1] - 0.5)), *relleno);
      }
    }
  }
  Trazador(v, pluma).Cerrado(p, n);
}

namespace {

// The four mirrored runs of an ellipse's outline at (x, y) from its centre,
// `largo` pixels long, and the inside between them; the rectangle is the
// painter's (its width and height one less than the box's).
void PuntosElipse(VistaRgba v, int x, int y, int largo, Caja r, Pixel pluma,
                  std::optional<Pixel> relleno) {
  if (largo == 0) return;
  const int ancho = r.r - r.l, alto = r.b - r.t;
  const int mx = r.l + (ancho + 1) / 2, my = r.t + (alto + 1) / 2;
  x += mx;
  y = my - y;
  const int izquierda = mx + (mx - x) - (largo - 1) - (ancho & 1);
  const int largo_izquierda = std::min(largo, x - izquierda);
  const int abajo = my + (my - y) - (alto & 1);
  if (relleno && izquierda + largo_izquierda < x) {
    const int desde = izquierda + largo_izquierda - 1;
    Fila(v, y, desde, x - 1, *relleno);
    if (y < abajo) Fila(v, abajo, desde, x - 1, *relleno);
  }
  Fila(v, y, izquierda, izquierda + largo_izquierda - 1, pluma);
  Fila(v, y, x, x + largo - 1, pluma);
  if (y < abajo) {
    Fila(v, abajo, izquierda, izquierda + largo_izquierda - 1, pluma);
    Fila(v, abajo, x, x + largo - 1, pluma);
  }
}

}  // namespace

void Elipse(VistaRgba v, Caja c, Pixel pluma, std::optional<Pixel> relleno) {
  // The painter's midpoint ellipse in the rectangle one pixel narrower and
  // lower than the box, one quarter stepped and mirrored.
  const Caja r{c.l, c.t, c.r - 1, c.b - 1};
  const int ancho = r.r - r.l, alto = r.b - r.t;
  if (ancho <= 0 || alto <= 0) return;
  const double a = ancho / 2.0, b = alto / 2.0;
  double d = b * b - a * a * b + 0.25 * a * a;
  int x = 0, y = (alto + 1) / 2, desde = 0;
  while (a * a * (2 * y - 1) > 2 * b * b * (x + 1)) {
    if (d < 0) {
      d += b * b * (2 * x + 3);
      ++x;
    } else {
      d += b * b * (2 * x + 3) + a * a * (-2 * y + 2);
      PuntosElipse(v, desde, y, x - desde + 1, r, pluma, relleno);
      desde = ++x;
      --y;
    }
  }
  PuntosElipse(v, desde, y, x - desde + 1, r, pluma, relleno);
  d = b * b * (x + 0.5) * (x + 0.5) + a * a * ((y - 1) * (y - 1) - b * b);
  const int fin = alto & 1;
  while (y > fin) {
    if (d < 0) {
      d += b * b * (2 * x + 2) + a * a * (-2 * y + 3);
      ++x;
    } else {
      d += a * a * (-2 * y + 3);
    }
    --y;
    PuntosElipse(v, x, y, 1, r, pluma, relleno);
  }
}

void RellenadorRgba::Sembrar(const Pixel* fila, int y, int l, int r) {
  bool en_tramo = false;
  for (int x = l; x <= r; ++x) {
    const bool libre = Libre(fila[x]);
    if (libre && !en_tramo) pila_.push_back({x, y});
    en_tramo = libre;
  }
}

void RellenadorRgba::Rellenar(VistaRgba v, int x, int y, Pixel color) {
  if (!v.Dentro(x, y) || !Libre(v.Fila(y)[x])) return;
  const Pixel marca = color & kRgb;
  pila_.clear();
  tramos_.clear();
  pila_.push_back({x, y});
  while (!pila_.empty()) {
    const Semilla s = pila_.back();
    pila_.pop_back();
    Pixel* fila = v.Fila(s.y);
    if (!Libre(fila[s.x])) continue;
    int l = s.x, r = s.x;
    while (l > 0 && Libre(fila[l - 1])) --l;
    while (r + 1 < v.ancho && Libre(fila[r + 1])) ++r;
    std::fill(fila + l, fila + r + 1, marca);
    tramos_.push_back({s.y, l, r});
    if (s.y > 0) Sembrar(v.Fila(s.y - 1), s.y - 1, l, r);
    if (s.y + 1 < v.alto) Sembrar(v.Fila(s.y + 1), s.y + 1, l, r);
  }
  const Pixel final = color | kAlfa;
  for (const Tramo& t : tramos_) std::fill(v.Fila(t.y) + t.l, v.Fila(t.y) + t.r + 1, final);
}

void Rellenar(VistaRgba v, int x, int y, Pixel color) {
  RellenadorRgba r;
  r.Rellenar(v, x, y, color);
}

void Componer(VistaRgba escena, VistaConstRgba trabajo, int x, int y) {
  const int i0 = std::max(0, -x), i1 = std::min(trabajo.ancho, escena.ancho - x);
  const int j0 = std::max(0, -y), j1 = std::min(trabajo.alto, escena.alto - y);
  if (i0 >= i1 || j0 >= j1) return;
  for (int j = j0; j < j1; ++j) {
    const Pixel* __restrict origen = trabajo.Fila(j);
    Pixel* __restrict destino = escena.Fila(y + j) + x;
    // Branch-free, so that the compiler can do several pixels at a time.
    for (int i = i0; i < i1; ++i) {
      const Pixel o = origen[i];
      const Pixel copiar = 0u - static_cast<Pixel>((o & kRgb) != kRgb);
      destino[i] = (destino[i] & ~copiar) | ((o | kAlfa) & copiar);
    }
  }
}

void CopiarCaja(VistaConstRgba origen, Caja c, VistaRgba destino, int x, int y) {
  // Clip the box to the source, then to the destination.
  int l = std::max(c.l, 0), t = std::max(c.t, 0);
  int r = std::min(c.r, origen.ancho), b = std::min(c.b, origen.alto);
  x += l - c.l;
  y += t - c.t;
  if (x < 0) l -= x, x = 0;
  if (y < 0) t -= y, y = 0;
  r = std::min(r, l + destino.ancho - x);
  b = std::min(b, t + destino.alto - y);
  if (r <= l || b <= t) return;
  const std::size_t bytes = static_cast<std::size_t>(r - l) * sizeof(Pixel);
  for (int j = t; j < b; ++j) std::memcpy(destino.Fila(y + j - t) + x, origen.Fila(j) + l, bytes);
}

ImagenRgba Decodificar(const datos::Dibujo& d) {
  ImagenRgba img(d.ancho, d.alto);
  Pixel* p = img.Datos();
  Pixel* const fin = p + static_cast<std::size_t>(d.ancho) * d.alto;
  for (std::size_t i = 0; i < d.n && p < fin; ++i) {
    const std::size_t largo = std::min<std::size_t>(d.tramos[2 * i + 1], fin - p);
    std::fill(p, p + largo, d.tramos[2 * i] | kAlfa);
    p += largo;
  }
  return img;
}

void Texto(VistaRgba v, int x, int y, std::string_view s, Pixel color, const datos::Atlas& a) {
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < s.size();) cps.push_back(Siguiente(s, i));
  // Pen position in 64ths of a pixel.
  long pluma = static_cast<long>(x) * 64;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const datos::Caracter* c = nullptr;
    std::size_t ultimo = i;
    if (i + 1 < cps.size()) c = Ligadura(a, cps[i], cps[i + 1]);
    if (c) {
      ultimo = i + 1;
    } else {
      c = Buscar(a, cps[i]);
    }
    if (!c) continue;
    Glifo(v, a, *c, static_cast<int>(pluma >> 6), y, static_cast<int>(pluma & 63), color);
    pluma += c->avance;
    if (ultimo + 1 < cps.size()) pluma += Ajuste(a, cps[ultimo], cps[ultimo + 1]);
    i = ultimo;
  }
}

}  // namespace render
