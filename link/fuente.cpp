#include "link/fuente.h"

#include "plc/hostlink.h"

namespace enlace {

std::array<sim::Color, 10> Colorear(const Senales& senales, sim::Color encendida) {
  std::array<sim::Color, 10> colores{};
  for (std::size_t k = 0; k < 10; ++k) colores[k] = senales[k] ? encendida : sim::cl3DLight;
  return colores;
}

std::optional<Senales> FuenteManual::LeerSalidas(const sim::EstadoMaqueta& e) {
  return e.Salidas;
}

// Manual mode shows the outputs themselves; the device modes show the
// signals as read.
std::array<sim::Color, 10> FuenteManual::ColoresSalidas(const sim::EstadoMaqueta& e) const {
  return Colorear(e.Salidas, sim::clYellow);
}

Rotulos FuenteManual::RotulosPaneles(const sim::EstadoMaqueta&) const {
  Rotulos r;
  r.titulo_entradas = "Detectores";
  r.subtitulo_entradas = "(Magneticos)";
  r.entradas = Numerados<8>("Entrada ");
  r.titulo_salidas = "señales Control";
  r.subtitulo_salidas = "(Electroválvulas)";
  r.salidas = Numerados<10>("Salida ");
  return r;
}

Rotulos RotulosPLC(const sim::EstadoMaqueta& e) {
  // The input channel is shown with the four hexadecimal digits it is
  // addressed by, so the captions always name the channel really written.
  const std::string entradas = plc::Hex4(e.CanalEntradasPLC);
  Rotulos r;
  r.titulo_entradas = "Entradas PLC";
  r.subtitulo_entradas = "(Por el Canal " + entradas + ")";
  r.entradas = Numerados<8>(entradas + ".0");
  r.titulo_salidas = "Salidas PLC";
  r.subtitulo_salidas = "(A Electroválvulas)";
  r.salidas = Numerados<10>(e.CanalSalidasPLC + ".0");
  return r;
}

}  // namespace enlace
