// The faults at the two ends of the wiring: the outputs on their way to the
// valves, and the detectors on their way to the controller. The motion and
// piece steps apply the rest (movimiento.cpp, piezas.cpp).
#include <algorithm>
#include <utility>

#include "sim/maqueta.h"

namespace sim {

bool HayAverias(const Averias& a) {
  return a != Averias{};
}

bool AveriasCambiantes(const Averias& a) {
  return std::any_of(a.Detector.begin(), a.Detector.end(),
                     [](FallaDetector f) { return f == fdIntermitente; });
}

bool HayAveriasDeSalidas(const Averias& a) {
  return a.CruceSalidas.Activo() ||
         std::any_of(a.BobinaNoActua.begin(), a.BobinaNoActua.end(), [](bool b) { return b; });
}

int FactorLentitud(const Averias& a, int actuador) {
  const AveriaCilindro& c = a.Cilindro[static_cast<std::size_t>(actuador)];
  const int propio = c.Falla == fcLento ? c.Valor : 1;
  return a.PresionBaja ? propio * kFactorPresionBaja : propio;
}

bool ContactoAbierto(int detector, std::uint32_t ciclo) {
  // A fixed mix of the stretch number and the detector: the same pattern in
  // every run, a different one for each detector.
  std::uint32_t x = ciclo / kCiclosTramoIntermitente;
  x = x * 0x9E3779B1u + static_cast<std::uint32_t>(detector + 1) * 0x85EBCA77u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return x % 3 == 0;
}

void PonerAverias(EstadoMaqueta& e, const Averias& a) {
  e.Averias = a;
  e.Marcha = MarchaAverias{};
  e.Marcha.Valvulas = e.Salidas;
  for (int n = 1; n <= 10; ++n) {
    if (e.PiezaEnMano && e.ManoEn[static_cast<std::size_t>(n)]) e.Marcha.LugarRecogida = n;
  }
}

void ActualizarValvulas(EstadoMaqueta& e) {
  if (!HayAveriasDeSalidas(e.Averias)) return;
  // A crossed wire carries the controller's signal as it is driven now: the
  // window's own outputs in manual mode, otherwise the image last read from
  // the PLC or the board, before the bistable rule.
  const bool dispositivo = e.ModoSerie || e.ModoInves;
  std::array<bool, 10> llega = dispositivo ? e.SalidasLeidas : e.Salidas;
  const Cruce& cruce = e.Averias.CruceSalidas;
  if (cruce.Activo()) {
    std::swap(llega[static_cast<std::size_t>(cruce.Primera)],
              llega[static_cast<std::size_t>(cruce.Segunda)]);
  }
  for (std::size_t k = 0; k < 10; ++k) llega[k] = llega[k] && !e.Averias.BobinaNoActua[k];

  // Bistable valves: a coil that is on pushes the spool to its side; with
  // neither on, the spool stays where it was.
  auto& v = e.Marcha.Valvulas;
  for (std::size_t p = 0; p < 8; p += 2) {
    const bool a = llega[p];
    const bool b = llega[p + 1];
    if (a) v[p] = true;
    if (b) v[p + 1] = true;
    if (!a && b) v[p] = false;
    if (!b && a) v[p + 1] = false;
  }
  v[8] = llega[8];
  v[9] = llega[9];
}

const std::array<bool, 10>& SalidasEnValvulas(const EstadoMaqueta& e) {
  return HayAveriasDeSalidas(e.Averias) ? e.Marcha.Valvulas : e.Salidas;
}

bool ActualizarDetectoresPublicados(EstadoMaqueta& e) {
  const std::uint32_t ciclo = e.Marcha.Ciclo++;
  std::array<bool, 8> nuevos = e.Detectores;
  for (std::size_t k = 0; k < 8; ++k) {
    switch (e.Averias.Detector[k]) {
      case fdNinguna:
        break;
      case fdSiempreEncendido:
        nuevos[k] = true;
        break;
      case fdSiempreApagado:
        nuevos[k] = false;
        break;
      case fdIntermitente:
        nuevos[k] = nuevos[k] && !ContactoAbierto(static_cast<int>(k), ciclo);
        break;
    }
  }
  const Cruce& cruce = e.Averias.CruceEntradas;
  if (cruce.Activo()) {
    std::swap(nuevos[static_cast<std::size_t>(cruce.Primera)],
              nuevos[static_cast<std::size_t>(cruce.Segunda)]);
  }
  const bool cambiado = nuevos != e.DetectoresPublicados;
  e.DetectoresPublicados = nuevos;
  return cambiado;
}

}  // namespace sim
