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
  ActualizarValvulas(e);
  const auto& salidas = SalidasEnValvulas(e);
  bool cambio = false;
  // With low pressure the hand closes but does not grip: for the pieces it
  // is as if it were open.
  const bool cerrada = salidas[8] && !e.Averias.PresionBaja;
  if (salidas[9] && !e.Averias.AlimentadorVacio && !e.PiezaEn[1]) {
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
      e.Marcha.LugarRecogida = n;
      cambio = true;
    }
    if (e.PiezaEnMano && !cerrada) {
      e.PiezaEnMano = false;
      e.PiezaEn[n] = true;
      cambio = true;
    }
  }
  // A hand that does not hold its piece loses it as soon as it leaves the
  // place where it took it, wherever it goes.
  const bool resbala = e.Averias.ManoSueltaPieza && !e.ManoEn[e.Marcha.LugarRecogida];
  if (e.PiezaEnMano && ((!enAlgunLugar && !cerrada) || resbala)) {
    e.PiezaEnMano = false;  // opened between places, or slipped: the piece is lost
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
