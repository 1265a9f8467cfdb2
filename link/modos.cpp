#include "link/modos.h"

#include <memory>

#include "io/error.h"
#include "link/vista_modo.h"
#include "sim/maqueta.h"

namespace enlace {

// How far the PLC connection got on the exchange thread. Written there,
// read on the window's thread once the job's completion arrives.
struct Modos::PasosSerie : PasosConexionPLC {
  bool inves_en_reposo = false;
};

Modos::Modos(sim::EstadoMaqueta& e, Ciclo& ciclo, HiloIntercambio& hilo, EnlacePLC& plc,
             EnlaceInves& inves, EnlaceModbus& modbus, CQM1Simulado& cqm1, LineaElegida& linea)
    : e_(e),
      ciclo_(ciclo),
      hilo_(hilo),
      plc_(plc),
      inves_(inves),
      modbus_(modbus),
      cqm1_(cqm1),
      linea_(linea) {}

bool Modos::PLCOcupado() const {
  return conectando_ || e_.ModoSerie || plc_.Conectado() || modbus_.Sirviendo();
}

void Modos::PonerAjustesModbus(const AjustesModbus& ajustes) {
  if (ajustes.protocolo != modbus_.Ajustes().protocolo && PLCOcupado()) {
    throw io::ErrorMaqueta("Autómata conectado\rNo es posible cambiar\rel protocolo");
  }
  modbus_.PonerAjustes(ajustes);
  Fuente* fuente =
      EsHostLink(ajustes.protocolo) ? static_cast<Fuente*>(&plc_.Fuente()) : &modbus_.Fuente();
  ciclo_.PonerFuente(Ranura::kSerie, fuente);
}

void Modos::SalirModoInves() {
  inves_.Fuente().Desactivar();
  inves_.Encargar([](io::TInves& inves) { inves.InicializarInves(); });
  e_.ModoInves = false;
  sim::ira1(e_);
}

void Modos::SalirModoSerie() {
  modbus_.Detener();
  if (EsHostLink(modbus_.Ajustes().protocolo) || plc_.Conectado()) {
    plc_.Fuente().Desactivar();
    // Cerrar cancels the forced bits first; its own failures end it closed.
    plc_.Encargar([](io::TCurPLC& plc) { plc.Cerrar(); });
  }
  DejarModoSerie(e_);
}

VistaModo Modos::BotonManualClick() {
  if (e_.ModoInves) SalirModoInves();
  if (e_.ModoSerie || plc_.Conectado() || modbus_.Sirviendo()) SalirModoSerie();
  return EntrarModoManual(e_, ciclo_);
}

VistaModo Modos::BotonSerieClick(FinConexion fin) {
  const Protocolo protocolo = modbus_.Ajustes().protocolo;
  if (!EsHostLink(protocolo)) return ConectarModbus(std::move(fin));
  const bool simulado = protocolo == Protocolo::kCQM1Simulado;
  // The line changes only while closed; an open link goes on on its own.
  if (!plc_.Conectado()) linea_.ElegirCQM1(simulado);
  conectando_ = true;
  // The connection's steps have the line, and the board, to themselves:
  // the cycle is detached meanwhile, so no source needs its device.
  plc_.Fuente().Desactivar();
  inves_.Fuente().Suspender();
  VistaModo inicio;
  // The caption names the port the link opens, from the link's settings: a
  // choice left in the dialog without "Aceptar" is no setting.
  inicio.puerto = RotuloPuerto(linea_.CQM1Elegida() ? kPuertoCQM1Simulado : plc_.NombrePuerto());

  auto pasos = std::make_shared<PasosSerie>();
  const AjustesPLC ajustes = plc_.Ajustes();
  const std::optional<AjustesCQM1> cqm1 =
      linea_.CQM1Elegida() ? std::optional(cqm1_.Ajustes()) : std::nullopt;
  const int canal = e_.CanalEntradasPLC;
  const Detectores detectores = e_.DetectoresPublicados;
  const bool inves = e_.ModoInves;
  plc_.Encargar(
      [this, pasos, ajustes, cqm1, canal, detectores, inves](io::TCurPLC& plc) {
        if (cqm1 && !plc.Conectado()) ProgramaSimulado(*cqm1);
        plc_.Abrir(plc, ajustes);
        ConectarPLC(plc, canal, detectores, plc_.Respetados(0), *pasos);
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

void Modos::ProgramaSimulado(const AjustesCQM1& ajustes) {
  if (cqm1_.ConservaPrograma(ajustes.programa)) return;
  if (ajustes.programa.empty()) {
    throw io::ErrorMaqueta(
        std::string(kFaltaProgramaCQM1) +
        "\rEscríbelo en Comunicaciones → Programa del autómata… y pulsa «Cargar en el "
        "autómata», o elige su fichero en Comunicaciones → Configuración");
  }
  const plc::ProgramaLeido leido = cqm1_.CargarFichero(ajustes.programa);
  if (leido.programa) return;
  std::string texto = "El programa " + ajustes.programa + " no se carga:";
  constexpr std::size_t kErroresMostrados = 5;
  for (std::size_t k = 0; k < leido.errores.size() && k < kErroresMostrados; ++k) {
    texto += "\r" + leido.errores[k];
  }
  if (leido.errores.size() > kErroresMostrados) {
    texto += "\r(y " + std::to_string(leido.errores.size() - kErroresMostrados) + " errores más)";
  }
  throw io::ErrorMaqueta(texto);
}

VistaModo Modos::TerminarConexion(const PasosSerie& pasos,
                                  const std::optional<std::string>& error) {
  VistaModo v;
  e_.ModoSerie = pasos.conectado;
  v.puerto_activo = true;
  v.modelo = pasos.TextoModelo();
  v.estado = pasos.TextoEstado();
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
  if (e_.ModoSerie) {
    // The exchange's first read is of the channel set now.
    plc_.PonerCanales(e_);
    plc_.Fuente().Activar();
  }
  // The board goes on where it stopped, with every detector state handed
  // to it meanwhile.
  if (e_.ModoInves) {
    inves_.Fuente().Reanudar();
  } else {
    inves_.Fuente().Desactivar();
  }
  v.rotulos = ciclo_.RotulosModo();
  return v;
}

// The server is made on the exchange thread, behind whatever PLC job is
// queued, and handed to the window's thread in the completion, which hands
// it to the Modbus serving thread (EnlaceModbus::Poner).
VistaModo Modos::ConectarModbus(FinConexion fin) {
  conectando_ = true;
  auto servidor = std::make_shared<std::unique_ptr<io::ServidorModbus>>();
  const AjustesModbus ajustes = modbus_.Ajustes();
  const io::TPuertoSerie puerto = plc_.PuertoSerie();
  const std::string dispositivo = plc_.Dispositivo();
  const Detectores detectores = e_.DetectoresPublicados;
  const bool sirviendo = modbus_.Sirviendo();
  hilo_.Encargar(
      [this, servidor, ajustes, puerto, dispositivo, detectores, sirviendo] {
        if (sirviendo) return;
        *servidor = modbus_.Crear(ajustes, puerto, dispositivo);
        // The PLC's first read finds the rig as it is.
        (*servidor)->PonerDetectores(detectores);
      },
      [this, servidor, fin = std::move(fin)](std::optional<std::string> error) {
        VistaModo v = TerminarModbus(std::move(*servidor), error);
        conectando_ = false;
        if (fin) fin(std::move(v), std::move(error));
      });
  return {};
}

VistaModo Modos::TerminarModbus(std::unique_ptr<io::ServidorModbus> servidor,
                                const std::optional<std::string>& error) {
  VistaModo v;
  if (error) {
    v.manual_pulsado = e_.ModoManual;
    v.rotulos = ciclo_.RotulosModo();
    return v;
  }
  if (servidor) modbus_.Poner(std::move(servidor));
  v = VistaModbus(modbus_.Ajustes(), modbus_.PuertoEscucha(), plc_.NombrePuerto());
  e_.ModoSerie = true;
  e_.ModoManual = false;
  if (e_.ModoInves) SalirModoInves();
  v.demo = false;
  v.puerto_activo = true;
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
  if (e_.ModoSerie || plc_.Conectado() || modbus_.Sirviendo()) SalirModoSerie();
  v.demo = false;
  return v;
}

VistaModo Modos::FallaEnCiclo() {
  VistaModo v = BotonManualClick();
  v.manual_pulsado = true;
  return v;
}

void Modos::CerrarAlSalir() {
  modbus_.Detener();
  plc_.Fuente().Desactivar();
  inves_.Fuente().Desactivar();
  if (plc_.Conectado() || e_.ModoSerie) plc_.Encargar([](io::TCurPLC& plc) { plc.Cerrar(); });
  if (e_.ModoInves) inves_.Encargar([](io::TInves& inves) { inves.InicializarInves(); });
  hilo_.Vaciar();
}

}  // namespace enlace
