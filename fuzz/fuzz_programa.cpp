// The mnemonic program reader on any text, then, when it reads, a few scans
// of the program with inputs taken from the same data: no crash, no hang, and
// the reader's contract kept: a program only without errors; every warning
// has a text and names a line, 1 or more, the cap's notice too; at most
// kAvisosMaximos warnings and that notice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "plc/automata.h"
#include "plc/memoria.h"
#include "plc/programa.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), n);
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  if (leido.programa.has_value() != leido.errores.empty()) std::abort();
  if (leido.avisos.size() > plc::kAvisosMaximos + 1) std::abort();
  for (const plc::Aviso& aviso : leido.avisos) {
    if (aviso.linea < 1 || aviso.texto.empty()) std::abort();
  }
  if (!leido.programa) return 0;

  plc::Memoria memoria;
  plc::Automata automata(memoria);
  automata.Cargar(std::move(*leido.programa));
  for (int scan = 0; scan < 8; ++scan) {
    const std::uint16_t entradas =
        n > 1 ? static_cast<std::uint16_t>(datos[scan % n] << 8 | datos[(scan + 1) % n]) : 0;
    memoria.PonerPalabra(plc::Area::kIR, 0, entradas);
    automata.Ciclo(scan * 100);
  }
  return 0;
}
