// Pieces and the hand, and the simulation step that moves both.
#include "sim/maqueta.h"

namespace sim {

void CalcularManoEn(EstadoMaqueta& e) {
  const auto& d = e.Detectores;
  // The hand is at a place exactly when every actuator stands at the right
  // end; the offset A + B + C picks the station, D the row.
  const bool a160 = d[0], a0 = d[1], b80 = d[2], b0 = d[3];
  const bool c0 = d[4], c80 = d[5], arriba = d[6], abajo = d[7];
  const bool x320 = a160 && b80 && c80;
  const bool x240 = (a160 && b80 && c0) || (a160 && b0 && c80);
  const bool x160 = (a0 && b80 && c80) || (a160 && b0 && c0);
  const bool x80 = (a0 && b80 && c0) || (a0 && b0 && c80);
  const bool x0 = a0 && b0 && c0;
  const bool estacion[5] = {x320, x240, x160, x80, x0};
  for (int k = 0; k < 5; ++k) {
    e.ManoEn[2 * k + 1] = estacion[k] && abajo;
    e.ManoEn[2 * k + 2] = estacion[k] && arriba;
  }
}

bool ActualizarPiezas(EstadoMaqueta& e) {
  CalcularManoEn(e);
  bool cambio = false;
  const bool cerrada = e.Salidas[8];
  if (e.Salidas[9] && !e.PiezaEn[1]) {
    e.PiezaEn[1] = true;
    cambio = true;
  }
  bool enAlgunLugar = false;
  for (int n = 1; n <= 10; ++n) {
    if (!e.ManoEn[n]) continue;
    enAlgunLugar = true;
    if (e.PiezaEn[n] && cerrada && !e.PiezaEnMano) {
      e.PiezaEnMano = true;
      e.PiezaEn[n] = false;
      cambio = true;
    }
    if (e.PiezaEnMano && !cerrada) {
      e.PiezaEnMano = false;
      e.PiezaEn[n] = true;
      cambio = true;
    }
  }
  if (e.PiezaEnMano && !enAlgunLugar && !cerrada) {
    e.PiezaEnMano = false;  // opened between places: the piece is lost
    cambio = true;
  }
  return cambio;
}

bool PasoSimulacion(EstadoMaqueta& e) {
  const bool movio = MoverActuadores(e);
  const bool piezas = ActualizarPiezas(e);
  if (movio || piezas) e.CuentaRedibujo = 3;
  --e.CuentaRedibujo;
  if (e.CuentaRedibujo > 0) return true;
  e.CuentaRedibujo = 0;
  return false;
}

}  // namespace sim
