#include "link/palabras.h"

#include <map>
#include <tuple>
#include <utility>

namespace enlace {

namespace {

std::string Cifras(int n, int ancho) {
  std::string s = std::to_string(n);
  return std::string(s.size() < static_cast<std::size_t>(ancho) ? ancho - s.size() : 0, '0') + s;
}

std::string Hex(unsigned valor, const char* cifras) {
  std::string s(4, '0');
  for (int k = 3; k >= 0; --k, valor >>= 4) s[static_cast<std::size_t>(k)] = cifras[valor & 0xF];
  return s;
}

// "0000 0000 0000 0101".
std::string Bits(std::uint16_t valor) {
  std::string s;
  for (int k = 15; k >= 0; --k) {
    s += ((valor >> k) & 1) ? '1' : '0';
    if (k % 4 == 0 && k > 0) s += ' ';
  }
  return s;
}

}  // namespace

std::vector<FilaPalabra> TablaPalabras(const plc::Programa& programa, const std::string& texto) {
  // The names of each word's bits, for its row.
  std::map<std::pair<plc::Area, int>, std::vector<std::string>> nombres;
  {
    std::map<std::tuple<bool, plc::Area, int, int>, std::pair<plc::OperandoBit, std::string>>
        ultimos;  // the last name of each bit wins
    for (const plc::Simbolo& s : plc::LeerSimbolos(texto)) {
      if (!s.bit.tr) ultimos[plc::ClaveBit(s.bit)] = {s.bit, s.nombre};
    }
    for (const auto& [clave, simbolo] : ultimos) {
      const plc::OperandoBit& b = simbolo.first;
      nombres[{b.area, b.palabra}].push_back(
          b.area == plc::Area::kTC ? simbolo.second : Cifras(b.bit, 2) + " " + simbolo.second);
    }
  }
  std::map<int, plc::Codigo> contadores;
  std::map<int, std::string> consignas;
  for (const plc::Instruccion& ins : programa.instrucciones) {
    if (plc::EsTemporizadorOContador(ins.codigo)) {
      contadores[ins.numero] = ins.codigo;
      consignas[ins.numero] = plc::TextoPalabra(ins.primero);
    }
  }
  std::vector<FilaPalabra> filas;
  for (const plc::PalabraUsada& w : plc::PalabrasUsadas(programa)) {
    FilaPalabra f{w, "", "", ""};
    switch (w.area) {
      case plc::Area::kIR:
        f.nombre = Cifras(w.palabra, 3);
        f.uso = w.palabra <= 15                        ? "entradas"
                : w.palabra >= 100 && w.palabra <= 115 ? "salidas"
                                                       : "trabajo";
        break;
      case plc::Area::kHR:
        f.nombre = "HR " + Cifras(w.palabra, 2);
        f.uso = "retención";
        break;
      case plc::Area::kLR:
        f.nombre = "LR " + Cifras(w.palabra, 2);
        f.uso = "enlace";
        break;
      case plc::Area::kAR:
        f.nombre = "AR " + Cifras(w.palabra, 2);
        f.uso = "auxiliar";
        break;
      case plc::Area::kDM:
        f.nombre = "DM " + Cifras(w.palabra, 4);
        f.uso = "datos";
        break;
      case plc::Area::kTC: {
        const auto c = contadores.find(w.palabra);
        const bool tim = c == contadores.end() || plc::EsTemporizador(c->second);
        f.nombre = (tim ? "TIM " : "CNT ") + Cifras(w.palabra, 3);
        f.uso = tim ? "temporizador" : "contador";
        if (consignas.count(w.palabra)) f.uso += ", consigna " + consignas[w.palabra];
        break;
      }
    }
    if (const auto n = nombres.find({w.area, w.palabra}); n != nombres.end()) {
      for (const std::string& nombre : n->second) {
        if (!f.nombres.empty()) f.nombres += ", ";
        f.nombres += nombre;
      }
    }
    filas.push_back(std::move(f));
  }
  return filas;
}

std::string ValorPalabra(const plc::Memoria& memoria, const plc::PalabraUsada& w) {
  if (w.area == plc::Area::kTC) {
    return "PV " + Hex(memoria.ValorActual(w.palabra), "0123456789abcdef") + "   fin " +
           (memoria.LeerBit(plc::Area::kTC, w.palabra, 0) ? "1" : "0");
  }
  const std::uint16_t v = memoria.Palabra(w.area, w.palabra);
  std::string valor = Bits(v) + "   #" + Hex(v, "0123456789ABCDEF");
  const std::uint16_t forzados = memoria.Forzados(w.area, w.palabra);
  if (forzados != 0) valor += "   forzados " + Bits(forzados);
  return valor;
}

std::string TextoHex(std::uint16_t valor) {
  return "#" + Hex(valor, "0123456789ABCDEF");
}

}  // namespace enlace
