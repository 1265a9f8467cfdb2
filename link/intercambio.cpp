#include "link/intercambio.h"

#include <utility>

#include "plc/hostlink.h"

namespace enlace {

void ColaIntercambio::Reiniciar() {
  std::lock_guard cerrojo(mutex_);
  imagen_.reset();
  pendientes_.clear();
  error_.reset();
}

std::optional<Senales> ColaIntercambio::Imagen() const {
  std::lock_guard cerrojo(mutex_);
  return imagen_;
}

void ColaIntercambio::Poner(const Detectores& d) {
  std::lock_guard cerrojo(mutex_);
  if (pendientes_.size() == kMaximoPendientes) pendientes_.pop_front();
  pendientes_.push_back(d);
}

std::optional<std::string> ColaIntercambio::TomarError() {
  std::lock_guard cerrojo(mutex_);
  return std::exchange(error_, std::nullopt);
}

bool ColaIntercambio::DescartarError() {
  std::lock_guard cerrojo(mutex_);
  const bool habia = error_.has_value();
  error_.reset();
  return habia;
}

std::size_t ColaIntercambio::Pendientes() const {
  std::lock_guard cerrojo(mutex_);
  return pendientes_.size();
}

bool ColaIntercambio::Fallida() const {
  std::lock_guard cerrojo(mutex_);
  return error_.has_value();
}

std::optional<Detectores> ColaIntercambio::SiguientePendiente() {
  std::lock_guard cerrojo(mutex_);
  if (pendientes_.empty()) return std::nullopt;
  const Detectores d = pendientes_.front();
  pendientes_.pop_front();
  return d;
}

void ColaIntercambio::Sondeo() {
  // Writes first: a detector change reaches the device before the next
  // read, as when the cycle did both in turn.
  while (const std::optional<Detectores> d = SiguientePendiente()) {
    dispositivo_.EscribirDetectores(*d);
  }
  const Senales s = dispositivo_.LeerSalidas();
  {
    std::lock_guard cerrojo(mutex_);
    imagen_ = s;
  }
  ++lecturas_;
}

void ColaIntercambio::Fallo(const std::string& mensaje) {
  std::lock_guard cerrojo(mutex_);
  error_ = mensaje;
}

}  // namespace enlace
