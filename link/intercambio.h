// The exchange with a device that drives the rig, without any thread: the
// blocking half of the device, and the queue between it and the cycle. The
// desktop runs the queue's Sondeo on its exchange thread (FuenteDispositivo),
// the web page between the page's cycles, awaiting the line; both keep the
// same order: the detector states in the order the cycle handed them, then
// a read of the outputs.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "link/senales.h"

namespace enlace {

// The blocking half of a device, called only where the exchange runs.
class Dispositivo {
 public:
  virtual ~Dispositivo() = default;
  virtual Senales LeerSalidas() = 0;
  virtual void EscribirDetectores(const Detectores& d) = 0;
};

// The latest output image read, the detector states waiting to be written
// and the error that stopped the exchange. Poner, Imagen and TomarError are
// the cycle's side; Sondeo and Fallo the exchange's. Safe to use from two
// threads; no lock is held while the device is called.
class ColaIntercambio {
 public:
  // Detector states waiting beyond this many: the oldest waiting ones are
  // merged away (the latest state always goes out). Only a line that stays
  // far slower than the rig for long fills it.
  static constexpr std::size_t kMaximoPendientes = 256;

  explicit ColaIntercambio(Dispositivo& dispositivo) : dispositivo_(dispositivo) {}

  // No image, nothing waiting and no error.
  void Reiniciar();
  std::optional<Senales> Imagen() const;
  void Poner(const Detectores& d);
  // The error since the last call, handed out once.
  std::optional<std::string> TomarError();
  // Forgets an error not yet handed out; true when there was one.
  bool DescartarError();

  // One exchange: every detector state waiting, in order, then a read of the
  // outputs into the image. The device's errors go on to the caller.
  void Sondeo();
  // Sondeo raised: keeps the message for TomarError.
  void Fallo(const std::string& mensaje);

  long long Lecturas() const { return lecturas_.load(); }
  std::size_t Pendientes() const;
  bool Fallida() const;

 private:
  std::optional<Detectores> SiguientePendiente();

  Dispositivo& dispositivo_;
  mutable std::mutex mutex_;
  std::optional<Senales> imagen_;
  std::deque<Detectores> pendientes_;
  std::optional<std::string> error_;
  std::atomic<long long> lecturas_{0};
};

}  // namespace enlace
