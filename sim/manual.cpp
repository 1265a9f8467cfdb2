#include "sim/manual.h"

#include <climits>
#include <cstddef>

#include "sim/maqueta.h"

namespace sim {

namespace {

// A band of the drawing: a click strictly between desde and hasta sends
// the rig to a place (0..9) or a column station.
struct Zona {
  int desde, hasta;
  void (*preset)(EstadoMaqueta&);
};

constexpr Zona kFilaPar[] = {{INT_MIN, 155, &ira0},
                             {155, 235, &ira8},
                             {235, 315, &ira6},
                             {315, 395, &ira4},
                             {395, 520, &ira2}};
constexpr Zona kFilaImpar[] = {{INT_MIN, 155, &ira9},
                               {155, 235, &ira7},
                               {235, 315, &ira5},
                               {315, 395, &ira3},
                               {395, 466, &ira1}};
constexpr Zona kFilaColumna[] = {
    {INT_MIN, 50, &irA270}, {50, 130, &IrA180}, {130, 210, &IrA90}, {210, 300, &IrA00}};

bool Entre(int desde, int v, int hasta) {
  return desde < v && v < hasta;
}

template <std::size_t N>
void Fila(EstadoMaqueta& e, const Zona (&zonas)[N], int x) {
  for (const Zona& z : zonas) {
    if (Entre(z.desde, x, z.hasta)) z.preset(e);
  }
}

}  // namespace

void ConmutarValvula(EstadoMaqueta& e, int valvula) {
  if (valvula < 0 || valvula > 3) return;
  auto& s = e.Salidas;
  const auto par = static_cast<std::size_t>(2 * valvula);
  const auto impar = par + 1;
  if (s[par] == s[impar]) {
    if (valvula < 3) {
      s[par] = !s[impar];
    } else {
      s[impar] = !s[par];
    }
  }
  s[par] = !s[par];
  s[impar] = !s[impar];
}

std::optional<EstadoMaqueta> PulsarEnPantalla(EstadoMaqueta& e, int x, int y) {
  if (y < 174) Fila(e, kFilaPar, x);
  if (Entre(174, y, 266)) Fila(e, kFilaImpar, x);
  if (y > 266) Fila(e, kFilaColumna, x);
  std::optional<EstadoMaqueta> dibujar;
  if (Entre(470, x, 520)) {
    // The hand's open-or-close box.
    if (Entre(245, y, 285)) e.Salidas[8] = !e.Salidas[8];
    dibujar = e;
  }
  // The feeder's output box.
  if (Entre(474, x, 510) && Entre(209, y, 230)) e.Salidas[9] = !e.Salidas[9];
  return dibujar;
}

int PorcentajeVelocidad(int posicion) {
  return posicion * 125 / 100;
}

}  // namespace sim
