// A plain picture for the Qt-free renderer: 32-bit pixels 0xAARRGGBB in the
// machine's word order, rows one after the other. That is the memory of a
// QImage of Format_RGB32, so the desktop paints the same pixels without a
// copy; a canvas takes the bytes R, G, B, A (BytesRgba).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

using Pixel = std::uint32_t;

constexpr Pixel kBlancoRgba = 0xFFFFFFFF;
constexpr Pixel kNegroRgba = 0xFF000000;

// A view of a picture's memory: `paso` pixels from one row to the next.
struct VistaRgba {
  Pixel* pixeles = nullptr;
  int ancho = 0, alto = 0;
  std::ptrdiff_t paso = 0;

  Pixel* Fila(int y) const { return pixeles + paso * y; }
  bool Dentro(int x, int y) const { return x >= 0 && y >= 0 && x < ancho && y < alto; }
};

struct VistaConstRgba {
  const Pixel* pixeles = nullptr;
  int ancho = 0, alto = 0;
  std::ptrdiff_t paso = 0;

  VistaConstRgba() = default;
  VistaConstRgba(const Pixel* p, int an, int al, std::ptrdiff_t pa)
      : pixeles(p), ancho(an), alto(al), paso(pa) {}
  VistaConstRgba(VistaRgba v) : pixeles(v.pixeles), ancho(v.ancho), alto(v.alto), paso(v.paso) {}
  const Pixel* Fila(int y) const { return pixeles + paso * y; }
};

class ImagenRgba {
 public:
  ImagenRgba() = default;
  ImagenRgba(int ancho, int alto, Pixel fondo = kBlancoRgba);

  int Ancho() const { return ancho_; }
  int Alto() const { return alto_; }
  Pixel Color(int x, int y) const { return pixeles_[static_cast<std::size_t>(y) * ancho_ + x]; }
  const Pixel* Datos() const { return pixeles_.data(); }
  Pixel* Datos() { return pixeles_.data(); }

  VistaRgba Vista() { return {pixeles_.data(), ancho_, alto_, ancho_}; }
  VistaConstRgba Vista() const { return {pixeles_.data(), ancho_, alto_, ancho_}; }

  // Makes the picture pure white of the size, keeping its memory when it
  // already has that size.
  void Blanquear(int ancho, int alto);

  // The pixels as bytes R, G, B, A, as a canvas's image data holds them.
  std::vector<std::uint8_t> BytesRgba() const;

  bool operator==(const ImagenRgba&) const = default;

 private:
  int ancho_ = 0, alto_ = 0;
  std::vector<Pixel> pixeles_;
};

}  // namespace render
