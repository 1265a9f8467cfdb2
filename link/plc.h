// The PLC link: the Host Link component, its settings and the PLC mode's
// source. The component itself is used only on the exchange thread; the
// window's thread works with the settings record and with `Conectado` as
// the thread last left it, and sends everything else as jobs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io/Curplc.h"
#include "link/dispositivo.h"
#include "link/hilo.h"
#include "link/intercambio_plc.h"

namespace enlace {

class EnlacePLC {
 public:
  explicit EnlacePLC(HiloIntercambio& hilo,
                     std::unique_ptr<io::LineaSerie> linea = io::CrearLineaTermios());
  ~EnlacePLC();

  // Settings, on the window's thread. The line settings change only while
  // the link is closed and take effect at the next opening; the time-out
  // must lie between 0 and 10000 ms.
  const AjustesPLC& Ajustes() const { return ajustes_; }
  io::TPuertoSerie PuertoSerie() const { return ajustes_.puerto; }
  io::TVelocidadPuerto Velocidad() const { return ajustes_.velocidad; }
  io::TParidad Paridad() const { return ajustes_.paridad; }
  io::TNBits NBits() const { return ajustes_.nbits; }
  io::TBitsStop NBitsStop() const { return ajustes_.stop; }
  int Espera() const { return ajustes_.espera; }
  io::TModoPLC ModoPLC() const { return ajustes_.modo; }
  void SetPuertoSerie(io::TPuertoSerie valor);
  void SetDispositivo(const std::string& ruta);
  const std::string& Dispositivo() const { return ajustes_.dispositivo; }
  // The caption of the "Comunicación:" button for the port in use: "COM2",
  // or a USB adapter's short name ("USB0").
  std::string NombrePuerto() const;
  void SetVelocidad(io::TVelocidadPuerto valor);
  void SetParidad(io::TParidad valor);
  void SetNBits(io::TNBits valor);
  void SetNBitsStop(io::TBitsStop valor);
  void SetEspera(int valor);
  // While open the SC command goes out on the exchange thread and the mode
  // changes only when the PLC accepted it; `fin` then runs with the
  // outcome. While closed only the setting changes, and `fin` runs at once.
  void SetModoPLC(io::TModoPLC valor, HiloIntercambio::Fin fin);

  // Whether the component was open when the exchange thread last used it.
  bool Conectado() const { return conectado_.load(); }

  // Runs `trabajo` with the component on the exchange thread, then `fin`
  // on the window's thread; Conectado follows the component afterwards.
  void Encargar(std::function<void(io::TCurPLC&)> trabajo, HiloIntercambio::Fin fin = {});
  // Exchange thread only: the settings given applied, then Abrir.
  void Abrir(io::TCurPLC& plc, const AjustesPLC& ajustes);

  // The channels the exchange reads the outputs from and writes the
  // detectors to, from the rig state: before the link's first exchange and
  // at every change (the cycle also brings them up to date each time it
  // reads). No read of another channel then reaches the PLC.
  void PonerCanales(const sim::EstadoMaqueta& e) { dispositivo_.PonerCanales(e); }

  // The source of PLC mode.
  FuenteDispositivo& Fuente() { return fuente_; }
  // The whole output word as last read (the lamps of the operator panel
  // use its free bits); none before the first read of an opening.
  std::optional<std::uint16_t> PalabraSalidas() const;
  // The bits of each IR word the student forced by hand: the rig's own
  // forced-bit writes leave them alone. Any thread.
  void PonerRespetados(std::map<int, std::uint16_t> mascaras);
  std::uint16_t Respetados(int palabra) const;

 private:
  class FuentePLC;
  void ComprobarCerrado() const;

  HiloIntercambio& hilo_;
  io::TCurPLC plc_;  // exchange thread only
  DispositivoPLC dispositivo_{plc_};
  AjustesPLC ajustes_;
  std::atomic<bool> conectado_{false};
  std::unique_ptr<FuenteDispositivo> fuente_ptr_;
  FuenteDispositivo& fuente_;
};

}  // namespace enlace
