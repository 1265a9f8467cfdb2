#include "lienzo.h"

#include <algorithm>

namespace arte {

Lienzo::Lienzo(int ancho, int alto) : img_(ancho, alto, QImage::Format_RGB32) {
  img_.fill(color::kBlanco);
}

void Lienzo::Punto(int x, int y, QRgb c) {
  if (x >= 0 && y >= 0 && x < img_.width() && y < img_.height()) img_.setPixel(x, y, c);
}

void Lienzo::Llenar(Caja caja, QRgb c) {
  Pintar(
      caja, [](int, int) { return true; }, c);
}

void Lienzo::Marco(Caja k, QRgb c) {
  Pintar(
      k, [k](int x, int y) { return x == k.l || x == k.r - 1 || y == k.t || y == k.b - 1; }, c);
}

void Lienzo::Forma(Caja k, const Mascara& dentro, QRgb relleno, QRgb borde) {
  auto en = [&](int x, int y) {
    return x >= k.l && x < k.r && y >= k.t && y < k.b && dentro(x, y);
  };
  Pintar(k, en, relleno);
  Pintar(
      k,
      [&](int x, int y) {
        return en(x, y) && !(en(x - 1, y) && en(x + 1, y) && en(x, y - 1) && en(x, y + 1));
      },
      borde);
}

void Lienzo::Pintar(Caja k, const Mascara& dentro, QRgb c) {
  const int t = std::max(k.t, 0), b = std::min(k.b, img_.height());
  const int l = std::max(k.l, 0), r = std::min(k.r, img_.width());
  for (int y = t; y < b; ++y) {
    for (int x = l; x < r; ++x) {
      if (dentro(x, y)) img_.setPixel(x, y, c);
    }
  }
}

int Lienzo::Texto(int x, int y, const Letra& f, std::string_view s, QRgb c, bool negrita) {
  const int extra = negrita ? 1 : 0;
  for (char caracter : s) {
    const Glifo* g = f.Buscar(caracter);
    if (g == nullptr) {
      x += f.anchoEspacio + 1;
      continue;
    }
    for (int fila = 0; fila < f.alto; ++fila) {
      for (int col = 0; col < g->Ancho(); ++col) {
        if (g->filas[fila][col] != '#') continue;
        Punto(x + col, y + fila, c);
        if (negrita) Punto(x + col + 1, y + fila, c);
      }
    }
    x += g->Ancho() + extra + 1;
  }
  return x - 1;
}

int Lienzo::AnchoTexto(const Letra& f, std::string_view s, bool negrita) {
  int ancho = 0;
  for (char caracter : s) {
    const Glifo* g = f.Buscar(caracter);
    ancho += (g ? g->Ancho() + (negrita ? 1 : 0) : f.anchoEspacio) + 1;
  }
  return s.empty() ? 0 : ancho - 1;
}

bool Lienzo::Guardar(const QString& ruta) const {
  return img_.convertToFormat(QImage::Format_RGB888).save(ruta, "PNG");
}

}  // namespace arte
