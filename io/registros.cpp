#include "io/registros.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "io/error.h"

namespace io {

namespace {

enum Registro { kDatos = 0, kEstado = 1, kControl = 2 };

int RegistroDe(std::uint16_t direccion) {
  return direccion & 3;
}

}  // namespace

int LlamadasPpdev::Abrir(const std::string& dispositivo) {
  return ::open(dispositivo.c_str(), O_RDWR | O_CLOEXEC);
}

int LlamadasPpdev::Ioctl(int fd, unsigned long peticion, unsigned char* byte) {
  return ::ioctl(fd, peticion, byte);
}

void LlamadasPpdev::Cerrar(int fd) {
  ::close(fd);
}

RegistrosPpdev::RegistrosPpdev(std::string dispositivo, std::unique_ptr<LlamadasPpdev> llamadas)
    : llamadas_(llamadas ? std::move(llamadas) : std::make_unique<LlamadasPpdev>()),
      dispositivo_(std::move(dispositivo)) {}

RegistrosPpdev::~RegistrosPpdev() {
  if (fd_ < 0) return;
  llamadas_->Ioctl(fd_, PPRELEASE, nullptr);
  llamadas_->Cerrar(fd_);
}

void RegistrosPpdev::AbrirSiHaceFalta() {
  if (intentado_) return;
  intentado_ = true;
  fd_ = llamadas_->Abrir(dispositivo_);
  if (fd_ >= 0 && llamadas_->Ioctl(fd_, PPCLAIM, nullptr) == 0) return;
  const int causa = errno;
  if (fd_ >= 0) llamadas_->Cerrar(fd_);
  fd_ = -1;
  const std::string mensaje = MensajePuertoParalelo(dispositivo_, causa);
  std::string linea = mensaje;
  std::replace(linea.begin(), linea.end(), '\r', ' ');
  std::cerr << "maqueta: " << linea << "\n";
  if (aviso_) aviso_(mensaje);
}

std::string MensajePuertoParalelo(const std::string& dispositivo, int causa) {
  std::string porque, remedio;
  switch (ClasificarApertura(causa)) {
    case CausaApertura::kPermiso:
      porque = "permiso denegado";
      remedio = "Añade tu usuario al grupo lp (sudo adduser $USER lp) y vuelve a iniciar la sesión";
      break;
    case CausaApertura::kNoExiste:
      porque = "el puerto no existe";
      remedio =
          "Comprueba que el ordenador tiene puerto paralelo y que el módulo ppdev está cargado "
          "(sudo modprobe ppdev)";
      break;
    case CausaApertura::kOcupado:
      porque = "otro programa está usando el puerto";
      remedio = "Ciérralo y vuelve a elegir la controladora";
      break;
    case CausaApertura::kNoEsSerie:
    case CausaApertura::kOtra:
      porque = "error " + std::to_string(causa) + " (" + std::strerror(causa) + ")";
      break;
  }
  std::string mensaje = "No se pudo usar el puerto paralelo " + dispositivo + ": " + porque +
                        "; la controladora queda desconectada.";
  if (!remedio.empty()) mensaje += "\r" + remedio;
  return mensaje;
}

bool RegistrosPpdev::Presente() {
  AbrirSiHaceFalta();
  return fd_ >= 0;
}

void RegistrosPpdev::Escribir(std::uint16_t direccion, std::uint8_t valor) {
  if (!Presente()) return;
  unsigned char byte = valor;
  switch (RegistroDe(direccion)) {
    case kDatos:
      llamadas_->Ioctl(fd_, PPWDATA, &byte);
      break;
    case kControl:
      llamadas_->Ioctl(fd_, PPWCONTROL, &byte);
      break;
    default:
      break;  // the status register is read-only
  }
}

std::uint8_t RegistrosPpdev::Leer(std::uint16_t direccion) {
  if (!Presente()) return kEstadoSinEntradas;
  unsigned char byte = kEstadoSinEntradas;
  switch (RegistroDe(direccion)) {
    case kDatos:
      llamadas_->Ioctl(fd_, PPRDATA, &byte);
      break;
    case kEstado:
      llamadas_->Ioctl(fd_, PPRSTATUS, &byte);
      break;
    case kControl:
      llamadas_->Ioctl(fd_, PPRCONTROL, &byte);
      break;
    default:
      break;
  }
  return byte;
}

std::string RutaPuertoParalelo() {
  const char* ruta = std::getenv("MAQUETA_LPT1");
  return ruta != nullptr && *ruta != '\0' ? ruta : "/dev/parport0";
}

std::unique_ptr<RegistrosPuerto> CrearRegistrosPpdev() {
  return std::make_unique<RegistrosPpdev>(RutaPuertoParalelo());
}

void RegistrosSimulados::Escribir(std::uint16_t direccion, std::uint8_t valor) {
  std::lock_guard cerrojo(mutex_);
  accesos_.push_back({false, direccion, valor});
  ultimo_escrito_[direccion] = valor;
  if (RegistroDe(direccion) == kControl) ultimo_control_ = valor;
}

std::uint8_t RegistrosSimulados::Leer(std::uint16_t direccion) {
  std::lock_guard cerrojo(mutex_);
  std::uint8_t valor = 0;
  if (RegistroDe(direccion) != kEstado) {
    const auto it = ultimo_escrito_.find(direccion);
    if (it != ultimo_escrito_.end()) valor = it->second;
  } else if (!cola_estados_.empty()) {
    valor = cola_estados_.front();
    cola_estados_.pop_front();
  } else {
    const auto it = estado_con_control_.find(static_cast<std::uint8_t>(ultimo_control_));
    valor =
        ultimo_control_ >= 0 && it != estado_con_control_.end() ? it->second : kEstadoSinEntradas;
  }
  accesos_.push_back({true, direccion, valor});
  return valor;
}

void RegistrosSimulados::EncolarEstados(const std::vector<std::uint8_t>& valores) {
  std::lock_guard cerrojo(mutex_);
  cola_estados_.insert(cola_estados_.end(), valores.begin(), valores.end());
}

void RegistrosSimulados::EstadoConControl(std::uint8_t control, std::uint8_t estado) {
  std::lock_guard cerrojo(mutex_);
  estado_con_control_[control] = estado;
}

void RegistrosSimulados::PonerEntradas(const EntradasInves& e) {
  // Group A (control 04) carries inputs 5 to 8 on bits 3 to 6 and input 10
  // on BUSY; group B (control 05) inputs 1 to 4 and input 9. BUSY reads
  // inverted: a high input shows as 0.
  const auto grupo = [&](int primero, int busy) {
    std::uint8_t estado = e[busy] ? 0 : 0x80;
    for (int k = 0; k < 4; ++k)
      estado |= static_cast<std::uint8_t>((e[primero + k] ? 1 : 0) << (3 + k));
    return estado;
  };
  std::lock_guard cerrojo(mutex_);
  estado_con_control_[0x04] = grupo(4, 9);
  estado_con_control_[0x05] = grupo(0, 8);
}

std::vector<AccesoRegistro> RegistrosSimulados::Accesos() const {
  std::lock_guard cerrojo(mutex_);
  return accesos_;
}

void RegistrosSimulados::BorrarEscrituras() {
  std::lock_guard cerrojo(mutex_);
  accesos_.clear();
}

std::vector<EscrituraRegistro> RegistrosSimulados::Escrituras() const {
  std::lock_guard cerrojo(mutex_);
  std::vector<EscrituraRegistro> escrituras;
  for (const AccesoRegistro& a : accesos_) {
    if (!a.lectura) escrituras.push_back({a.direccion, a.valor});
  }
  return escrituras;
}

}  // namespace io
