// A source whose signals come from a device on the exchange thread: the
// thread reads the outputs into the latest image and writes every detector
// state it is handed, in order; the cycle only takes the latest image and
// queues detector states, so it never waits for the device.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "link/fuente.h"
#include "link/hilo.h"
#include "link/intercambio.h"

namespace enlace {

class FuenteDispositivo : public Fuente, public Sondeado {
 public:
  // Detector states waiting beyond this many: the oldest waiting ones are
  // merged away (the latest state always goes out). Only a line that stays
  // far slower than the rig for long fills it.
  static constexpr std::size_t kMaximoPendientes = ColaIntercambio::kMaximoPendientes;

  FuenteDispositivo(HiloIntercambio& hilo, Dispositivo& dispositivo);
  ~FuenteDispositivo() override;

  // Starts polling with no image, nothing waiting and no error.
  void Activar();
  // Stops polling; an exchange already under way still ends.
  void Desactivar();
  // Stops polling for a while (the PLC connection's steps have the thread
  // to themselves) and goes on where it stopped: the detector states handed
  // over and not yet written are written then.
  void Suspender();
  void Reanudar();
  // Forgets an error not yet handed out (one from a time when nothing was
  // to be exchanged).
  void DescartarError();
  bool Activa() const { return activa_; }

  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta& e) override;
  void EscribirDetectores(const Detectores& d) override;
  std::optional<std::string> Error() override;

  // Reads completed since the start; tests and benchmarks wait on it.
  long long Lecturas() const { return cola_.Lecturas(); }
  // Detector states queued and not yet written.
  std::size_t Pendientes() const { return cola_.Pendientes(); }
  // An error is waiting to be handed out: the device is no longer polled.
  bool Fallida() const { return cola_.Fallida(); }

  void Sondeo() override { cola_.Sondeo(); }
  void Fallo(const std::string& mensaje) override { cola_.Fallo(mensaje); }

 private:
  HiloIntercambio& hilo_;
  ColaIntercambio cola_;
  bool activa_ = false;  // window's thread only
};

}  // namespace enlace
