#include "web/serie.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "io/espera.h"

namespace web {

std::optional<enlace::Senales> FuenteAutomata::LeerSalidas(const sim::EstadoMaqueta& e) {
  dispositivo_.PonerCanales(e);
  return cola_.Imagen();
}

std::array<sim::Color, 10> FuenteAutomata::ColoresSalidas(const sim::EstadoMaqueta& e) const {
  return enlace::Colorear(e.SalidasLeidas, sim::clRed);
}

enlace::Rotulos FuenteAutomata::RotulosPaneles(const sim::EstadoMaqueta& e) const {
  return enlace::RotulosPLC(e);
}

Automata::Automata(Pagina& pagina, std::unique_ptr<io::LineaSerie> linea)
    : pagina_(pagina), plc_(std::move(linea)) {}

Automata::~Automata() {
  if (pagina_.AutomataReal()) pagina_.PonerFuentePLC(nullptr);
}

std::optional<std::string> Automata::Conectar(const enlace::AjustesPLC& ajustes) {
  parar_ = false;
  modelo_.clear();
  estado_.clear();
  // The rig as the connection began is what it writes to the PLC, as the
  // window's connection takes it.
  const int canal = pagina_.Estado().CanalEntradasPLC;
  const enlace::Detectores detectores = pagina_.Estado().DetectoresPublicados;
  pagina_.PonerConectando(true);
  struct Fin {
    Pagina& pagina;
    ~Fin() { pagina.PonerConectando(false); }
  } fin{pagina_};
  enlace::PasosConexionPLC pasos;
  try {
    enlace::AplicarAjustes(plc_, ajustes);
    // A new opening starts with no bit forced by hand.
    dispositivo_.PonerRespetados({});
    dispositivo_.OlvidarSalidas();
    plc_.Abrir();
    enlace::ConectarPLC(plc_, canal, detectores, 0, pasos);
  } catch (const std::exception& error) {
    modelo_ = pasos.TextoModelo().value_or("");
    estado_ = pasos.TextoEstado().value_or("");
    Cerrar();
    return error.what();
  }
  modelo_ = pasos.TextoModelo().value_or("");
  estado_ = pasos.TextoEstado().value_or("");
  if (parar_) {
    Cerrar();
    return std::nullopt;
  }
  // The exchange's first read is of the channel set now.
  cola_.Reiniciar();
  dispositivo_.PonerCanales(pagina_.Estado());
  pagina_.PonerModoCQM1(false);
  fuente_.TomarMandos();
  pagina_.PonerFuentePLC(&fuente_, &fuente_);
  pagina_.PonerModoCQM1(true);
  return std::nullopt;
}

std::optional<std::string> Automata::Intercambiar() {
  using Reloj = std::chrono::steady_clock;
  std::optional<std::string> error;
  while (!parar_ && plc_.Conectado() && pagina_.ModoCQM1() && pagina_.AutomataReal()) {
    const Reloj::time_point inicio = Reloj::now();
    try {
      cola_.Sondeo();
      // The panel behind the poll, as the desktop queues it behind the
      // exchange that is polling.
      if (const auto mandos = fuente_.TomarMandos()) {
        enlace::EscribirMandosPLC(plc_, dispositivo_, *mandos);
      }
    } catch (const std::exception& fallo) {
      error = fallo.what();
      break;
    }
    const auto pasado =
        std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count();
    // Always yields to the page, however fast the line.
    io::Dormir(std::max<int>(1, kPeriodoSondeoMs - static_cast<int>(pasado)));
  }
  // A failed device takes the rig back to manual mode, as on the desktop.
  if (pagina_.ModoCQM1() && pagina_.AutomataReal()) pagina_.PonerModoCQM1(false);
  Cerrar();
  return error;
}

// Cancels the forced bits (TCurPLC::Cerrar) and gives the slot back to the
// simulated CQM1.
void Automata::Cerrar() {
  plc_.Cerrar();
  if (pagina_.AutomataReal()) pagina_.PonerFuentePLC(nullptr);
}

}  // namespace web
