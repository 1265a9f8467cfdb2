#include "sim/estado.h"

namespace sim {

namespace {

// The first n characters of a UTF-8 text (fewer if it is shorter); a
// character is a lead byte with its continuation bytes.
std::string PrimerosCaracteres(const std::string& texto, std::size_t n) {
  std::size_t fin = 0;
  std::size_t contados = 0;
  while (fin < texto.size()) {
    const auto byte = static_cast<unsigned char>(texto[fin]);
    const bool inicio = (byte & 0xC0) != 0x80;
    if (inicio && contados == n) break;
    if (inicio) ++contados;
    ++fin;
  }
  return texto.substr(0, fin);
}

}  // namespace

void PonerNombreActuador(EstadoMaqueta& e, int actuador, const std::string& texto) {
  e.NombreActuador.at(static_cast<std::size_t>(actuador)) = PrimerosCaracteres(texto, kLargoNombre);
}

void PonerCanalSalidasPLC(EstadoMaqueta& e, const std::string& texto) {
  e.CanalSalidasPLC = PrimerosCaracteres(texto, kLargoCanal);
}

}  // namespace sim
