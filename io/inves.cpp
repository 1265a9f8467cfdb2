#include "io/inves.h"

#include <utility>

namespace io {

namespace {

// Control register values.
constexpr std::uint8_t kPulsoA = 0x01;   // first half of a counting pulse
constexpr std::uint8_t kReposo = 0x04;   // idle; selects input group A
constexpr std::uint8_t kGrupoB = 0x05;   // selects input group B
constexpr std::uint8_t kPulsoB = 0x09;   // second half of a counting pulse
constexpr std::uint8_t kInicio1 = 0x0D;  // the initialisation sequence:
constexpr std::uint8_t kInicio3 = 0x00;  //   0D, 09, 00, 04, 0C
constexpr std::uint8_t kInicioFin = 0x0C;

std::uint8_t Bit(std::uint8_t byte, int bit) {
  return (byte >> bit) & 1;
}

}  // namespace

TInves::TInves(std::unique_ptr<RegistrosPuerto> registros) : registros_(std::move(registros)) {
  SetBaseHexLPT1("378");
}

void TInves::SetBaseHexLPT1(const std::string& texto) {
  base_hex_ = texto;
  // Eight digits reach the top of the 32-bit range: the addresses wrap round
  // there (the registers see only their low 16 bits anyway).
  const auto base = static_cast<std::uint32_t>(ConvertirHex(texto));
  puerto_datos_ = static_cast<int>(base);
  puerto_estado_ = static_cast<int>(base + 1);
  puerto_control_ = static_cast<int>(base + 2);
}

void TInves::EscribirPuerto(std::uint16_t direccion, std::uint8_t valor) {
  registros_->Escribir(direccion, valor);
}

std::uint8_t TInves::LeerPuerto(std::uint16_t direccion) {
  return registros_->Leer(direccion);
}

void TInves::Control(std::uint8_t valor) {
  EscribirPuerto(static_cast<std::uint16_t>(puerto_control_), valor);
}

void TInves::Pulsos(int cuantos) {
  for (int i = 0; i < cuantos; ++i) {
    Control(kPulsoA);
    Control(kPulsoB);
  }
}

std::uint8_t TInves::PatronSalidas() const {
  std::uint8_t patron = 0;
  for (int k = 0; k < 8; ++k) patron |= static_cast<std::uint8_t>(estado_salidas_[k] << k);
  return patron;
}

void TInves::EscribirDatosYReposo() {
  EscribirPuerto(static_cast<std::uint16_t>(puerto_datos_), PatronSalidas());
  Control(kReposo);
}

void TInves::InicializarInves() {
  Control(kInicio1);
  Control(kPulsoB);
  estado_salidas_.fill(0);
  Control(kInicio3);
  Control(kReposo);
  Control(kInicioFin);
}

void TInves::ComprobarSalida(int n) const {
  if (n < 1 || n > 10) throw ErrorMaqueta("no existe la salida " + std::to_string(n));
}

// Outputs 9 and 10 are a two-bit counter on the board (9 the low bit):
// every pulse counts it up by one, modulo 4.
void TInves::ActivarSalida(int n) {
  ComprobarSalida(n);
  std::uint8_t& salida = estado_salidas_[n - 1];
  if (n <= 8) {
    salida = 1;
    EscribirDatosYReposo();
  } else if (salida == 0) {
    salida = 1;
    Pulsos(n == 9 ? 1 : 2);
  }
  EscribirDatosYReposo();
}

void TInves::DesactivarSalida(int n) {
  ComprobarSalida(n);
  std::uint8_t& salida = estado_salidas_[n - 1];
  if (n <= 8) {
    salida = 0;
    EscribirDatosYReposo();
  } else if (salida == 1) {
    Pulsos(n == 9 ? 3 : 2);
    salida = 0;
  }
  EscribirDatosYReposo();
}

void TInves::LeerEntradas(EntradasInves& e) {
  const auto estado = static_cast<std::uint16_t>(puerto_estado_);
  Control(kReposo);
  const std::uint8_t a = LeerPuerto(estado);
  Control(kGrupoB);
  const std::uint8_t b = LeerPuerto(estado);
  Control(kReposo);
  for (int k = 0; k < 4; ++k) {
    e[k] = Bit(b, 3 + k);
    e[4 + k] = Bit(a, 3 + k);
  }
  e[8] = Bit(b, 7) ^ 1;
  e[9] = Bit(a, 7) ^ 1;
}

}  // namespace io
