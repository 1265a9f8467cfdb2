// The command line of maqueta on any arguments (the data split at NUL
// bytes): every reading either succeeds or gives a message, and the answer
// before the window (help, version, or the error and status 2) never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/opciones.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::vector<std::string> argumentos{"maqueta"};
  std::string actual;
  for (std::size_t i = 0; i < n && argumentos.size() < 64; ++i) {
    if (datos[i] == 0) {
      argumentos.push_back(actual);
      actual.clear();
    } else {
      actual.push_back(static_cast<char>(datos[i]));
    }
  }
  argumentos.push_back(actual);
  std::vector<const char*> argv;
  for (const std::string& a : argumentos) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  const app::Lectura lectura = app::LeerOpciones(static_cast<int>(argumentos.size()), argv.data());
  std::ostringstream salida, errores;
  const std::optional<int> estado = app::Responder(lectura, salida, errores);
  if (!lectura.Correcta() && (!estado || *estado != app::kSalidaUsoIncorrecto)) std::abort();
  if (!lectura.opciones.duracion.empty()) (void)app::LeerDuracion(lectura.opciones.duracion);
  return 0;
}
