#include "render/primitivas.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

constexpr QRgb kRgb = 0x00FFFFFF;
constexpr QRgb kAlfa = 0xFF000000;

// While a fill runs, its pixels carry alpha 0: that marks them as visited
// whatever their colour, so the fill passes through pixels that already had
// the fill colour and still never visits a pixel twice. Format_RGB32 keeps
// alpha at 0xFF everywhere else.
inline bool Libre(QRgb p) {
  return (p & kRgb) != 0 && (p & kAlfa) != 0;
}

// Rows of a Format_RGB32 image, from one detach per primitive rather than
// one per row.
class Filas {
 public:
  explicit Filas(QImage& img)
      : bits_(img.bits()), paso_(static_cast<std::size_t>(img.bytesPerLine())) {}
  QRgb* operator[](int y) const { return reinterpret_cast<QRgb*>(bits_ + paso_ * y); }

 private:
  uchar* bits_;
  std::size_t paso_;
};

class FilasConst {
 public:
  explicit FilasConst(const QImage& img)
      : bits_(img.constBits()), paso_(static_cast<std::size_t>(img.bytesPerLine())) {}
  const QRgb* operator[](int y) const { return reinterpret_cast<const QRgb*>(bits_ + paso_ * y); }

 private:
  const uchar* bits_;
  std::size_t paso_;
};

}  // namespace

void Rectangulo(QPainter& p, Caja c) {
  p.drawRect(QRect(c.l, c.t, c.r - c.l - 1, c.b - c.t - 1));
}

void Elipse(QPainter& p, Caja c) {
  p.drawEllipse(QRect(c.l, c.t, c.r - c.l - 1, c.b - c.t - 1));
}

void Rellenador::Sembrar(const QRgb* fila, int y, int l, int r) {
  bool enTramo = false;
  for (int x = l; x <= r; ++x) {
    const bool libre = Libre(fila[x]);
    if (libre && !enTramo) pila_.push_back({x, y});
    enTramo = libre;
  }
}

void Rellenador::Rellenar(QImage& imagen, int x, int y, QRgb color) {
  if (x < 0 || y < 0 || x >= imagen.width() || y >= imagen.height()) return;
  if (imagen.format() != QImage::Format_RGB32) imagen.convertTo(QImage::Format_RGB32);
  const Filas filas(imagen);
  if (!Libre(filas[y][x])) return;

  const int ancho = imagen.width(), alto = imagen.height();
  const QRgb marca = color & kRgb;
  pila_.clear();
  tramos_.clear();
  pila_.push_back({x, y});
  while (!pila_.empty()) {
    const Semilla s = pila_.back();
    pila_.pop_back();
    QRgb* fila = filas[s.y];
    if (!Libre(fila[s.x])) continue;
    int l = s.x, r = s.x;
    while (l > 0 && Libre(fila[l - 1])) --l;
    while (r + 1 < ancho && Libre(fila[r + 1])) ++r;
    std::fill(fila + l, fila + r + 1, marca);
    tramos_.push_back({s.y, l, r});
    if (s.y > 0) Sembrar(filas[s.y - 1], s.y - 1, l, r);
    if (s.y + 1 < alto) Sembrar(filas[s.y + 1], s.y + 1, l, r);
  }
  const QRgb final = color | kAlfa;
  for (const Tramo& t : tramos_) std::fill(filas[t.y] + t.l, filas[t.y] + t.r + 1, final);
}

void Rellenar(QImage& imagen, int x, int y, QRgb color) {
  Rellenador r;
  r.Rellenar(imagen, x, y, color);
}

void Componer(QImage& escena, const QImage& trabajo, int x, int y) {
  const int i0 = std::max(0, -x), i1 = std::min(trabajo.width(), escena.width() - x);
  const int j0 = std::max(0, -y), j1 = std::min(trabajo.height(), escena.height() - y);
  if (i0 >= i1 || j0 >= j1) return;
  const FilasConst origenes(trabajo);
  const Filas destinos(escena);
  for (int j = j0; j < j1; ++j) {
    const QRgb* __restrict origen = origenes[j];
    QRgb* __restrict destino = destinos[y + j] + x;
    // Branch-free, so that the compiler can do several pixels at a time.
    for (int i = i0; i < i1; ++i) {
      const QRgb o = origen[i];
      const QRgb copiar = 0u - static_cast<QRgb>((o & kRgb) != kRgb);
      destino[i] = (destino[i] & ~copiar) | ((o | kAlfa) & copiar);
    }
  }
}

void CopiarCaja(const QImage& origen, Caja c, QImage& destino, int x, int y) {
  // Clip the box to the source, then to the destination.
  int l = std::max(c.l, 0), t = std::max(c.t, 0);
  int r = std::min(c.r, origen.width()), b = std::min(c.b, origen.height());
  x += l - c.l;
  y += t - c.t;
  if (x < 0) l -= x, x = 0;
  if (y < 0) t -= y, y = 0;
  r = std::min(r, l + destino.width() - x);
  b = std::min(b, t + destino.height() - y);
  if (r <= l || b <= t) return;
  const std::size_t bytes = static_cast<std::size_t>(r - l) * sizeof(QRgb);
  const FilasConst origenes(origen);
  const Filas destinos(destino);
  for (int j = t; j < b; ++j) std::memcpy(destinos[y + j - t] + x, origenes[j] + l, bytes);
}

void Blanquear(QImage& imagen, int ancho, int alto) {
  if (imagen.width() != ancho || imagen.height() != alto ||
      imagen.format() != QImage::Format_RGB32) {
    imagen = QImage(ancho, alto, QImage::Format_RGB32);
  }
  imagen.fill(0xFFFFFFFF);
}

}  // namespace render
