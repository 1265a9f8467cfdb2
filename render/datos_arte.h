// What the artwork tool (tools/arte, `maqueta-arte --nucleo`) generates at
// build time for the Qt-free renderer: the four pictures of render/art/, the
// shapes of fixed size the scene draws (the piece ring, the fingers, the held
// piece) as the desktop's rasteriser lays them, and the glyph atlas of the
// face the scene's texts are drawn in. Plain data, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render::datos {

// A picture as runs of one colour, row after row: pairs of 0xAARRGGBB and the
// run's length.
struct Dibujo {
  int ancho, alto;
  const std::uint32_t* tramos;
  std::size_t n;
};
extern const Dibujo kBase, kPie, kBrazo, kMano;

// One run of pixels, columns l..r of row y, relative to the shape's origin.
struct Tramo {
  std::int16_t y, l, r;
};
// A shape: the pixels of its outline (the pen) and of its inside (the brush).
struct Sello {
  const Tramo* pluma;
  std::size_t n_pluma;
  const Tramo* relleno;
  std::size_t n_relleno;
};
// The 8-pixel ring of a place's box, relative to the box's top-left.
extern const Sello kAnillo;
// The fingers in the hand's picture: [closed, open][left, right].
extern const Sello kDedos[2][2];
// The held piece: the outer ellipse and its hole, in the hand's picture.
extern const Sello kPiezaEnMano, kHuecoPieza;

// A glyph's coverage, ancho x alto bytes (0: none, 255: full) from `inicio`
// in `coberturas`.
struct Glifo {
  std::uint16_t ancho, alto;
  std::uint32_t inicio;
};
// Where a glyph lands for one of the 64 fractions of a pixel of its pen
// position: its coverage's top-left relative to the whole pixel and the top
// of the text.
struct Posado {
  std::uint16_t glifo;
  std::int16_t izquierda, arriba;
};
// A character of the face (codigo 0: a ligature's glyph), its advance in
// 64ths of a pixel and its glyph at each fraction.
struct Caracter {
  char32_t codigo;
  std::int32_t avance;
  Posado fases[64];
};
// A pair drawn as one glyph: the index of its entry in `caracteres`.
struct Ligadura {
  char32_t a, b;
  std::uint16_t caracter;
};
// The kerning of a pair, in 64ths of a pixel; sorted by (a, b).
struct Par {
  char32_t a, b;
  std::int32_t ajuste;
};
struct Atlas {
  const Caracter* caracteres;  // sorted by codigo, ligatures (0) first
  std::size_t n_caracteres;
  const Glifo* glifos;
  const std::uint8_t* coberturas;
  const Ligadura* ligaduras;
  std::size_t n_ligaduras;
  const Par* pares;
  std::size_t n_pares;
};
extern const Atlas kAtlas;

}  // namespace render::datos
