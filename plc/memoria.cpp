#include "plc/memoria.h"

#include <stdexcept>

namespace plc {

namespace {

struct Tramo {
  std::size_t inicio;
  int palabras;
};

Tramo TramoDe(Area area) {
  switch (area) {
    case Area::kIR:
      return {0, 256};
    case Area::kHR:
      return {256, 100};
    case Area::kLR:
      return {356, 64};
    case Area::kAR:
      return {420, 28};
    case Area::kTC:
      return {448, 512};
    case Area::kDM:
      break;
  }
  return {960, 1024};
}

}  // namespace

int Memoria::Palabras(Area area) {
  return TramoDe(area).palabras;
}

std::size_t Memoria::Indice(Area area, int palabra) {
  const Tramo t = TramoDe(area);
  if (palabra < 0 || palabra >= t.palabras) throw std::out_of_range("palabra fuera del área");
  return t.inicio + static_cast<std::size_t>(palabra);
}

std::size_t Memoria::IndiceTC(int numero) {
  if (numero < 0 || numero >= 512)
    throw std::out_of_range("temporizador o contador fuera de 000 a 511");
  return static_cast<std::size_t>(numero);
}

std::uint16_t Memoria::Mascara(Area area, int bit) {
  if (bit < 0 || bit > 15 || (area == Area::kTC && bit != 0)) {
    throw std::out_of_range("bit fuera de la palabra");
  }
  return static_cast<std::uint16_t>(1u << bit);
}

std::uint16_t Memoria::Palabra(Area area, int palabra) const {
  return valores_[Indice(area, palabra)];
}

void Memoria::PonerPalabra(Area area, int palabra, std::uint16_t valor) {
  const std::size_t i = Indice(area, palabra);
  if (area == Area::kTC) valor &= 1;
  valores_[i] = static_cast<std::uint16_t>((valores_[i] & forzados_[i]) | (valor & ~forzados_[i]));
}

bool Memoria::LeerBit(Area area, int palabra, int bit) const {
  return (Palabra(area, palabra) & Mascara(area, bit)) != 0;
}

void Memoria::PonerBit(Area area, int palabra, int bit, bool valor) {
  const std::size_t i = Indice(area, palabra);
  const std::uint16_t m = Mascara(area, bit);
  if ((forzados_[i] & m) != 0) return;
  valores_[i] = static_cast<std::uint16_t>(valor ? valores_[i] | m : valores_[i] & ~m);
}

std::uint16_t Memoria::Forzados(Area area, int palabra) const {
  return forzados_[Indice(area, palabra)];
}

void Memoria::Forzar(Area area, int palabra, int bit, bool valor) {
  const std::size_t i = Indice(area, palabra);
  const std::uint16_t m = Mascara(area, bit);
  forzados_[i] |= m;
  valores_[i] = static_cast<std::uint16_t>(valor ? valores_[i] | m : valores_[i] & ~m);
}

void Memoria::Borrar(Area area, int desde, int hasta) {
  for (int w = desde; w <= hasta; ++w) PonerPalabra(area, w, 0);
}

}  // namespace plc
