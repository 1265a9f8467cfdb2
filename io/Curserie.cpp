#include "io/Curserie.h"

#include <cstdlib>
#include <exception>
#include <utility>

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
  try {
    linea_->Abrir(AjustesDe(puerto_, velocidad_, paridad_, nbits_, nbits_stop_));
  } catch (const std::exception&) {
    Cerrar();
  }
}

void TCurSerie::Cerrar() {
  if (!conectado_) return;
  linea_->Cerrar();
  conectado_ = false;
}

void TCurSerie::ComprobarConectado() const {
  if (!conectado_) throw ErrorMaqueta("No existe Conexión\rConecta primero");
}

void TCurSerie::EscribirCadena(const std::string& cadena) {
  ComprobarConectado();
  linea_->Escribir(cadena);
}

void TCurSerie::LeerCadena(std::string& cadena) {
  ComprobarConectado();
  const std::optional<char> c = linea_->LeerByte(espera_);
  cadena = c ? std::string(1, *c) : std::string();
}

void TCurSerie::Enviar(const std::string& cadena) {
  EscribirCadena(cadena + '\r');
}

void TCurSerie::Recibir(std::string& cadena) {
  cadena.clear();
  std::string linea;
  std::string c;
  for (;;) {
    LeerCadena(c);
    if (c.empty()) return;
    if (c[0] == '\r') {
      cadena = std::move(linea);
      return;
    }
    if (linea.size() == kLongitudMaximaLinea) return;
    linea += c;
  }
}

}  // namespace io
