#include "link/dispositivo.h"

namespace enlace {

FuenteDispositivo::FuenteDispositivo(HiloIntercambio& hilo, Dispositivo& dispositivo)
    : hilo_(hilo), cola_(dispositivo) {}

FuenteDispositivo::~FuenteDispositivo() {
  hilo_.DejarDeSondear(this);
}

void FuenteDispositivo::Activar() {
  cola_.Reiniciar();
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
  // The failed device was dropped from the polls: it is tried afresh.
  if (cola_.DescartarError() && activa_) hilo_.Sondear(this);
}

std::optional<Senales> FuenteDispositivo::LeerSalidas(const sim::EstadoMaqueta&) {
  return cola_.Imagen();
}

void FuenteDispositivo::EscribirDetectores(const Detectores& d) {
  cola_.Poner(d);
  hilo_.Despertar();
}

std::optional<std::string> FuenteDispositivo::Error() {
  return cola_.TomarError();
}

}  // namespace enlace
