// The desktop's pictures of the drawing tests' rig states: for each line of
// tests/web/estados.txt, the scene drawn natively from the start values and
// that state, written as raw bytes R, G, B, A to DIR/N_100.rgba (520 x
// 380), N counting the lines from 0; and the same picture as the window
// paints it zoomed (QPainter, without smoothing) to DIR/N_150.rgba and
// DIR/N_200.rgba. The browser test compares the page's canvas with them.
//
//   referencia tests/web/estados.txt DIR
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "render/escena_nucleo.h"
#include "web/pagina.h"

namespace {

bool Escribir(const std::string& ruta, const std::vector<std::uint8_t>& bytes) {
  std::ofstream salida(ruta, std::ios::binary);
  salida.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(salida);
}

// As the window's drawing paints its picture at a zoom.
std::vector<std::uint8_t> Ampliada(const render::ImagenRgba& imagen, int porcentaje) {
  const QImage origen(reinterpret_cast<const uchar*>(imagen.Datos()), imagen.Ancho(), imagen.Alto(),
                      imagen.Ancho() * 4, QImage::Format_RGB32);
  QImage destino(imagen.Ancho() * porcentaje / 100, imagen.Alto() * porcentaje / 100,
                 QImage::Format_RGB32);
  QPainter p(&destino);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(destino.rect(), origen);
  p.end();
  const QImage rgba = destino.convertToFormat(QImage::Format_RGBA8888);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* fila = rgba.constScanLine(y);
    bytes.insert(bytes.end(), fila, fila + rgba.width() * 4);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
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
    const render::ImagenRgba imagen = escena.Dibujar(e);
    const std::string base = std::string(argv[2]) + "/" + std::to_string(n++);
    if (!Escribir(base + "_100.rgba", imagen.BytesRgba()) ||
        !Escribir(base + "_150.rgba", Ampliada(imagen, 150)) ||
        !Escribir(base + "_200.rgba", Ampliada(imagen, 200))) {
      return 1;
    }
  }
  std::cout << n << " estados\n";
  return n > 0 ? 0 : 1;
}
