// The grader of link/'s core compiled to WebAssembly for node
// (scripts/web_nucleo_link.sh): a practice's text and a program's bytes in,
// the verdict out as JSON. It reads no file: the harness reads them and
// hands over their bytes, as the web page will.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "link/correccion.h"
#include "sim/practica.h"

namespace {

std::string Cadena(std::string_view s) {
  std::string r = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      r += escape;
    } else {
      r += c;
    }
  }
  return r + "\"";
}

std::string Lista(const std::vector<std::string>& lineas) {
  std::string r = "[";
  for (std::size_t k = 0; k < lineas.size(); ++k) r += (k > 0 ? "," : "") + Cadena(lineas[k]);
  return r + "]";
}

std::string respuesta;

}  // namespace

// The verdict of `programa` (`n_programa` bytes) against the practice
// `practica` (`n_practica` bytes), as one JSON object: {"practica": the
// practice's errors} when it does not read, else the verdict's fields, its
// time as the command line writes it ("4,32 s") and whether it is a
// program that did not load. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* CorregirPractica(const char* practica, int n_practica,
                                                             const char* programa, int n_programa) {
  const sim::LecturaPractica lectura =
      sim::LeerPractica(std::string_view(practica, static_cast<std::size_t>(n_practica)));
  if (!lectura.practica) {
    respuesta = "{\"practica\":" + Cadena(lectura.error) + "}";
    return respuesta.c_str();
  }
  const sim::Veredicto v = enlace::CorregirTexto(
      *lectura.practica, std::string_view(programa, static_cast<std::size_t>(n_programa)));
  char nota[32];
  std::snprintf(nota, sizeof nota, "%.6f", v.nota);
  respuesta = "{\"correcta\":" + std::string(v.correcta ? "true" : "false") +
              ",\"no_carga\":" + (enlace::NoCarga(v) ? "true" : "false") +
              ",\"motivo\":" + Cadena(v.motivo) + ",\"ms\":" + std::to_string(v.ms) +
              ",\"segundos\":" + Cadena(sim::TextoSegundos(v.ms)) + ",\"nota\":" + nota +
              ",\"comprobaciones\":" + Lista(v.comprobaciones) + ",\"avisos\":" + Lista(v.avisos) +
              "}";
  return respuesta.c_str();
}
