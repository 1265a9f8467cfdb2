#include "link/forzado.h"

namespace enlace {

std::optional<std::string> RechazoEnRun(plc::ModoPLC modo, const char* que) {
  if (modo != plc::ModoPLC::kRun) return std::nullopt;
  return std::string("En RUN el autómata no deja ") + que +
         ": pásalo a MONITOR con el botón MONITOR y vuelve a probar.";
}

std::optional<plc::OperandoBit> BitDeElemento(const plc::Elemento& elemento) {
  if (!plc::LeeBit(elemento.ins.codigo) && !plc::EscribeBit(elemento.ins.codigo)) {
    return std::nullopt;
  }
  return elemento.ins.bit;
}

bool SeFuerza(const plc::OperandoBit& bit) {
  return !bit.tr && bit.area == plc::Area::kIR;
}

std::variant<std::uint16_t, std::string> LeerValorPalabra(std::string_view texto) {
  std::string_view limpio = texto;
  const auto espacio = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!limpio.empty() && espacio(limpio.front())) limpio.remove_prefix(1);
  while (!limpio.empty() && espacio(limpio.back())) limpio.remove_suffix(1);
  if (!limpio.empty() && limpio.front() == '#') limpio.remove_prefix(1);
  unsigned valor = 0;
  bool bien = !limpio.empty() && limpio.size() <= 4;
  for (const char c : limpio) {
    const int cifra = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (cifra < 0) bien = false;
    valor = valor * 16 + static_cast<unsigned>(cifra < 0 ? 0 : cifra);
  }
  if (!bien) {
    return "«" + std::string(texto) +
           "» no es un valor: escribe hasta cuatro cifras hexadecimales, por ejemplo #00FF.";
  }
  return static_cast<std::uint16_t>(valor);
}

std::optional<bool> TablaForzados::Forzado(int palabra, int bit) const {
  const auto f = bits_.find({palabra, bit});
  if (f == bits_.end()) return std::nullopt;
  return f->second;
}

std::uint16_t TablaForzados::Mascara(int palabra) const {
  std::uint16_t m = 0;
  for (const auto& [clave, valor] : bits_) {
    if (clave.first == palabra) m |= static_cast<std::uint16_t>(1u << clave.second);
  }
  return m;
}

void TablaForzados::Depurar(const plc::Memoria& m) {
  std::erase_if(bits_, [&m](const auto& f) {
    return !((m.Forzados(plc::Area::kIR, f.first.first) >> f.first.second) & 1);
  });
}

std::optional<std::string> TablaForzados::Forzar(plc::Memoria& m, plc::ModoPLC modo, int palabra,
                                                 int bit, bool valor) {
  if (auto rechazo = RechazoEnRun(modo, "forzar bits")) return rechazo;
  m.Forzar(plc::Area::kIR, palabra, bit, valor);
  Depurar(m);
  Anotar(palabra, bit, valor);
  return std::nullopt;
}

std::optional<std::string> TablaForzados::Quitar(plc::Memoria& m, plc::ModoPLC modo, int palabra,
                                                 int bit) {
  if (auto rechazo = RechazoEnRun(modo, "quitar el forzado")) return rechazo;
  Depurar(m);
  Olvidar(palabra, bit);
  m.CancelarForzados();
  for (const auto& [clave, valor] : bits_)
    m.Forzar(plc::Area::kIR, clave.first, clave.second, valor);
  return std::nullopt;
}

std::optional<std::string> TablaForzados::CambiarPalabra(plc::Memoria& m, plc::ModoPLC modo,
                                                         int palabra, std::uint16_t valor) {
  if (auto rechazo = RechazoEnRun(modo, "cambiar valores")) return rechazo;
  m.PonerPalabra(plc::Area::kIR, palabra, valor);
  return std::nullopt;
}

}  // namespace enlace
