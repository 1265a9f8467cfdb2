// The controller board: the board driver and the board mode's source. The
// driver is used only on the exchange thread; the window's thread sends
// jobs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/inves.h"
#include "link/dispositivo.h"
#include "link/hilo.h"

namespace enlace {

class EnlaceInves : private Dispositivo {
 public:
  EnlaceInves(HiloIntercambio& hilo, std::unique_ptr<io::RegistrosPuerto> registros);
  ~EnlaceInves() override;

  // The base address text; it never changes after the start.
  const std::string& BaseHexLPT1() const { return inves_.BaseHexLPT1(); }

  // Runs `trabajo` with the driver on the exchange thread, then `fin` on
  // the window's thread.
  void Encargar(std::function<void(io::TInves&)> trabajo, HiloIntercambio::Fin fin = {});

  FuenteDispositivo& Fuente() { return fuente_; }
  // The driver, for a job of another device that must also reach the board
  // in the same step. Exchange thread only.
  io::TInves& Componente() { return inves_; }

 private:
  class FuenteInves;
  Senales LeerSalidas() override;
  void EscribirDetectores(const Detectores& d) override;

  HiloIntercambio& hilo_;
  io::TInves inves_;  // exchange thread only
  std::unique_ptr<FuenteDispositivo> fuente_ptr_;
  FuenteDispositivo& fuente_;
};

// The detectors to board outputs 1 to 8, all eight every time.
void EscribirDetectoresInves(io::TInves& inves, const Detectores& d);

}  // namespace enlace
