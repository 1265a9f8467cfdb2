#include "io/registros_decodificar.h"

#include <cstdio>
#include <vector>

namespace io {

namespace {

std::string Hex(unsigned valor, int digitos) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%0*X", digitos, valor);
  return texto;
}

std::string Lista(const std::vector<std::string>& cosas) {
  std::string s;
  for (std::size_t i = 0; i < cosas.size(); ++i) {
    if (i > 0) s += i + 1 == cosas.size() ? " y " : ", ";
    s += cosas[i];
  }
  return s;
}

// What each control value the driver writes does.
std::string SignificadoControl(std::uint8_t valor, int anterior) {
  switch (valor) {
    case 0x00:
      return "Inicialización, paso 3";
    case 0x01:
      return "Pulso de cuenta de las salidas 9 y 10, primera mitad";
    case 0x04:
      return "Reposo; elige el grupo A de entradas (5 a 8 y 10)";
    case 0x05:
      return "Elegir el grupo B de entradas (1 a 4 y 9)";
    case 0x09:
      return anterior == 0x0D ? "Inicialización, paso 2"
                              : "Pulso de cuenta de las salidas 9 y 10, segunda mitad";
    case 0x0C:
      return "Inicialización, último paso";
    case 0x0D:
      return "Inicialización, primer paso";
    default:
      return "Valor de control sin uso en la controladora";
  }
}

// Outputs 1 to 8 carry D0 to D7.
std::string SignificadoDatos(std::uint8_t valor) {
  std::vector<std::string> salidas, detectores;
  for (int k = 0; k < 8; ++k) {
    if (valor & (1 << k)) {
      salidas.push_back(std::to_string(k + 1));
      detectores.push_back("D" + std::to_string(k));
    }
  }
  if (salidas.empty()) return "Salidas 1 a 8: todas apagadas";
  return "Salidas 1 a 8: " + Lista(salidas) +
         (salidas.size() == 1 ? " encendida (" : " encendidas (") + Lista(detectores) + ")";
}

// Group A (control 04): status bits 3 to 6 are inputs 5 to 8, bit 7
// (inverted) input 10. Group B (control 05): inputs 1 to 4, and 9.
std::string SignificadoEstado(std::uint8_t valor, int control) {
  if (control != 0x04 && control != 0x05) {
    return "Lectura del estado sin grupo de entradas elegido";
  }
  const bool grupoA = control == 0x04;
  const int primera = grupoA ? 5 : 1;
  std::vector<std::string> entradas, salidas;
  for (int b = 0; b < 4; ++b) {
    if (valor & (1 << (3 + b))) {
      entradas.push_back(std::to_string(primera + b));
      salidas.push_back("S" + std::to_string(primera - 1 + b));
    }
  }
  if (!(valor & 0x80)) {
    entradas.push_back(grupoA ? "10" : "9");
    salidas.push_back(grupoA ? "S9" : "S8");
  }
  const std::string grupo = grupoA ? "Grupo A: " : "Grupo B: ";
  if (entradas.empty()) return grupo + "ninguna entrada alta";
  return grupo + (entradas.size() == 1 ? "entrada " : "entradas ") + Lista(entradas) +
         (entradas.size() == 1 ? " alta (" : " altas (") + Lista(salidas) + ")";
}

}  // namespace

RegistroDecodificado DecodificadorRegistros::Decodificar(const AccesoRegistro& a) {
  RegistroDecodificado d;
  const int desplazamiento = static_cast<int>(a.direccion) - (base_ & 0xFFFF);
  const std::string direccion = Hex(a.direccion, 3);
  const std::string valor = Hex(a.valor, 2);
  static constexpr const char* kNombres[] = {"datos", "estado", "control"};
  if (desplazamiento < 0 || desplazamiento > 2) {
    d.visible = direccion + " = " + valor;
    d.significado = "Dirección " + direccion + " fuera de la controladora (base " +
                    Hex(static_cast<unsigned>(base_ & 0xFFFF), 3) + ")";
    d.error = true;
    return d;
  }
  d.visible = std::string(kNombres[desplazamiento]) + " " + direccion + " = " + valor;
  if (a.lectura) {
    d.significado = desplazamiento == 1
                        ? SignificadoEstado(a.valor, control_)
                        : "Lectura del registro de " + std::string(kNombres[desplazamiento]);
  } else if (desplazamiento == 0) {
    d.significado = SignificadoDatos(a.valor);
  } else if (desplazamiento == 2) {
    d.significado = SignificadoControl(a.valor, control_);
    control_ = a.valor;
  } else {
    d.significado = "Escritura en el registro de estado, que es de solo lectura";
    d.error = true;
  }
  return d;
}

}  // namespace io
