// The table of a program's words with their live values, as the program
// window shows it beside the ladder: each word the program names, what it
// is for, the names the program gives its bits, and its value now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plc/escalera.h"
#include "plc/memoria.h"
#include "plc/programa.h"

namespace enlace {

struct FilaPalabra {
  plc::PalabraUsada palabra;
  std::string nombre;   // "000", "HR 10", "TIM 000"
  std::string uso;      // "entradas", "temporizador, consigna #0020"...
  std::string nombres;  // "00 marcha, 01 paro": the program's names of its bits
};

// The rows for `programa`, read from `texto` (whose symbols name the bits),
// in PalabrasUsadas' order.
std::vector<FilaPalabra> TablaPalabras(const plc::Programa& programa, const std::string& texto);

// A word's value as the table shows it: its bits in groups of four and its
// hexadecimal ("0000 0000 0000 0101   #0005"), and the bits held forced
// when any is; a timer's or counter's present value and completion flag.
std::string ValorPalabra(const plc::Memoria& memoria, const plc::PalabraUsada& palabra);

// "#00FF": what «Cambiar valor…» offers to start from.
std::string TextoHex(std::uint16_t valor);

}  // namespace enlace
