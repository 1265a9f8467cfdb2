// TInves: the Investronica controller board on LPT1. Ten outputs switched one
// at a time (1 to 8 on the data register, 9 and 10 through counting pulses
// on the control register) and ten inputs read together from the status
// register in two groups. No handshake, no time-outs, no detection of the
// board: the registers go through a RegistrosPuerto (ppdev by default).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "io/error.h"
#include "io/registros.h"

namespace io {

class TInves {
 public:
  // Base "378": data 378, status 379, control 37A. Touches no register.
  explicit TInves(std::unique_ptr<RegistrosPuerto> registros = CrearRegistrosPpdev());

  const std::string& BaseHexLPT1() const { return base_hex_; }
  // Stores the text, then the three addresses from it read as hexadecimal;
  // on a text that is not hexadecimal raises the conversion error and the
  // addresses keep their old values.
  void SetBaseHexLPT1(const std::string& texto);
  int PuertoDatos() const { return puerto_datos_; }
  int PuertoEstado() const { return puerto_estado_; }
  int PuertoControl() const { return puerto_control_; }
  // Last state commanded for output n (1 to 10): 1 on, 0 off.
  std::uint8_t EstadoSalidas(int n) const { return estado_salidas_.at(n - 1); }

  void InicializarInves();
  // Outputs 1 to 10; any other number raises "no existe la salida " + n and
  // touches nothing.
  void ActivarSalida(int n);
  void DesactivarSalida(int n);
  void LeerEntradas(EntradasInves& entradas);

  void EscribirPuerto(std::uint16_t direccion, std::uint8_t valor);
  std::uint8_t LeerPuerto(std::uint16_t direccion);

 private:
  void ComprobarSalida(int n) const;
  std::uint8_t PatronSalidas() const;
  void EscribirDatosYReposo();
  void Control(std::uint8_t valor);
  void Pulsos(int cuantos);

  std::unique_ptr<RegistrosPuerto> registros_;
  std::string base_hex_;
  int puerto_datos_ = 0;
  int puerto_control_ = 0;
  int puerto_estado_ = 0;
  std::array<std::uint8_t, 10> estado_salidas_{};
};

}  // namespace io
