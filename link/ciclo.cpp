#include "link/ciclo.h"

#include "sim/maqueta.h"

namespace enlace {

namespace {

constexpr Ranura kOrdenSalidas[] = {Ranura::kManual, Ranura::kInves, Ranura::kSerie};
constexpr Ranura kOrdenColores[] = {Ranura::kManual, Ranura::kSerie, Ranura::kInves};
constexpr Ranura kOrdenDetectores[] = {Ranura::kSerie, Ranura::kInves};
constexpr Ranura kOrdenRotulos[] = {Ranura::kSerie, Ranura::kManual, Ranura::kInves};

constexpr std::size_t kLargoRotuloValvula = 3;

// The first `n` characters of a UTF-8 text.
std::string Caracteres(const std::string& texto, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t contados = 0; i < texto.size() && contados < n; ++contados) {
    ++i;
    while (i < texto.size() && (static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) ++i;
  }
  return texto.substr(0, i);
}

}  // namespace

std::array<std::optional<std::string>, 4> RotulosValvulas(const sim::EstadoMaqueta& e) {
  std::array<std::optional<std::string>, 4> rotulos;
  for (std::size_t v = 0; v < 4; ++v) {
    const std::string& nombre = e.NombreActuador[v];
    if (e.Salidas[2 * v]) rotulos[v] = Caracteres(nombre + '+', kLargoRotuloValvula);
    if (e.Salidas[2 * v + 1]) rotulos[v] = Caracteres(nombre + '-', kLargoRotuloValvula);
  }
  return rotulos;
}

void AplicarSalidasLeidas(sim::EstadoMaqueta& e) {
  for (std::size_t v = 0; v < 4; ++v) {
    const bool a = e.SalidasLeidas[2 * v];
    const bool b = e.SalidasLeidas[2 * v + 1];
    if (a) e.Salidas[2 * v] = true;
    if (b) e.Salidas[2 * v + 1] = true;
    if (!a && b) e.Salidas[2 * v] = false;
    if (!b && a) e.Salidas[2 * v + 1] = false;
  }
  e.Salidas[8] = e.SalidasLeidas[8];
  e.Salidas[9] = e.SalidasLeidas[9];
}

Ciclo::Ciclo(sim::EstadoMaqueta& e) : e_(e) {}

void Ciclo::PonerFuente(Ranura ranura, Fuente* fuente) {
  fuentes_[static_cast<std::size_t>(ranura)] = fuente;
}

Fuente* Ciclo::FuenteEn(Ranura ranura) const {
  return fuentes_[static_cast<std::size_t>(ranura)];
}

bool Ciclo::Activa(Ranura ranura) const {
  if (FuenteEn(ranura) == nullptr) return false;
  switch (ranura) {
    case Ranura::kManual:
      return e_.ModoManual;
    case Ranura::kSerie:
      return e_.ModoSerie;
    case Ranura::kInves:
      return e_.ModoInves;
  }
  return false;
}

ResultadoCiclo Ciclo::Ejecutar() {
  ResultadoCiclo r;
  ++cuenta_;
  r.redibujar = sim::PasoSimulacion(e_);
  if (r.redibujar) r.escena = e_;
  r.salidas_cambiadas = ActualizarSalidas(r);
  if (r.error) return r;
  // The rig's own detectors, then what the faults of a practice let the
  // lamps and the devices see of them.
  sim::ActualizarDetectores(e_);
  r.detectores_cambiados = sim::ActualizarDetectoresPublicados(e_);
  PublicarDetectores(r.detectores_cambiados, r);
  r.reposo = !r.redibujar && !r.salidas_cambiadas && !r.detectores_cambiados &&
             e_.CuentaRedibujo == 0 && !sim::AveriasCambiantes(e_.Averias);
  Anotar();
  return r;
}

void Ciclo::Anotar() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - origen_)
                      .count();
  const auto ciclo = static_cast<std::uint64_t>(cuenta_);
  const std::uint16_t panel = panel_ ? panel_() : 0;
  historial_.Anotar(ciclo, ms, e_, panel);
  if (escritor_ != nullptr) escritor_->Anotar(ciclo, ms, e_, panel);
}

bool Ciclo::ActualizarSalidas(ResultadoCiclo& r) {
  // A device that failed since the last cycle ends the cycle here, as its
  // failed read would have.
  for (Ranura ranura : kOrdenSalidas) {
    if (!Activa(ranura)) continue;
    if (std::optional<std::string> error = FuenteEn(ranura)->Error()) {
      r.error = std::move(error);
      return false;
    }
  }
  const Senales anterior = e_.SalidasLeidas;
  for (Ranura ranura : kOrdenSalidas) {
    if (!Activa(ranura)) continue;
    if (std::optional<Senales> s = FuenteEn(ranura)->LeerSalidas(e_)) e_.SalidasLeidas = *s;
  }
  if (e_.SalidasLeidas == anterior) return false;
  AplicarSalidasLeidas(e_);

  r.rotulos_valvulas = RotulosValvulas(e_);
  for (Ranura ranura : kOrdenColores) {
    if (Activa(ranura)) r.colores_salidas = FuenteEn(ranura)->ColoresSalidas(e_);
  }
  return true;
}

void Ciclo::PublicarDetectores(bool cambiado, ResultadoCiclo& r) {
  if (!cambiado) return;
  r.pitido = e_.SonidoActivo;
  for (std::size_t k = 0; k < 8; ++k) {
    r.lamparas[k] = e_.DetectoresPublicados[k] ? sim::clLime : sim::cl3DLight;
  }
  for (Ranura ranura : kOrdenDetectores) {
    if (Activa(ranura)) FuenteEn(ranura)->EscribirDetectores(e_.DetectoresPublicados);
  }
}

std::optional<Rotulos> Ciclo::RotulosModo() const {
  std::optional<Rotulos> rotulos;
  for (Ranura ranura : kOrdenRotulos) {
    if (Activa(ranura)) rotulos = FuenteEn(ranura)->RotulosPaneles(e_);
  }
  return rotulos;
}

void TickDemo(sim::EstadoMaqueta& e) {
  if (e.PasoDemo > sim::kPasosDemo) e.PasoDemo = 0;
  const bool movido = sim::PasoSimulacion(e);
  if (movido) ++e.CuentaRedibujo;
  sim::AvanzarDemo(e, !movido);
}

}  // namespace enlace
