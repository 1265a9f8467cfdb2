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

}  // namespace

bool MoverSalida(EstadoMaqueta& e, int n) {
  if (e.Detectores[n ^ 1] || !e.Salidas[n]) return false;
  const Carrera c = kCarreras[n];
  const auto paso = static_cast<std::uint8_t>(
      std::min<std::int32_t>(e.VelocidadGeneral, e.VelocidadPorSalida[n]));
  std::int32_t& pos = e.Posiciones[c.actuador];
  if (c.creciente) {
    pos = std::min(pos + paso, kLimite[c.actuador]);
  } else {
    pos = std::max(pos - paso, 0);
  }
  return true;
}

bool MoverActuadores(EstadoMaqueta& e) {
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
