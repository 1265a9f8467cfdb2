// The plain values the cycle and the connection modes hand to the window:
// the signal images, the captions of the two lamp panels and what the mode
// controls must show. No widget is named here; the window maps each field
// onto its control.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "sim/estado.h"

namespace enlace {

// S0..S9 as the driving source gives them, and D0..D7.
using Senales = std::array<bool, 10>;
using Detectores = std::array<bool, 8>;

// The captions of the input-lamp panel and of the output panel for one
// connection mode.
struct Rotulos {
  std::string titulo_entradas;          // Label9
  std::string subtitulo_entradas;       // Label24
  std::array<std::string, 8> entradas;  // beside the lamps of D0..D7
  std::string titulo_salidas;           // Label20
  std::string subtitulo_salidas;        // Label23
  std::array<std::string, 10> salidas;  // the captions of S0..S9
  bool operator==(const Rotulos&) const = default;
};

// The lamp captions of one panel: the prefix and the signal's number,
// counted from `primero`.
template <std::size_t N>
std::array<std::string, N> Numerados(const std::string& prefijo, int primero = 0) {
  std::array<std::string, N> rotulos;
  for (std::size_t k = 0; k < N; ++k) {
    rotulos[k] = prefijo + std::to_string(static_cast<int>(k) + primero);
  }
  return rotulos;
}

// What a mode change asks of the mode controls. An empty field leaves its
// control as it is.
struct VistaModo {
  std::optional<std::string> modelo;  // "Modelo: ..." line of the status box
  std::optional<std::string> estado;  // "Estado: ..." line
  std::optional<std::string> puerto;  // caption of the "Comunicación:" button
  std::optional<bool> puerto_activo;  // whether that button is enabled
  std::optional<bool> demo;           // true: "Demo" enabled; false: disabled and stopped
  std::optional<Rotulos> rotulos;     // the captions of both panels
  bool manual_pulsado = false;        // show the manual button pressed
};

}  // namespace enlace
