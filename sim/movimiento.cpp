// Actuator motion and the end-of-stroke detectors.
#include <algorithm>

#include "sim/maqueta.h"

namespace sim {

namespace {

// One stroke step per valve coil: output Sn moves its actuator toward the
// end where detector D(n xor 1) sits, and that detector stops it.
struct Carrera {
  Actuador actuador;
  bool creciente;
};

constexpr Carrera kCarreras[8] = {
    {A, false}, {A, true}, {B, false}, {B, true}, {C, true}, {C, false}, {D, true}, {D, false},
};

// A slow stroke moves `factor` times less per cycle, without losing the
// remainder: each cycle adds the whole step to what it owes and moves the
// owed pixels divided by the factor, keeping the rest for the next cycles.
// So a step of 1 with factor 3 moves 0, 0, 1, 0, 0, 1, ... and a step of
// 80 with factor 3 moves 26, 27, 27, ...
std::int32_t PasoLento(EstadoMaqueta& e, int n, std::int32_t paso, int factor) {
  std::int32_t& resto = e.Marcha.Resto[static_cast<std::size_t>(n)];
  resto += paso;
  const std::int32_t avance = resto / factor;
  resto %= factor;
  return avance;
}

}  // namespace

bool MoverSalida(EstadoMaqueta& e, int n) {
  if (e.Detectores[n ^ 1] || !SalidasEnValvulas(e)[n]) return false;
  const Carrera c = kCarreras[n];
  const auto paso = static_cast<std::uint8_t>(
      std::min<std::int32_t>(e.VelocidadGeneral, e.VelocidadPorSalida[n]));
  const int factor = FactorLentitud(e.Averias, c.actuador);
  const std::int32_t avance = factor == 1 ? paso : PasoLento(e, n, paso, factor);
  std::int32_t& pos = e.Posiciones[c.actuador];
  const std::int32_t antes = pos;
  if (c.creciente) {
    pos = std::min(pos + avance, kLimite[c.actuador]);
  } else {
    pos = std::max(pos - avance, 0);
  }
  // A jammed cylinder stops where it jams and stays there in both
  // directions; a stalled one reports no step, so a rig that only pushes
  // against a jam comes to rest.
  const AveriaCilindro& atasco = e.Averias.Cilindro[c.actuador];
  if (atasco.Falla == fcAtascado) {
    const std::int32_t p = atasco.Valor;
    if (antes == p) {
      pos = p;
      return false;
    }
    if ((antes < p && pos > p) || (antes > p && pos < p)) pos = p;
  }
  return true;
}

bool MoverActuadores(EstadoMaqueta& e) {
  ActualizarValvulas(e);
  bool movio = false;
  for (int n = 0; n < 8; ++n) movio = MoverSalida(e, n) || movio;
  return movio;
}

bool ActualizarDetectores(EstadoMaqueta& e) {
  const auto& p = e.Posiciones;
  const std::array<bool, 8> nuevos{
      p[A] >= 160, p[A] <= 0, p[B] >= 80, p[B] <= 0, p[C] <= 0, p[C] >= 80, p[D] <= 0, p[D] >= 80,
  };
  const bool cambiado = nuevos != e.Detectores;
  e.Detectores = nuevos;
  return cambiado;
}

}  // namespace sim
