// The emulator's command parser on any byte stream: lines up to each CR go
// to the PLC; every reply must be a well-formed frame of unit 00. Lines
// starting with '!' go to the control-line interpreter instead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plc/hostlink_plc.h"

namespace {

// A reply frame, or one frame of a divided reply: with its CR at most 131
// characters, its FCS right, ending in "*" unless more frames follow, and
// from unit 00 when it starts a reply.
void ComprobarTrama(const std::string& r) {
  if (r.size() < 3 || r.size() + 1 > 131) std::abort();
  const std::size_t fcs = r.size() - (r.back() == '*' ? 3 : 2);
  if (r[0] == '@' && (r.size() < 8 || r.compare(0, 3, "@00") != 0)) std::abort();
  if (plc::Fcs(std::string_view(r).substr(0, fcs)) != r.substr(fcs, 2)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  plc::PLCHostLink plc;
  plc::Fallas fallas;
  const std::string flujo(reinterpret_cast<const char*>(datos), n);
  std::size_t inicio = 0;
  while (inicio < flujo.size()) {
    std::size_t fin = flujo.find('\r', inicio);
    if (fin == std::string::npos) fin = flujo.size();
    const std::string linea = flujo.substr(inicio, fin - inicio);
    inicio = fin + 1;
    if (!linea.empty() && linea[0] == '!') {
      plc::OrdenControl(std::string_view(linea).substr(1), plc, fallas);
      continue;
    }
    if (const auto r = plc.Atender(linea)) {
      ComprobarTrama(*r);
      // A reply always ends in CR unless a fault says otherwise.
      const std::string bytes = plc::BytesRespuesta(r, fallas);
      if (!fallas.silencio && !fallas.sin_retorno && (bytes.empty() || bytes.back() != '\r')) {
        std::abort();
      }
    }
  }
  return 0;
}
