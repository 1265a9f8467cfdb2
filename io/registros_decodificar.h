// The controller board's register accesses read back into Spanish, for the
// frame monitor in board mode: what a byte written to the data or control
// register commands, and which inputs a status read shows.
//
//   write 09 to data 378     ->  "Salidas 1 a 8: 1 y 4 encendidas (D0 y D3)"
//   write 05 to control 37A  ->  "Elegir el grupo B de entradas (1 a 4 y 9)"
//   read 70 from status 379  ->  "Grupo B: entradas 2, 3, 4 y 9 altas (S1, S2, S3 y S8)"
//
// A status read shows the group chosen by the last control write, so the
// decoder follows the accesses in order.
#pragma once

#include <string>

#include "io/registros.h"

namespace io {

struct RegistroDecodificado {
  std::string visible;      // "datos 378 = 09", "estado 379 = 70"
  std::string significado;  // Spanish meaning
  bool error = false;       // an address outside the board's three registers
};

class DecodificadorRegistros {
 public:
  // `base`: the data register's address (hexadecimal 378 unless changed).
  explicit DecodificadorRegistros(int base = 0x378) : base_(base) {}
  void PonerBase(int base) { base_ = base; }

  RegistroDecodificado Decodificar(const AccesoRegistro& acceso);

 private:
  int base_;
  int control_ = -1;  // the last byte written to the control register
};

}  // namespace io
