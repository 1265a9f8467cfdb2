/*
 * Appends text to the caller's string as JSON, one quoted string or an array of them, never
 * clearing what is already there.
 */
#include "web/json.h"

#include "sim/practica.h"

namespace web {

void Json(std::string& s, std::string_view texto) {
  static const char kHex[] = "0123456789abcdef";
  s += '"';
  for (const char c : sim::Utf8Valido(texto)) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      s += "\\u00";
      s += kHex[(c >> 4) & 0xF];
      s += kHex[c & 0xF];
    } else {
      s += c;
    }
  }
  s += '"';
}

void Json(std::string& s, const std::vector<std::string>& textos) {
  s += '[';
  for (std::size_t k = 0; k < textos.size(); ++k) {
    if (k > 0) s += ',';
    Json(s, textos[k]);
  }
  s += ']';
}

}  // namespace web
