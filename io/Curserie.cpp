#include "io/Curserie.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "io/puertos.h"

namespace io {

std::string RutaDispositivo(TPuertoSerie puerto) {
  const int n = static_cast<int>(puerto);
  const std::string variable = "MAQUETA_COM" + std::to_string(n + 1);
  if (const char* ruta = std::getenv(variable.c_str()); ruta != nullptr && *ruta != '\0') {
    return ruta;
  }
  return "/dev/ttyS" + std::to_string(n);
}

AjustesLinea AjustesDe(TPuertoSerie puerto, TVelocidadPuerto velocidad, TParidad paridad,
                       TNBits bits, TBitsStop stop) {
  static constexpr int kBaudios[] = {2400, 9600, 19200};
  static constexpr ParidadLinea kParidades[] = {ParidadLinea::kNinguna, ParidadLinea::kPar,
                                                ParidadLinea::kImpar, ParidadLinea::kMarca,
                                                ParidadLinea::kEspacio};
  AjustesLinea a;
  a.dispositivo = RutaDispositivo(puerto);
  a.baudios = kBaudios[velocidad];
  a.bits_datos = 5 + static_cast<int>(bits);
  a.paridad = kParidades[paridad];
  a.bits_stop = stop == bs2 ? 2 : 1;
  return a;
}

TCurSerie::TCurSerie(std::unique_ptr<LineaSerie> linea) : linea_(std::move(linea)) {}

// A derived class closes in its own destructor: from here only the base
// Cerrar can run.
TCurSerie::~TCurSerie() {
  TCurSerie::Cerrar();
}

void TCurSerie::ComprobarCerrado(const char* mensaje) const {
  if (conectado_) throw ErrorMaqueta(mensaje);
}

void TCurSerie::SetParidad(TParidad valor) {
  ComprobarCerrado("CONECTADO: No es posible cambiar paridad");
  paridad_ = valor;
}

void TCurSerie::SetNBits(TNBits valor) {
  ComprobarCerrado("CONECTADO: No es posible cambiar nº de bits");
  nbits_ = valor;
}

void TCurSerie::SetNBitsStop(TBitsStop valor) {
  ComprobarCerrado("CONECTADO: No es posible cambiar bits de Stop");
  nbits_stop_ = valor;
}

void TCurSerie::SetPuertoSerie(TPuertoSerie valor) {
  ComprobarCerrado("Puerto conectado\rNo es posible cambiar\rde puerto");
  puerto_ = valor;
}

void TCurSerie::SetDispositivo(const std::string& ruta) {
  ComprobarCerrado("Puerto conectado\rNo es posible cambiar\rde puerto");
  if (!ruta.empty() && !RutaDispositivoValida(ruta)) {
    throw ErrorMaqueta("El dispositivo debe ser una ruta completa, como /dev/ttyUSB0");
  }
  dispositivo_ = ruta;
}

std::string TCurSerie::Ruta() const {
  return dispositivo_.empty() ? RutaDispositivo(puerto_) : dispositivo_;
}

void TCurSerie::SetVelocidad(TVelocidadPuerto valor) {
  ComprobarCerrado("Puerto conectado\rNo es posible cambiar\rla velocidad actual");
  velocidad_ = valor;
}

void TCurSerie::SetEspera(int valor) {
  ComprobarCerrado("Puerto conectado\rNo es posible cambiar\rla espera actual");
  if (valor < 0 || valor > 10000) throw ErrorMaqueta("La espera debe estar entre 0 y 10000");
  espera_ = valor;
}

void TCurSerie::Abrir() {
  if (conectado_) return;
  // Set first, so that Cerrar releases whatever a half-done opening took.
  conectado_ = true;
  fallo_apertura_.clear();
  try {
    AjustesLinea ajustes = AjustesDe(puerto_, velocidad_, paridad_, nbits_, nbits_stop_);
    ajustes.dispositivo = Ruta();
    ajustes.espera_escritura_ms = espera_;
    linea_->Abrir(ajustes);
    linea_abierta_ = true;
  } catch (const std::exception& error) {
    fallo_apertura_ = error.what();
    Cerrar();
  }
}

void TCurSerie::Cerrar() {
  if (!conectado_) return;
  linea_->Cerrar();
  linea_abierta_ = false;
  conectado_ = false;
}

// Also refuses while an opening is under way: nothing is written to, or
// read from, a device this component does not hold.
void TCurSerie::ComprobarConectado() const {
  if (!conectado_ || !linea_abierta_) throw ErrorMaqueta("No existe Conexión\rConecta primero");
}

// Runs an operation on the line; when the line has gone, releases the device
// before the error goes on.
template <typename F>
auto TCurSerie::Vigilado(F&& operacion) {
  ComprobarConectado();
  try {
    return operacion();
  } catch (const ErrorLineaPerdida&) {
    linea_->Cerrar();
    linea_abierta_ = false;
    conectado_ = false;
    throw;
  }
}

void TCurSerie::EscribirCadena(const std::string& cadena) {
  Vigilado([&] { linea_->Escribir(cadena); });
}

std::optional<char> TCurSerie::LeerByte(int espera_ms) {
  return Vigilado([&] { return linea_->LeerByte(espera_ms); });
}

void TCurSerie::LeerCadena(std::string& cadena) {
  const std::optional<char> c = LeerByte(espera_);
  cadena = c ? std::string(1, *c) : std::string();
}

void TCurSerie::Enviar(const std::string& cadena) {
  EscribirCadena(cadena + '\r');
}

void TCurSerie::Descartar() {
  Vigilado([&] { linea_->Descartar(); });
}

int TCurSerie::TiempoEnLinea(std::size_t caracteres) const {
  static constexpr long long kBaudios[] = {2400, 9600, 19200};
  const long long bits_por_caracter = 1 + (5 + static_cast<int>(nbits_)) +
                                      (paridad_ == tpSinParidad ? 0 : 1) +
                                      (nbits_stop_ == bs2 ? 2 : 1);
  const long long baudios = kBaudios[velocidad_];
  const long long bits = static_cast<long long>(caracteres) * bits_por_caracter;
  return static_cast<int>((bits * 1000 + baudios - 1) / baudios);
}

void TCurSerie::Recibir(std::string& cadena) {
  const int plazo = espera_ + TiempoEnLinea(kLongitudMaximaLinea + 1);
  RecibirHasta(cadena, Ahora() + std::chrono::milliseconds(plazo));
}

Instante TCurSerie::Ahora() const {
  return linea_->Ahora();
}

bool TCurSerie::RecibirHasta(std::string& cadena, Instante limite) {
  cadena.clear();
  ComprobarConectado();
  std::string linea;
  for (;;) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Ahora());
    if (resta.count() <= 0) return false;
    const std::optional<char> c =
        LeerByte(static_cast<int>(std::min<long long>(resta.count(), espera_)));
    if (!c) return false;
    if (*c == '\r') {
      cadena = std::move(linea);
      return true;
    }
    if (linea.size() == kLongitudMaximaLinea) return false;
    linea += *c;
  }
}

}  // namespace io
