#include "io/error.h"

#include <cstdint>

namespace io {

namespace {

int ValorDigito(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int ConvertirHex(const std::string& texto) {
  const ErrorMaqueta error("'$" + texto + "' is not a valid integer value");
  if (texto.empty()) throw error;
  std::uint32_t valor = 0;
  for (char c : texto) {
    const int digito = ValorDigito(c);
    if (digito < 0 || valor > 0x0FFFFFFFu) throw error;
    valor = valor * 16 + static_cast<std::uint32_t>(digito);
  }
  return static_cast<int>(valor);
}

}  // namespace io
