#include "io/error.h"

#include <cerrno>
#include <cstdint>

namespace io {

namespace {

int ValorDigito(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text as the message shows it: a control character (a NUL would end
// the message there, a line feed break it) becomes '?'.
std::string Visible(std::string texto) {
  for (char& c : texto) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return texto;
}

}  // namespace

ErrorLineaPerdida::ErrorLineaPerdida() : ErrorMaqueta(kMensajeLineaPerdida) {}

int ConvertirHex(const std::string& texto) {
  const ErrorMaqueta error("'$" + Visible(texto) + "' is not a valid integer value");
  if (texto.empty()) throw error;
  std::uint32_t valor = 0;
  for (char c : texto) {
    const int digito = ValorDigito(c);
    if (digito < 0 || valor > 0x0FFFFFFFu) throw error;
    valor = valor * 16 + static_cast<std::uint32_t>(digito);
  }
  return static_cast<int>(valor);
}

CausaApertura ClasificarApertura(int causa) {
  switch (causa) {
    case EACCES:
    case EPERM:
      return CausaApertura::kPermiso;
    case EBUSY:
      return CausaApertura::kOcupado;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return CausaApertura::kNoExiste;
    case ENOTTY:
      return CausaApertura::kNoEsSerie;
    default:
      return CausaApertura::kOtra;
  }
}

}  // namespace io
