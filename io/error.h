// The one exception type of the device components, and the integer
// conversion of hexadecimal texts typed by the user or read from a PLC.
#pragma once

#include <stdexcept>
#include <string>

namespace io {

// Every failure of io/ raises this type; what() is the Spanish message shown
// to the user as it stands ("\r" breaks the line in a message box).
class ErrorMaqueta : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The serial line went away under an open port (a USB adapter unplugged,
// the other end of a pseudo-terminal closed). TCurSerie has already released
// the device when this reaches the caller: Conectado() is false, and the same
// device opens again once it is back.
class ErrorLineaPerdida : public ErrorMaqueta {
 public:
  ErrorLineaPerdida();
};

inline constexpr char kMensajeLineaPerdida[] =
    "Se perdió la conexión con el puerto serie (¿se desconectó el adaptador?)";

// Why a device did not open, from the errno of the failure, in the groups
// that the messages to the user tell apart.
enum class CausaApertura { kPermiso, kOcupado, kNoExiste, kNoEsSerie, kOtra };
CausaApertura ClasificarApertura(int causa);

// Reads `texto` as a hexadecimal number the way the original program did:
// the conversion of "$" + texto. Accepts one to eight hexadecimal digits, in
// either case, and nothing else (no sign, no blanks); eight digits wrap into
// the signed 32-bit range. Anything else raises
// "'$texto' is not a valid integer value", with any control character of
// the text shown as '?'.
int ConvertirHex(const std::string& texto);

}  // namespace io
