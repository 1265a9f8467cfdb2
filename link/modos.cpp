#include "link/modos.h"

#include <memory>

#include "io/espera.h"
#include "sim/maqueta.h"

namespace enlace {

namespace {

constexpr int kEsperaModeloMs = 100;
constexpr int kEsperaPruebaMs = 200;

}  // namespace

// How far the PLC connection got on the exchange thread. Written there,
// read on the window's thread once the job's completion arrives.
struct Modos::PasosSerie {
  bool conectado = false;
  std::optional<std::string> modelo;
  std::optional<bool> prueba;
  bool inves_en_reposo = false;
};

Modos::Modos(sim::EstadoMaqueta& e, Ciclo& ciclo, HiloIntercambio& hilo, EnlacePLC& plc,
             EnlaceInves& inves)
    : e_(e), ciclo_(ciclo), hilo_(hilo), plc_(plc), inves_(inves) {}

void Modos::SalirModoInves() {
  inves_.Fuente().Desactivar();
  inves_.Encargar([](io::TInves& inves) { inves.InicializarInves(); });
  e_.ModoInves = false;
  sim::ira1(e_);
}

void Modos::SalirModoSerie() {
  e_.ModoSerie = false;
  plc_.Fuente().Desactivar();
  // Cerrar cancels the forced bits first; its own failures end it closed.
  plc_.Encargar([](io::TCurPLC& plc) { plc.Cerrar(); });
  sim::ira1(e_);
}

VistaModo Modos::BotonManualClick() {
  if (e_.ModoInves) SalirModoInves();
  if (e_.ModoSerie || plc_.Conectado()) SalirModoSerie();
  e_.ModoManual = true;
  VistaModo v;
  v.demo = true;
  v.rotulos = ciclo_.RotulosModo();
  // The next cycle sees a change and refreshes the panel and the buttons.
  e_.SalidasLeidas.fill(false);
  v.puerto_activo = false;
  v.modelo = "Modelo: Simulador";
  v.estado = "Estado: Manual";
  v.puerto = "Nula    ";
  return v;
}

VistaModo Modos::BotonSerieClick(int puerto, FinConexion fin) {
  conectando_ = true;
  // The connection's steps have the line, and the board, to themselves:
  // the cycle is detached meanwhile, so no source needs its device.
  plc_.Fuente().Desactivar();
  inves_.Fuente().Desactivar();
  VistaModo inicio;
  inicio.puerto = "COM" + std::to_string(puerto + 1) + "      ";

  auto pasos = std::make_shared<PasosSerie>();
  const AjustesPLC ajustes = plc_.Ajustes();
  const int canal = e_.CanalEntradasPLC;
  const Detectores detectores = e_.DetectoresPublicados;
  const bool inves = e_.ModoInves;
  plc_.Encargar(
      [this, pasos, ajustes, canal, detectores, inves](io::TCurPLC& plc) {
        plc_.Abrir(plc, ajustes);
        pasos->conectado = plc.Conectado();
        io::Dormir(kEsperaModeloMs);
        std::string modelo;
        plc.LeerModelo(modelo);
        pasos->modelo = modelo;
        io::Dormir(kEsperaPruebaMs);
        pasos->prueba = plc.PruebaComunicacion();
        if (pasos->conectado) EscribirDetectoresPLC(plc, canal, detectores);
        if (inves) {
          inves_.Componente().InicializarInves();
          pasos->inves_en_reposo = true;
        }
      },
      [this, pasos, fin = std::move(fin)](std::optional<std::string> error) {
        VistaModo v = TerminarConexion(*pasos, error);
        conectando_ = false;
        if (fin) fin(std::move(v), std::move(error));
      });
  return inicio;
}

VistaModo Modos::TerminarConexion(const PasosSerie& pasos,
                                  const std::optional<std::string>& error) {
  VistaModo v;
  e_.ModoSerie = pasos.conectado;
  v.puerto_activo = true;
  if (pasos.modelo) v.modelo = "Modelo: " + *pasos.modelo;
  if (pasos.prueba) v.estado = *pasos.prueba ? "Estado: comunicación correcta" : "Sin comunicación";
  if (!error) {
    e_.ModoManual = false;
    if (pasos.inves_en_reposo) {
      e_.ModoInves = false;
      sim::ira1(e_);
    }
    v.demo = false;
  }
  // A link left open by a failed step still drives the rig beside the
  // previous mode, as the flags say.
  if (e_.ModoSerie) plc_.Fuente().Activar();
  if (e_.ModoInves) inves_.Fuente().Activar();
  v.rotulos = ciclo_.RotulosModo();
  return v;
}

VistaModo Modos::BotoninvesClick() {
  VistaModo v;
  v.modelo = "Modelo: Investronica";
  v.estado = "Estado: Conexión en LPT1";
  e_.ModoInves = true;
  inves_.Fuente().Activar();
  v.rotulos = ciclo_.RotulosModo();
  v.puerto_activo = true;
  v.puerto = "LPT1     ";
  e_.ModoManual = false;
  if (e_.ModoSerie || plc_.Conectado()) {
    plc_.Fuente().Desactivar();
    plc_.Encargar([](io::TCurPLC& plc) { plc.Cerrar(); });
    e_.ModoSerie = false;
    sim::ira1(e_);
  }
  v.demo = false;
  return v;
}

VistaModo Modos::FallaEnCiclo() {
  VistaModo v = BotonManualClick();
  v.manual_pulsado = true;
  return v;
}

void Modos::CerrarAlSalir() {
  plc_.Fuente().Desactivar();
  inves_.Fuente().Desactivar();
  if (plc_.Conectado() || e_.ModoSerie) plc_.Encargar([](io::TCurPLC& plc) { plc.Cerrar(); });
  if (e_.ModoInves) inves_.Encargar([](io::TInves& inves) { inves.InicializarInves(); });
  hilo_.Vaciar();
}

}  // namespace enlace
