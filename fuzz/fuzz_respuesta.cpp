// The checks of a Host Link reply on any text: they either raise
// ErrorMaqueta or return the data between end code and FCS.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/Curplc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  static const char* const kCabeceras[] = {"RR", "WR", "KSCIO ", "KRCIO ", "KC", "SC", "MM", "TS"};
  if (n == 0) return 0;
  // The first byte picks the command, the rest is the reply line.
  const std::string cabecera = kCabeceras[datos[0] % 8];
  const std::string respuesta(reinterpret_cast<const char*>(datos + 1), n - 1);
  try {
    const std::string resultado = io::ComprobarRespuesta(cabecera, respuesta);
    if (respuesta.size() < 10 || resultado.size() != respuesta.size() - 10) std::abort();
  } catch (const io::ErrorMaqueta&) {
  }
  return 0;
}
