// The desktop renderer's pictures of the drawing tests' rig states: for
// each line of tests/web/estados.txt, the scene drawn natively from the
// start values and that state, written as raw bytes R, G, B, A (520 x 380)
// to DIR/N.rgba, N counting the lines from 0. The browser test compares the
// page's canvas with them.
//
//   referencia tests/web/estados.txt DIR
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "render/escena_nucleo.h"
#include "web/pagina.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: referencia ESTADOS DIRECTORIO\n";
    return 2;
  }
  std::ifstream estados(argv[1]);
  std::string linea;
  int n = 0;
  while (std::getline(estados, linea)) {
    if (linea.empty() || linea[0] == '#') continue;
    sim::EstadoMaqueta e;
    if (!web::PonerEstadoPrueba(e, linea)) {
      std::cerr << "línea no válida: " << linea << "\n";
      return 1;
    }
    render::EscenaNucleo escena;
    const std::vector<std::uint8_t> bytes = escena.Dibujar(e).BytesRgba();
    std::ofstream salida(std::string(argv[2]) + "/" + std::to_string(n++) + ".rgba",
                         std::ios::binary);
    salida.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    if (!salida) return 1;
  }
  std::cout << n << " estados\n";
  return n > 0 ? 0 : 1;
}
