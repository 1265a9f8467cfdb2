// Pixel fonts of the rig pictures. The lettering is tiny (7 to 9 rows), so it
// is drawn from hand-made bitmaps: crisp at 1:1 and with exact extents.
#pragma once

#include <string_view>
#include <vector>

namespace arte {

struct Glifo {
  char letra;
  // Rows top to bottom, all of the same length; '#' is ink.
  std::vector<std::string_view> filas;
  int Ancho() const { return filas.empty() ? 0 : static_cast<int>(filas.front().size()); }
};

struct Fuente {
  int alto;
  int anchoEspacio;
  std::vector<Glifo> glifos;
  const Glifo* Buscar(char letra) const;
};

// 7 rows: capitals, digits, the lower case of the labels, '.'.
const Fuente& FuentePequena();
// 9 rows: the digits of the angle labels and the degree sign, written '^'.
const Fuente& FuenteAngulos();

}  // namespace arte
