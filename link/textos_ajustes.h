// How a setting's value is written as text, and the keys of the drawing
// options, the names, the speeds and the hints: the desktop's settings file
// and the web page's store write them alike. Plain C++, for both.
#pragma once

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "sim/estado.h"

namespace enlace {

// A whole number between minimo and maximo, spaces and tabs around it
// allowed.
inline std::optional<int> LeerEntero(const std::string& texto, int minimo, int maximo) {
  std::string t = texto;
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  int valor = 0;
  const auto [fin, error] = std::from_chars(t.data(), t.data() + t.size(), valor);
  if (t.empty() || error != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  if (valor < minimo || valor > maximo) return std::nullopt;
  return valor;
}

inline std::string TextoBooleano(bool valor) {
  return valor ? "true" : "false";
}

inline std::optional<bool> LeerBooleano(const std::string& texto) {
  if (texto == "true") return true;
  if (texto == "false") return false;
  return std::nullopt;
}

// Colours as "#RRGGBB".
inline std::string TextoColor(sim::Color c) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return texto;
}

inline std::optional<sim::Color> LeerColor(const std::string& texto) {
  if (texto.size() != 7 || texto[0] != '#') return std::nullopt;
  unsigned valor = 0;
  const auto [fin, error] = std::from_chars(texto.data() + 1, texto.data() + 7, valor, 16);
  if (error != std::errc() || fin != texto.data() + 7) return std::nullopt;
  return static_cast<sim::Color>(valor);
}

// The drawing flags in the order of the "Dibujar" submenu.
inline constexpr std::pair<const char*, bool sim::OpcionesDibujo::*> kClavesDibujo[] = {
    {"ver/base", &sim::OpcionesDibujo::DibujarBase},
    {"ver/grua", &sim::OpcionesDibujo::DibujarGrua},
    {"ver/brazo", &sim::OpcionesDibujo::DibujarBrazo},
    {"ver/mano", &sim::OpcionesDibujo::DibujarMano},
    {"ver/independientes", &sim::OpcionesDibujo::Independientes},
    {"ver/aire", &sim::OpcionesDibujo::DibujarAire},
    {"ver/nombres", &sim::OpcionesDibujo::DibujarNombres},
    {"ver/actuadores_transparentes", &sim::OpcionesDibujo::ActuadoresTransparentes}};

// The colours in the order of the "Colores" submenu.
inline constexpr std::pair<const char*, sim::Color sim::OpcionesDibujo::*> kClavesColores[] = {
    {"colores/piezas", &sim::OpcionesDibujo::ColorPieza},
    {"colores/embolos", &sim::OpcionesDibujo::ColorEmbolo},
    {"colores/aire", &sim::OpcionesDibujo::ColorAire},
    {"colores/aire_comprimido", &sim::OpcionesDibujo::ColorAireComprimido}};

inline std::string ClaveNombre(std::size_t actuador) {
  return "nombres/actuador" + std::to_string(actuador + 1);
}
inline std::string ClaveVelocidad(std::size_t salida) {
  return "velocidad/salida" + std::to_string(salida);
}
inline constexpr const char* kClaveAyuda = "ver/ayuda_en_pantalla";

}  // namespace enlace
