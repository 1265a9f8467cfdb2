// The smoke test of the browser build (scripts/web_nucleo.sh): draws one busy
// scene with the Qt-free renderer and prints a digest of its pixels, so that
// the WebAssembly build under node and a native build of this same file can
// be compared. Also steps the rig once through the cycle, so that the cycle
// is linked in too.
#include <cstdint>
#include <cstdio>

#include "link/ciclo.h"
#include "render/escena_nucleo.h"

int main() {
  sim::EstadoMaqueta e;
  e.Posiciones = {100, 40, 40, 40};
  e.Salidas.fill(true);
  e.PiezaEnMano = true;
  for (int n = 1; n <= 10; ++n) e.PiezaEn[n] = n % 3 != 0;
  e.Opciones.ActuadoresTransparentes = true;
  e.NombreActuador = {"Alimentador", "Elevación", "Giro", "Pinza"};

  enlace::Ciclo ciclo(e);
  const enlace::ResultadoCiclo r = ciclo.Ejecutar();

  render::EscenaNucleo escena;
  const render::ImagenRgba img = escena.Dibujar(e);
  // FNV-1a over the bytes a canvas takes.
  std::uint32_t resumen = 2166136261u;
  int blancos = 0;
  for (const std::uint8_t b : img.BytesRgba()) resumen = (resumen ^ b) * 16777619u;
  for (int y = 0; y < img.Alto(); ++y) {
    for (int x = 0; x < img.Ancho(); ++x) blancos += img.Color(x, y) == render::kBlancoRgba;
  }
  std::printf("ciclo redibujar %d; escena %dx%d blancos %d resumen %08x\n", r.redibujar ? 1 : 0,
              img.Ancho(), img.Alto(), blancos, resumen);
  return img.Ancho() == render::kAnchoEscena && blancos < img.Ancho() * img.Alto() ? 0 : 1;
}
