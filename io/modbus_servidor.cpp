#include "io/modbus_servidor.h"

#include "io/error.h"
#include "io/modbus_mapa.h"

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

void ServidorModbus::Fallar(const std::string& mensaje) {
  if (fallo_.empty()) fallo_ = mensaje.empty() ? "Error desconocido" : mensaje;
  throw ErrorMaqueta(fallo_);
}

void ServidorModbus::ComprobarFallo() const {
  if (!fallo_.empty()) throw ErrorMaqueta(fallo_);
}

OpcionesModbusRtu OpcionesModbusRtuEn(TPuertoSerie puerto) {
  OpcionesModbusRtu opciones;
  opciones.linea.dispositivo = RutaDispositivo(puerto);
  return opciones;
}

}  // namespace io
