// Modbus frames read back into Spanish, for the frame monitor: what a
// request asks of the rig's map, what the reply says, and what an
// exception means. Addresses are given from 0, as they travel.
//
//   request  01 01 00 00 00 0A <CRC>   ->  "Leer las bobinas 0 a 9 (S0 a S9)"
//   its reply 01 01 02 05 00 <CRC>     ->  "Leer las bobinas 0 a 9: S0 y S2 activas"
//   request  01 06 00 00 00 03 <CRC>   ->  "Escribir el registro 0: 0003 → S0 y S1 activas"
//   reply    01 81 02 <CRC>            ->  "Leer las bobinas 10 a 11: rechazada. 02: ..."
//
// Pure functions over the bytes, as io/tramas.h is for Host Link.
#pragma once

#include <string>
#include <string_view>

namespace io {

enum class TransporteModbus { kTcp, kRtu };

// An exception code with what it means and, for those the simulator gives,
// what to do about it: "02: dirección fuera del mapa (...)". Knows 01 to 08,
// 0A and 0B; anything else is "XX: excepción desconocida".
std::string ExplicarExcepcionModbus(int codigo);

// The function a code names: "leer bobinas", "escribir un registro"...;
// "función 41" for a code it does not know, "código 81 (no es una función)"
// for 00 and 80 to FF.
std::string NombreFuncionModbus(int funcion);

struct TramaModbusDecodificada {
  std::string visible;      // the bytes in hexadecimal: "01 03 00 00 00 01 84 0A"
  std::string significado;  // Spanish meaning, with any fault found
  std::string crc;          // RTU: "correcto" or "incorrecto"; TCP: ""
  bool error = false;       // an exception, a bad CRC or header, a frame cut short
};

// A request as the server received it.
TramaModbusDecodificada DecodificarPeticionModbus(std::string_view bytes,
                                                  TransporteModbus transporte);

// A reply as the server sent it; `peticion` holds the request it answers
// ("" when not known), which gives the addresses of a read.
TramaModbusDecodificada DecodificarRespuestaModbus(std::string_view bytes,
                                                   std::string_view peticion,
                                                   TransporteModbus transporte);

// Either, for a monitor row: a request (`respuesta` false) or a reply to
// `peticion`, the meaning preceded by the TCP client's address when there
// is one ("127.0.0.1:40512: Leer las bobinas 0 a 9 (S0 a S9)").
TramaModbusDecodificada DecodificarModbus(bool respuesta, std::string_view bytes,
                                          std::string_view peticion, TransporteModbus transporte,
                                          std::string_view cliente);

}  // namespace io
