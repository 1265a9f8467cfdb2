#include "sim/texto.h"

#include <array>
#include <utility>

namespace sim::texto {

namespace {

// A message quotes at most this many characters of what the file says.
constexpr std::size_t kLargoCita = 30;

}  // namespace

bool Blanco(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Recortar(std::string_view s) {
  while (!s.empty() && Blanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blanco(s.back())) s.remove_suffix(1);
  return s;
}

std::string Normalizar(std::string_view s) {
  // The second byte of the two-byte UTF-8 forms of á é í ó ú and Á É Í Ó Ú.
  static constexpr std::array<std::pair<unsigned char, char>, 10> kTildes{{
      {0xA1, 'a'},
      {0xA9, 'e'},
      {0xAD, 'i'},
      {0xB3, 'o'},
      {0xBA, 'u'},
      {0x81, 'a'},
      {0x89, 'e'},
      {0x8D, 'i'},
      {0x93, 'o'},
      {0x9A, 'u'},
  }};
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < s.size()) {
      const auto siguiente = static_cast<unsigned char>(s[i + 1]);
      bool hecho = false;
      for (const auto& [byte, vocal] : kTildes) {
        if (byte == siguiente) {
          r += vocal;
          hecho = true;
          break;
        }
      }
      if (hecho) {
        ++i;
        continue;
      }
    }
    r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  return r;
}

std::string Citar(std::string_view s) {
  std::string r = "«";
  std::size_t caracteres = 0;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool inicio = (c & 0xC0) != 0x80;
    if (inicio && caracteres == kLargoCita) break;
    if (inicio) ++caracteres;
    r += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (i < s.size()) r += "…";
  return r + "»";
}

std::vector<std::string_view> Palabras(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (Blanco(s[i]) || s[i] == ',')) ++i;
    const std::size_t inicio = i;
    while (i < s.size() && !Blanco(s[i]) && s[i] != ',') ++i;
    if (i > inicio) r.push_back(s.substr(inicio, i - inicio));
  }
  return r;
}

std::optional<int> Numero(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace sim::texto
