// The fault scenario reader on any text: a scenario that reads is written
// out and read back to the same faults; one that does not read says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/escenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const sim::LecturaEscenario lectura =
      sim::LeerEscenario(std::string_view(reinterpret_cast<const char*>(datos), n));
  if (!lectura.averias) {
    if (lectura.error.empty()) std::abort();
    return 0;
  }
  const sim::LecturaEscenario otra = sim::LeerEscenario(sim::EscribirEscenario(*lectura.averias));
  if (!otra.averias || !(*otra.averias == *lectura.averias)) std::abort();
  return 0;
}
