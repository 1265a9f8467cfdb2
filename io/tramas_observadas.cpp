#include "io/tramas_observadas.h"

#include <exception>
#include <utility>

namespace io {

namespace {

Instante Ahora() {
  return std::chrono::steady_clock::now();
}

// Longer than any Host Link reply (131 characters) and than what Recibir
// accepts: beyond this the bytes are noise, reported in pieces.
constexpr std::size_t kMaximoRecibido = 300;

}  // namespace

// ---- ColaTramas ----

ColaTramas::ColaTramas(std::size_t capacidad)
    : capacidad_(capacidad > 0 ? capacidad : 1), origen_(Ahora()) {}

void ColaTramas::Poner(EventoTrama evento) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  if (cola_.size() == capacidad_) {
    cola_.pop_front();
    ++perdidos_;
  }
  cola_.push_back(std::move(evento));
}

void ColaTramas::Trama(Sentido sentido, std::string bytes, Instante cuando) {
  if (!Activa()) return;
  EventoTrama e;
  e.tipo = EventoTrama::Tipo::kTrama;
  e.sentido = sentido;
  e.texto = std::move(bytes);
  e.cuando = cuando;
  Poner(std::move(e));
}

void ColaTramas::Fallo(std::string mensaje, Instante cuando) {
  if (!Activa()) return;
  EventoTrama e;
  e.tipo = EventoTrama::Tipo::kFallo;
  e.texto = std::move(mensaje);
  e.cuando = cuando;
  Poner(std::move(e));
}

void ColaTramas::Registro(AccesoRegistro acceso, Instante cuando) {
  if (!Activa()) return;
  EventoTrama e;
  e.tipo = EventoTrama::Tipo::kRegistro;
  e.sentido = acceso.lectura ? Sentido::kRecibida : Sentido::kEnviada;
  e.acceso = acceso;
  e.cuando = cuando;
  Poner(std::move(e));
}

void ColaTramas::TramaModbus(Sentido sentido, std::string bytes, std::string peticion,
                             TransporteModbus transporte, std::string cliente, Instante cuando) {
  if (!Activa()) return;
  EventoTrama e;
  e.tipo = EventoTrama::Tipo::kModbus;
  e.sentido = sentido;
  e.texto = std::move(bytes);
  e.peticion = std::move(peticion);
  e.transporte = transporte;
  e.cliente = std::move(cliente);
  e.cuando = cuando;
  Poner(std::move(e));
}

std::size_t ColaTramas::Sacar(std::vector<EventoTrama>& destino) {
  std::deque<EventoTrama> sacados;
  std::size_t perdidos;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    sacados.swap(cola_);
    perdidos = perdidos_;
    perdidos_ = 0;
  }
  destino.insert(destino.end(), std::make_move_iterator(sacados.begin()),
                 std::make_move_iterator(sacados.end()));
  return perdidos;
}

// ---- LineaObservada ----

LineaObservada::LineaObservada(std::unique_ptr<LineaSerie> linea, ObservadorTramas& observador)
    : linea_(std::move(linea)), observador_(observador) {}

void LineaObservada::Abrir(const AjustesLinea& ajustes) {
  recibidos_.clear();
  try {
    linea_->Abrir(ajustes);
  } catch (const std::exception& e) {
    observador_.Fallo(ajustes.dispositivo + ": " + e.what(), Ahora());
    throw;
  }
}

void LineaObservada::Escribir(std::string_view bytes) {
  // Whatever came before a command and was never ended by a CR is shown
  // as it stands before the command.
  if (!recibidos_.empty())
    observador_.Trama(Sentido::kRecibida, std::exchange(recibidos_, {}), Ahora());
  observador_.Trama(Sentido::kEnviada, std::string(bytes), Ahora());
  try {
    linea_->Escribir(bytes);
  } catch (const std::exception& e) {
    observador_.Fallo(e.what(), Ahora());
    throw;
  }
}

std::optional<char> LineaObservada::LeerByte(int espera_ms) {
  std::optional<char> c;
  try {
    c = linea_->LeerByte(espera_ms);
  } catch (const std::exception& e) {
    observador_.Fallo(e.what(), Ahora());
    throw;
  }
  if (!c) {
    const Instante ahora = Ahora();
    const std::string espera = std::to_string(espera_ms) + " ms";
    if (recibidos_.empty()) {
      observador_.Fallo("Sin respuesta en " + espera, ahora);
    } else {
      const std::size_t n = recibidos_.size();
      observador_.Trama(Sentido::kRecibida, std::exchange(recibidos_, {}), ahora);
      observador_.Fallo("Respuesta cortada: nada más en " + espera + " tras " + std::to_string(n) +
                            (n == 1 ? " carácter" : " caracteres"),
                        ahora);
    }
    return c;
  }
  recibidos_ += *c;
  if (*c == '\r' || recibidos_.size() >= kMaximoRecibido) {
    observador_.Trama(Sentido::kRecibida, std::exchange(recibidos_, {}), Ahora());
  }
  return c;
}

void LineaObservada::Cerrar() noexcept {
  recibidos_.clear();
  linea_->Cerrar();
}

// ---- RegistrosObservados ----

RegistrosObservados::RegistrosObservados(std::unique_ptr<RegistrosPuerto> registros,
                                         ObservadorTramas& observador)
    : registros_(std::move(registros)), observador_(observador) {}

void RegistrosObservados::Escribir(std::uint16_t direccion, std::uint8_t valor) {
  registros_->Escribir(direccion, valor);
  observador_.Registro({false, direccion, valor}, Ahora());
}

std::uint8_t RegistrosObservados::Leer(std::uint16_t direccion) {
  const std::uint8_t valor = registros_->Leer(direccion);
  observador_.Registro({true, direccion, valor}, Ahora());
  return valor;
}

}  // namespace io
