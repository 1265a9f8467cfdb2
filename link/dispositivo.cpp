#include "link/dispositivo.h"

namespace enlace {

FuenteDispositivo::FuenteDispositivo(HiloIntercambio& hilo, Dispositivo& dispositivo)
    : hilo_(hilo), dispositivo_(dispositivo) {}

FuenteDispositivo::~FuenteDispositivo() {
  hilo_.DejarDeSondear(this);
}

void FuenteDispositivo::Activar() {
  {
    std::lock_guard cerrojo(mutex_);
    imagen_.reset();
    pendientes_.clear();
    error_.reset();
  }
  activa_ = true;
  hilo_.Sondear(this);
}

void FuenteDispositivo::Desactivar() {
  activa_ = false;
  hilo_.DejarDeSondear(this);
}

void FuenteDispositivo::Suspender() {
  hilo_.DejarDeSondear(this);
}

void FuenteDispositivo::Reanudar() {
  if (activa_) hilo_.Sondear(this);
}

void FuenteDispositivo::DescartarError() {
  {
    std::lock_guard cerrojo(mutex_);
    if (!error_) return;
    error_.reset();
  }
  // The failed device was dropped from the polls: it is tried afresh.
  if (activa_) hilo_.Sondear(this);
}

std::optional<Senales> FuenteDispositivo::LeerSalidas(const sim::EstadoMaqueta&) {
  std::lock_guard cerrojo(mutex_);
  return imagen_;
}

void FuenteDispositivo::EscribirDetectores(const Detectores& d) {
  {
    std::lock_guard cerrojo(mutex_);
    if (pendientes_.size() == kMaximoPendientes) pendientes_.pop_front();
    pendientes_.push_back(d);
  }
  hilo_.Despertar();
}

std::optional<std::string> FuenteDispositivo::Error() {
  std::lock_guard cerrojo(mutex_);
  return std::exchange(error_, std::nullopt);
}

std::size_t FuenteDispositivo::Pendientes() const {
  std::lock_guard cerrojo(mutex_);
  return pendientes_.size();
}

bool FuenteDispositivo::Fallida() const {
  std::lock_guard cerrojo(mutex_);
  return error_.has_value();
}

std::optional<Detectores> FuenteDispositivo::SiguientePendiente() {
  std::lock_guard cerrojo(mutex_);
  if (pendientes_.empty()) return std::nullopt;
  const Detectores d = pendientes_.front();
  pendientes_.pop_front();
  return d;
}

void FuenteDispositivo::Sondeo() {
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

void FuenteDispositivo::Fallo(const std::string& mensaje) {
  std::lock_guard cerrojo(mutex_);
  error_ = mensaje;
}

}  // namespace enlace
