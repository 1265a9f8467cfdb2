#include "link/intercambio_plc.h"

#include <utility>

#include "io/error.h"
#include "io/espera.h"
#include "link/vista_modo.h"

namespace enlace {

namespace {

// The waits of the connection before the model and before the test, as the
// PLC needs them after the mode change.
constexpr int kEsperaModeloMs = 100;
constexpr int kEsperaPruebaMs = 200;

}  // namespace

void AplicarAjustes(io::TCurPLC& plc, const AjustesPLC& a) {
  if (plc.Conectado()) return;
  plc.SetParidad(a.paridad);
  plc.SetNBits(a.nbits);
  plc.SetNBitsStop(a.stop);
  plc.SetPuertoSerie(a.puerto);
  plc.SetDispositivo(a.dispositivo);
  plc.SetVelocidad(a.velocidad);
  plc.SetEspera(a.espera);
  plc.SetModoPLC(a.modo);
}

void EscribirDetectoresPLC(io::TCurPLC& plc, int canal, const Detectores& d,
                           std::uint16_t respetados) {
  if (plc.ModoPLC() != io::mpMonitor) return;
  if (canal == 0) {
    for (std::size_t k = 0; k < 8; ++k) {
      if ((respetados >> k) & 1) continue;
      const std::string bit{'0', static_cast<char>('0' + k)};  // "00".."07"
      if (d[k]) {
        plc.ForzarSet(canal, bit);
      } else {
        plc.ForzarReset(canal, bit);
      }
    }
    return;
  }
  int valor = 0;
  for (std::size_t k = 0; k < 8; ++k) valor |= d[k] ? (1 << k) : 0;
  plc.EscribirCanal(canal, valor);
}

void ForzarBit(io::TCurPLC& plc, int palabra, int bit, bool valor) {
  const std::string texto{static_cast<char>('0' + bit / 10), static_cast<char>('0' + bit % 10)};
  if (valor) {
    plc.ForzarSet(CanalHostLink(palabra), texto);
  } else {
    plc.ForzarReset(CanalHostLink(palabra), texto);
  }
}

void EscribirMandosPLC(io::TCurPLC& plc, const DispositivoPLC& dispositivo,
                       const std::vector<BitMando>& bits) {
  if (!plc.Conectado() || plc.ModoPLC() != io::mpMonitor) return;
  for (const BitMando& b : bits) {
    if (((dispositivo.Respetados(b.palabra) >> b.bit) & 1) == 0) {
      ForzarBit(plc, b.palabra, b.bit, b.valor);
    }
  }
}

std::optional<std::string> PasosConexionPLC::TextoModelo() const {
  VistaModo v;
  VistaConexion(v, modelo, prueba);
  return v.modelo;
}

std::optional<std::string> PasosConexionPLC::TextoEstado() const {
  VistaModo v;
  VistaConexion(v, modelo, prueba);
  return v.estado;
}

void ConectarPLC(io::TCurPLC& plc, int canal, const Detectores& d, std::uint16_t respetados,
                 PasosConexionPLC& pasos) {
  pasos.conectado = plc.Conectado();
  // A port that did not open says why, instead of the PLC's silence.
  if (!plc.Conectado() && !plc.FalloApertura().empty()) {
    throw io::ErrorMaqueta(plc.FalloApertura());
  }
  io::Dormir(kEsperaModeloMs);
  // The PLC did not take the link: the fixed message, and below it the
  // port, its line and what came back.
  if (!plc.Conectado() && !plc.FalloConexion().empty()) {
    throw io::ErrorMaqueta("No existe Conexión\rConecta primero\r" + plc.FalloConexion());
  }
  std::string modelo;
  plc.LeerModelo(modelo);
  pasos.modelo = modelo;
  io::Dormir(kEsperaPruebaMs);
  pasos.prueba = plc.PruebaComunicacion();
  if (pasos.conectado) EscribirDetectoresPLC(plc, canal, d, respetados);
}

Senales DispositivoPLC::LeerSalidas() {
  std::string canal;
  {
    std::lock_guard cerrojo(mutex_canales_);
    canal = canales_.salidas;
  }
  const int valor = plc_.LeerCanal(canal);
  palabra_salidas_ = valor & 0xFFFF;
  Senales senales{};
  for (std::size_t k = 0; k < 10; ++k) senales[k] = (valor >> k) & 1;
  return senales;
}

void DispositivoPLC::EscribirDetectores(const Detectores& d) {
  int canal = 0;
  {
    std::lock_guard cerrojo(mutex_canales_);
    canal = canales_.entradas;
  }
  EscribirDetectoresPLC(plc_, canal, d, Respetados(0));
}

void DispositivoPLC::PonerCanales(const sim::EstadoMaqueta& e) {
  std::lock_guard cerrojo(mutex_canales_);
  canales_.salidas = e.CanalSalidasPLC;
  canales_.entradas = e.CanalEntradasPLC;
}

std::optional<std::uint16_t> DispositivoPLC::PalabraSalidas() const {
  const int valor = palabra_salidas_.load();
  if (valor < 0) return std::nullopt;
  return static_cast<std::uint16_t>(valor);
}

void DispositivoPLC::PonerRespetados(std::map<int, std::uint16_t> mascaras) {
  std::lock_guard cerrojo(mutex_respetados_);
  respetados_ = std::move(mascaras);
}

std::uint16_t DispositivoPLC::Respetados(int palabra) const {
  std::lock_guard cerrojo(mutex_respetados_);
  const auto m = respetados_.find(palabra);
  return m == respetados_.end() ? 0 : m->second;
}

}  // namespace enlace
