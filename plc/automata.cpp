#include "plc/automata.h"

#include <algorithm>
#include <set>

namespace plc {

namespace {

// SR word 253: flags the program reads.
constexpr int kPalabra253 = 253;
constexpr int kSiempreOn = 13;
constexpr int kSiempreOff = 14;
constexpr int kPrimerCiclo = 15;
// SR word 255: clock pulses and the flags of the data instructions.
constexpr int kPalabra255 = 255;
constexpr int kReloj01 = 0;
constexpr int kReloj02 = 1;
constexpr int kReloj1 = 2;
constexpr int kER = 3;
constexpr int kGR = 5;
constexpr int kEQ = 6;
constexpr int kLE = 7;

constexpr int kPrimeraSalida = 100;
constexpr int kUltimaSalida = 115;
constexpr int kUltimaEntrada = 15;

bool EscribeBit(Codigo c) {
  switch (c) {
    case Codigo::kOut:
    case Codigo::kOutNot:
    case Codigo::kSet:
    case Codigo::kRset:
    case Codigo::kKeep:
    case Codigo::kDifu:
    case Codigo::kDifd:
      return true;
    default:
      return false;
  }
}

bool LeeBit(Codigo c) {
  return c == Codigo::kLd || c == Codigo::kLdNot || c == Codigo::kAnd || c == Codigo::kAndNot ||
         c == Codigo::kOr || c == Codigo::kOrNot;
}

bool EsTemporizadorOContador(Codigo c) {
  return c == Codigo::kTim || c == Codigo::kCnt || c == Codigo::kCntr;
}

// A clock pulse of period `periodo` ms: ON for its first half.
bool Pulso(std::int64_t ms, std::int64_t periodo) {
  const std::int64_t fase = ((ms % periodo) + periodo) % periodo;
  return fase < periodo / 2;
}

}  // namespace

void Automata::Cargar(Programa programa) {
  programa_ = std::move(programa);
  actual_.fill(-1);
  consigna_.fill(0);
  cuenta_anterior_.fill(false);
  baja_anterior_.fill(false);
  for (const Instruccion& ins : programa_->instrucciones) {
    if (EsTemporizadorOContador(ins.codigo)) m_.PonerBit(Area::kTC, ins.numero, 0, false);
  }
  arrancar_ = true;
}

void Automata::Parar() {
  if (!programa_) return;
  m_.Borrar(Area::kIR, kPrimeraSalida, kUltimaSalida);
  arrancar_ = true;
}

void Automata::Arrancar() {
  Limpiar();
  anteriores_.assign(programa_->instrucciones.size(), false);
  primer_ciclo_ = true;
  arrancar_ = false;
}

void Automata::Limpiar() {
  m_.Borrar(Area::kIR, kPrimeraSalida, kUltimaSalida);
  const auto borrable = [](Area a) { return a == Area::kIR || a == Area::kLR; };
  for (const Instruccion& ins : programa_->instrucciones) {
    if (EscribeBit(ins.codigo) && !ins.bit.tr && borrable(ins.bit.area)) {
      m_.PonerBit(ins.bit.area, ins.bit.palabra, ins.bit.bit, false);
    }
    if (ins.codigo == Codigo::kMov && borrable(ins.segundo.area)) {
      m_.PonerPalabra(ins.segundo.area, ins.segundo.palabra, 0);
    }
    if (ins.codigo == Codigo::kTim) {
      en_marcha_[ins.numero] = false;
      transcurrido_[ins.numero] = 0;
      actual_[ins.numero] = -1;
      m_.PonerBit(Area::kTC, ins.numero, 0, false);
    }
  }
  tr_.fill(false);
}

void Automata::Ciclo(std::int64_t ms) {
  if (!programa_) return;
  if (arrancar_) Arrancar();
  const std::int64_t dt = primer_ciclo_ ? 0 : std::max<std::int64_t>(0, ms - ms_anterior_);
  ms_anterior_ = ms;
  m_.PonerBit(Area::kIR, kPalabra253, kSiempreOn, true);
  m_.PonerBit(Area::kIR, kPalabra253, kSiempreOff, false);
  m_.PonerBit(Area::kIR, kPalabra253, kPrimerCiclo, primer_ciclo_);
  Bandera(kReloj01, Pulso(ms, 100));
  Bandera(kReloj02, Pulso(ms, 200));
  Bandera(kReloj1, Pulso(ms, 1000));
  Bandera(kER, false);
  Ejecutar(dt);
  primer_ciclo_ = false;
  ++ciclos_;
}

void Automata::Ejecutar(std::int64_t dt) {
  const std::vector<Instruccion>& programa = programa_->instrucciones;
  bool c = false;  // the execution condition
  pila_.clear();
  bool interbloqueo = false;
  for (std::size_t pc = 0; pc < programa.size(); ++pc) {
    const Instruccion& ins = programa[pc];
    switch (ins.codigo) {
      case Codigo::kLd:
      case Codigo::kLdNot:
        if (ins.empieza_red) {
          pila_.clear();
        } else {
          pila_.push_back(c);
        }
        c = Leer(ins.bit) != (ins.codigo == Codigo::kLdNot);
        break;
      case Codigo::kAnd:
        c = c && Leer(ins.bit);
        break;
      case Codigo::kAndNot:
        c = c && !Leer(ins.bit);
        break;
      case Codigo::kOr:
        c = c || Leer(ins.bit);
        break;
      case Codigo::kOrNot:
        c = c || !Leer(ins.bit);
        break;
      case Codigo::kAndLd:
        c = Sacar() && c;
        break;
      case Codigo::kOrLd:
        c = Sacar() || c;
        break;
      case Codigo::kOut:
        Escribir(ins.bit, c && (!interbloqueo || ins.bit.tr));
        break;
      case Codigo::kOutNot:
        Escribir(ins.bit, !c && !interbloqueo);
        break;
      case Codigo::kSet:
        if (c && !interbloqueo) Escribir(ins.bit, true);
        break;
      case Codigo::kRset:
        if (c && !interbloqueo) Escribir(ins.bit, false);
        break;
      case Codigo::kKeep: {
        const bool puesta = Sacar();
        if (interbloqueo) break;
        if (c) {
          Escribir(ins.bit, false);  // reset wins
        } else if (puesta) {
          Escribir(ins.bit, true);
        }
        break;
      }
      case Codigo::kDifu:
      case Codigo::kDifd: {
        if (interbloqueo) break;
        const bool antes = anteriores_[pc];
        Escribir(ins.bit, ins.codigo == Codigo::kDifu ? c && !antes : !c && antes);
        anteriores_[pc] = c;
        break;
      }
      case Codigo::kIl:
        if (!c) interbloqueo = true;
        break;
      case Codigo::kIlc:
        interbloqueo = false;
        break;
      case Codigo::kJmp:
        if (!c && !interbloqueo) pc = static_cast<std::size_t>(ins.destino);
        break;
      case Codigo::kJme:
      case Codigo::kNop:
        break;
      case Codigo::kTim:
        Temporizar(ins, c && !interbloqueo, dt);
        break;
      case Codigo::kCnt: {
        const bool cuenta = Sacar();
        if (!interbloqueo) Contar(ins, cuenta, c);
        break;
      }
      case Codigo::kCntr: {
        const bool baja = Sacar();
        const bool sube = Sacar();
        if (!interbloqueo) ContarReversible(ins, sube, baja, c);
        break;
      }
      case Codigo::kMov:
        if (c && !interbloqueo) {
          const std::uint16_t v = Valor(ins.primero);
          m_.PonerPalabra(ins.segundo.area, ins.segundo.palabra, v);
          Bandera(kEQ, v == 0);
        }
        break;
      case Codigo::kCmp:
        if (c && !interbloqueo) {
          const std::uint16_t a = Valor(ins.primero);
          const std::uint16_t b = Valor(ins.segundo);
          Bandera(kGR, a > b);
          Bandera(kEQ, a == b);
          Bandera(kLE, a < b);
        }
        break;
      case Codigo::kEnd:
        return;
    }
  }
}

bool Automata::Leer(const OperandoBit& b) const {
  if (b.tr) return tr_[static_cast<std::size_t>(b.palabra)];
  return m_.LeerBit(b.area, b.palabra, b.bit);
}

void Automata::Escribir(const OperandoBit& b, bool valor) {
  if (b.tr) {
    tr_[static_cast<std::size_t>(b.palabra)] = valor;
  } else {
    m_.PonerBit(b.area, b.palabra, b.bit, valor);
  }
}

std::uint16_t Automata::Valor(const OperandoPalabra& w) const {
  return w.constante ? w.valor : m_.Palabra(w.area, w.palabra);
}

int Automata::Consigna(const OperandoPalabra& w) {
  const std::uint16_t v = Valor(w);
  int decimal = 0;
  for (int desplazamiento = 12; desplazamiento >= 0; desplazamiento -= 4) {
    const int cifra = v >> desplazamiento & 0xF;
    if (cifra > 9) {
      Bandera(kER, true);
      return -1;
    }
    decimal = decimal * 10 + cifra;
  }
  return decimal;
}

bool Automata::Sacar() {
  if (pila_.empty()) return false;  // the checks when reading rule this out
  const bool b = pila_.back();
  pila_.pop_back();
  return b;
}

void Automata::Bandera(int bit, bool valor) {
  m_.PonerBit(Area::kIR, kPalabra255, bit, valor);
}

void Automata::Temporizar(const Instruccion& ins, bool condicion, std::int64_t dt) {
  const int n = ins.numero;
  const int consigna = Consigna(ins.primero);
  consigna_[n] = consigna;
  if (consigna < 0) return;  // not executed
  if (!condicion) {
    en_marcha_[n] = false;
    transcurrido_[n] = 0;
    actual_[n] = consigna;
    m_.PonerBit(Area::kTC, n, 0, false);
    return;
  }
  // It times while it runs scan after scan; skipped by a jump, it stops.
  if (!en_marcha_[n]) {
    en_marcha_[n] = true;
    transcurrido_[n] = 0;
  } else if (ultimo_ciclo_[n] + 1 == ciclos_) {
    transcurrido_[n] += dt;
  }
  ultimo_ciclo_[n] = ciclos_;
  const std::int64_t decimas = transcurrido_[n] / 100;
  actual_[n] = static_cast<int>(std::max<std::int64_t>(0, consigna - decimas));
  m_.PonerBit(Area::kTC, n, 0, transcurrido_[n] >= std::int64_t{consigna} * 100);
}

void Automata::Contar(const Instruccion& ins, bool cuenta, bool puesta_a_cero) {
  const int n = ins.numero;
  const int consigna = Consigna(ins.primero);
  consigna_[n] = consigna;
  if (consigna < 0) return;
  if (actual_[n] < 0) actual_[n] = consigna;
  if (puesta_a_cero) {
    actual_[n] = consigna;
    m_.PonerBit(Area::kTC, n, 0, false);
  } else if (cuenta && !cuenta_anterior_[n] && actual_[n] > 0) {
    if (--actual_[n] == 0) m_.PonerBit(Area::kTC, n, 0, true);
  }
  cuenta_anterior_[n] = cuenta;
}

void Automata::ContarReversible(const Instruccion& ins, bool sube, bool baja, bool puesta_a_cero) {
  const int n = ins.numero;
  const int consigna = Consigna(ins.primero);
  consigna_[n] = consigna;
  if (consigna < 0) return;
  if (actual_[n] < 0) actual_[n] = 0;
  const bool flanco_sube = sube && !cuenta_anterior_[n];
  const bool flanco_baja = baja && !baja_anterior_[n];
  cuenta_anterior_[n] = sube;
  baja_anterior_[n] = baja;
  if (puesta_a_cero) {
    actual_[n] = 0;
    m_.PonerBit(Area::kTC, n, 0, false);
    return;
  }
  if (flanco_sube == flanco_baja) return;  // neither, or both: no change
  bool fin = false;
  if (flanco_sube) {
    fin = actual_[n] >= consigna;
    actual_[n] = fin ? 0 : actual_[n] + 1;
  } else {
    fin = actual_[n] == 0;
    actual_[n] = fin ? consigna : actual_[n] - 1;
  }
  m_.PonerBit(Area::kTC, n, 0, fin);
}

std::vector<Automata::TemporizadorOContador> Automata::TemporizadoresYContadores() const {
  std::vector<TemporizadorOContador> lista;
  if (!programa_) return lista;
  for (const Instruccion& ins : programa_->instrucciones) {
    if (!EsTemporizadorOContador(ins.codigo)) continue;
    const int n = ins.numero;
    int consigna = consigna_[n];
    if (actual_[n] < 0 && ins.primero.constante) {
      // Not executed yet: what the program states.
      const std::uint16_t v = ins.primero.valor;
      consigna = (v >> 12 & 0xF) * 1000 + (v >> 8 & 0xF) * 100 + (v >> 4 & 0xF) * 10 + (v & 0xF);
    }
    int actual = actual_[n];
    if (actual < 0) actual = ins.codigo == Codigo::kCntr ? 0 : consigna;
    lista.push_back({ins.codigo, n, actual, consigna, m_.LeerBit(Area::kTC, n, 0)});
  }
  std::sort(lista.begin(), lista.end(),
            [](const auto& a, const auto& b) { return a.numero < b.numero; });
  return lista;
}

std::vector<int> Automata::PalabrasES() const {
  std::set<int> palabras;
  if (!programa_) return {};
  const auto anotar = [&palabras](Area area, int palabra) {
    const bool es =
        palabra <= kUltimaEntrada || (palabra >= kPrimeraSalida && palabra <= kUltimaSalida);
    if (area == Area::kIR && es) palabras.insert(palabra);
  };
  for (const Instruccion& ins : programa_->instrucciones) {
    if (!ins.bit.tr && (LeeBit(ins.codigo) || EscribeBit(ins.codigo))) {
      anotar(ins.bit.area, ins.bit.palabra);
    }
    if (ins.codigo == Codigo::kMov || ins.codigo == Codigo::kCmp ||
        EsTemporizadorOContador(ins.codigo)) {
      if (!ins.primero.constante) anotar(ins.primero.area, ins.primero.palabra);
    }
    if (ins.codigo == Codigo::kMov || ins.codigo == Codigo::kCmp) {
      if (!ins.segundo.constante) anotar(ins.segundo.area, ins.segundo.palabra);
    }
  }
  return {palabras.begin(), palabras.end()};
}

}  // namespace plc
