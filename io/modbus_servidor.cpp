#include "io/modbus_servidor.h"

#include <cstdio>

#include "io/error.h"
#include "io/modbus_mapa.h"
#include "io/tramas_observadas.h"

namespace io {

ServidorModbus::ServidorModbus()
    : mapa_(std::make_unique<MapaModbus>()), ultima_peticion_(Reloj::now()) {}

ServidorModbus::~ServidorModbus() = default;

SalidasModbus ServidorModbus::Salidas() const {
  return mapa_->Salidas();
}

void ServidorModbus::PonerDetectores(const DetectoresModbus& detectores) {
  mapa_->PonerDetectores(detectores);
}

std::uint16_t ServidorModbus::Pilotos() const {
  return mapa_->Pilotos();
}

void ServidorModbus::PonerPanel(std::uint16_t entradas) {
  mapa_->PonerPanel(entradas);
}

EstadoModbus ServidorModbus::Estado() const {
  std::lock_guard cerrojo(mutex_);
  EstadoModbus estado = estado_;
  estado.sin_peticiones =
      std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - ultima_peticion_);
  return estado;
}

std::chrono::milliseconds ServidorModbus::SinPeticiones() const {
  std::lock_guard cerrojo(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - ultima_peticion_);
}

void ServidorModbus::Anotar(ResultadoTrama resultado) {
  std::lock_guard cerrojo(mutex_);
  switch (resultado) {
    case ResultadoTrama::kRespondida:
    case ResultadoTrama::kDifundida:
      ++estado_.peticiones;
      ultima_peticion_ = Reloj::now();
      break;
    case ResultadoTrama::kAjena:
      ++estado_.ajenas;
      break;
    case ResultadoTrama::kDefectuosa:
      ++estado_.defectuosas;
      break;
    case ResultadoTrama::kIncompleta:
      break;
  }
}

void ServidorModbus::AnotarClientes(int clientes) {
  std::lock_guard cerrojo(mutex_);
  estado_.clientes = clientes;
}

void ServidorModbus::AnotarDesalojado() {
  std::lock_guard cerrojo(mutex_);
  ++estado_.desalojados;
}

void ServidorModbus::AnotarRechazado() {
  std::lock_guard cerrojo(mutex_);
  ++estado_.rechazados;
}

void ServidorModbus::Fallar(const std::string& mensaje) {
  if (fallo_.empty()) fallo_ = mensaje.empty() ? "Error desconocido" : mensaje;
  throw ErrorMaqueta(fallo_);
}

void ServidorModbus::ComprobarFallo() const {
  if (!fallo_.empty()) throw ErrorMaqueta(fallo_);
}

void ServidorModbus::Informar(TransporteModbus transporte, const std::string& cliente,
                              const std::uint8_t* recibida, std::size_t n,
                              const std::string& respuesta) {
  if (observador_ == nullptr || n == 0) return;
  const auto ahora = Reloj::now();
  std::string peticion(reinterpret_cast<const char*>(recibida), n);
  if (!respuesta.empty()) {
    observador_->TramaModbus(Sentido::kRecibida, peticion, "", transporte, cliente, ahora);
    observador_->TramaModbus(Sentido::kEnviada, respuesta, std::move(peticion), transporte, cliente,
                             ahora);
  } else {
    observador_->TramaModbus(Sentido::kRecibida, std::move(peticion), "", transporte, cliente,
                             ahora);
  }
}

void ServidorModbus::InformarFallo(const std::string& mensaje) {
  if (observador_ != nullptr) observador_->Fallo(mensaje, Reloj::now());
}

std::string TextoSegundos(std::chrono::milliseconds tiempo) {
  const long long ms = tiempo.count();
  std::string texto = std::to_string(ms / 1000);
  if (const long long resto = ms % 1000; resto != 0) {
    char decimales[8];
    std::snprintf(decimales, sizeof decimales, "%03lld", resto);
    std::string d = decimales;
    while (d.back() == '0') d.pop_back();
    texto += "," + d;
  }
  return texto + " s";
}

OpcionesModbusRtu OpcionesModbusRtuEn(TPuertoSerie puerto) {
  OpcionesModbusRtu opciones;
  opciones.linea.dispositivo = RutaDispositivo(puerto);
  return opciones;
}

}  // namespace io
