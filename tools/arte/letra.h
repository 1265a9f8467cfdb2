// Pixel faces of the rig pictures. The lettering is tiny (7 to 9 rows), so it
// is drawn from hand-made bitmaps: crisp at 1:1 and with exact extents.
#pragma once

#include <string_view>
#include <vector>

namespace arte {

struct Glifo {
  char caracter;
  // Rows top to bottom, all of the same length; '#' is ink.
  std::vector<std::string_view> filas;
  int Ancho() const { return filas.empty() ? 0 : static_cast<int>(filas.front().size()); }
};

struct Letra {
  int alto;
  int anchoEspacio;
  std::vector<Glifo> glifos;
  const Glifo* Buscar(char caracter) const;
};

// 7 rows: capitals, digits, the lower case of the labels, '.'.
const Letra& LetraPequena();
// 9 rows: the digits of the angle labels and the degree sign, written '^'.
const Letra& LetraAngulos();

}  // namespace arte
