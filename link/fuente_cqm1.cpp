#include "link/fuente_cqm1.h"

namespace enlace {

int PalabraSalidasCQM1(const sim::EstadoMaqueta& e) {
  const std::optional<int> palabra = PalabraCanal(e.CanalSalidasPLC);
  return palabra && *palabra < plc::Memoria::Palabras(plc::Area::kIR) ? *palabra : 100;
}

std::optional<Senales> FuenteCQM1Memoria::LeerSalidas(const sim::EstadoMaqueta& e) {
  const int palabra = PalabraSalidasCQM1(e);
  Senales s{};
  for (int k = 0; k < 10; ++k) s[k] = cqm1_.Datos().LeerBit(plc::Area::kIR, palabra, k);
  return s;
}

// The client's own mode is MONITOR whatever mode the PLC was put in since:
// it forces these in PROGRAM too, and a CQM1 takes them there.
void FuenteCQM1Memoria::EscribirDetectores(const Detectores& d) {
  if (cqm1_.Modo() == plc::ModoPLC::kRun) return;
  const std::uint16_t respetados = forzados_.Mascara(0);
  for (int k = 0; k < 8; ++k) {
    if (((respetados >> k) & 1) == 0) cqm1_.Datos().Forzar(plc::Area::kIR, 0, k, d[k]);
  }
}

void FuenteCQM1Memoria::EscribirMandos(const std::vector<BitMando>& bits) {
  if (cqm1_.Modo() == plc::ModoPLC::kRun) return;
  for (const BitMando& b : bits) {
    if (((forzados_.Mascara(b.palabra) >> b.bit) & 1) == 0) {
      cqm1_.Datos().Forzar(plc::Area::kIR, b.palabra, b.bit, b.valor);
    }
  }
}

std::array<sim::Color, 10> FuenteCQM1Memoria::ColoresSalidas(const sim::EstadoMaqueta& e) const {
  return Colorear(e.SalidasLeidas, sim::clRed);
}

Rotulos FuenteCQM1Memoria::RotulosPaneles(const sim::EstadoMaqueta& e) const {
  return RotulosPLC(e);
}

}  // namespace enlace
