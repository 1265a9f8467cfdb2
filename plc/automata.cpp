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
// SR word 254: slow and fast clock pulses.
constexpr int kPalabra254 = 254;
constexpr int kReloj1Minuto = 0;
constexpr int kReloj002 = 1;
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
// What a start clears: the IR words past the inputs up to the SR area.
constexpr int kPrimeraDeTrabajo = 16;
constexpr int kUltimaDeTrabajo = 243;

bool EsContador(Codigo c) {
  return c == Codigo::kCnt || c == Codigo::kCntr;
}

// A clock pulse of period `periodo` ms: ON for its first half.
bool Pulso(std::int64_t ms, std::int64_t periodo) {
  const std::int64_t fase = ((ms % periodo) + periodo) % periodo;
  return fase < periodo / 2;
}

// 0 to 9999 in BCD.
std::uint16_t Bcd(int valor) {
  return static_cast<std::uint16_t>((valor / 1000 % 10) << 12 | (valor / 100 % 10) << 8 |
                                    (valor / 10 % 10) << 4 | valor % 10);
}

// A set value the reader checked as BCD.
int DecimalDe(std::uint16_t v) {
  return (v >> 12 & 0xF) * 1000 + (v >> 8 & 0xF) * 100 + (v >> 4 & 0xF) * 10 + (v & 0xF);
}

}  // namespace

void Automata::Cargar(Programa programa) {
  std::array<bool, kNumeros> contaba{};  // the old program counted with this number
  if (programa_) {
    for (const Instruccion& ins : programa_->instrucciones) {
      if (EsContador(ins.codigo)) contaba[static_cast<std::size_t>(ins.numero)] = true;
    }
  }
  programa_ = std::move(programa);
  const std::vector<Instruccion>& instrucciones = programa_->instrucciones;
  definicion_.fill(-1);
  saltados_.assign(instrucciones.size(), {});
  for (std::size_t i = 0; i < instrucciones.size(); ++i) {
    const Instruccion& ins = instrucciones[i];
    if (ins.codigo == Codigo::kJmp && ins.destino > static_cast<int>(i)) {
      for (std::size_t j = i + 1; j < static_cast<std::size_t>(ins.destino); ++j) {
        if (instrucciones[j].codigo == Codigo::kTim) saltados_[i].push_back(j);
      }
    }
    if (!EsTemporizadorOContador(ins.codigo)) continue;
    const auto n = static_cast<std::size_t>(ins.numero);
    definicion_[n] = static_cast<int>(i);
    if (EsContador(ins.codigo) && contaba[n]) continue;
    actual_[n] = -1;
    consigna_[n] = 0;
    cuenta_anterior_[n] = false;
    baja_anterior_[n] = false;
    m_.PonerBit(Area::kTC, ins.numero, 0, false);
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
  m_.Borrar(Area::kIR, kPrimeraDeTrabajo, kUltimaDeTrabajo);
  m_.Borrar(Area::kLR, 0, Memoria::Palabras(Area::kLR) - 1);
  const auto borrable = [](Area a) { return a == Area::kIR || a == Area::kLR; };
  for (const Instruccion& ins : programa_->instrucciones) {
    if (EscribeBit(ins.codigo) && !ins.bit.tr && borrable(ins.bit.area)) {
      m_.PonerBit(ins.bit.area, ins.bit.palabra, ins.bit.bit, false);
    }
    if (ins.codigo == Codigo::kMov && borrable(ins.segundo.area)) {
      m_.PonerPalabra(ins.segundo.area, ins.segundo.palabra, 0);
    }
    if (ins.codigo == Codigo::kTim) {
      en_marcha_[static_cast<std::size_t>(ins.numero)] = false;
      actual_[static_cast<std::size_t>(ins.numero)] = -1;
      m_.PonerBit(Area::kTC, ins.numero, 0, false);
    }
  }
  for (const Instruccion& ins : programa_->instrucciones) {
    if (EsTemporizadorOContador(ins.codigo)) {
      m_.PonerValorActual(ins.numero, Bcd(Mostrado(ins)));
    }
  }
  tr_.fill(false);
}

void Automata::Ciclo(std::int64_t ms) {
  if (!programa_) return;
  if (arrancar_) Arrancar();
  ahora_ = ms;
  m_.PonerBit(Area::kIR, kPalabra253, kSiempreOn, true);
  m_.PonerBit(Area::kIR, kPalabra253, kSiempreOff, false);
  m_.PonerBit(Area::kIR, kPalabra253, kPrimerCiclo, primer_ciclo_);
  m_.PonerBit(Area::kIR, kPalabra254, kReloj1Minuto, Pulso(ms, 60000));
  m_.PonerBit(Area::kIR, kPalabra254, kReloj002, Pulso(ms, 20));
  Bandera(kReloj01, Pulso(ms, 100));
  Bandera(kReloj02, Pulso(ms, 200));
  Bandera(kReloj1, Pulso(ms, 1000));
  Bandera(kER, false);
  Ejecutar();
  primer_ciclo_ = false;
}

void Automata::Ejecutar() {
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
        if (!c && !interbloqueo) {
          if (!saltados_[pc].empty()) SeguirTemporizando(pc);
          pc = static_cast<std::size_t>(ins.destino);
        }
        break;
      case Codigo::kJme:
      case Codigo::kNop:
        break;
      case Codigo::kTim:
        Temporizar(ins, c && !interbloqueo);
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
          if (ins.segundo.area == Area::kTC) {
            EscribirActual(ins.segundo.palabra, v);
          } else {
            m_.PonerPalabra(ins.segundo.area, ins.segundo.palabra, v);
          }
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
  if (w.constante) return w.valor;
  if (w.area == Area::kTC) return m_.ValorActual(w.palabra);
  return m_.Palabra(w.area, w.palabra);
}

int Automata::Decimal(std::uint16_t v) {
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

void Automata::PonerActual(int n, int valor) {
  int& actual = actual_[static_cast<std::size_t>(n)];
  if (actual == valor) return;
  actual = valor;
  m_.PonerValorActual(n, Bcd(valor));
}

void Automata::Temporizar(const Instruccion& ins, bool condicion) {
  const int n = ins.numero;
  const auto k = static_cast<std::size_t>(n);
  const int consigna = Decimal(Valor(ins.primero));
  consigna_[k] = consigna;
  if (consigna < 0) return;  // not executed
  if (!condicion) {
    en_marcha_[k] = false;
    PonerActual(n, consigna);
    m_.PonerBit(Area::kTC, n, 0, false);
    return;
  }
  if (!en_marcha_[k]) {
    en_marcha_[k] = true;
    inicio_[k] = ahora_;
  }
  Avanzar(n, consigna);
}

// The present value and flag of a timer that is timing, by the clock.
void Automata::Avanzar(int n, int consigna) {
  const std::int64_t transcurrido =
      std::max<std::int64_t>(0, ahora_ - inicio_[static_cast<std::size_t>(n)]);
  PonerActual(n, static_cast<int>(std::max<std::int64_t>(0, consigna - transcurrido / 100)));
  m_.PonerBit(Area::kTC, n, 0, transcurrido >= std::int64_t{consigna} * 100);
}

// The timers a JMP(04) skips go on timing, if they were.
void Automata::SeguirTemporizando(std::size_t salto) {
  for (std::size_t i : saltados_[salto]) {
    const int n = programa_->instrucciones[i].numero;
    const auto k = static_cast<std::size_t>(n);
    if (en_marcha_[k] && consigna_[k] >= 0) Avanzar(n, consigna_[k]);
  }
}

void Automata::Contar(const Instruccion& ins, bool cuenta, bool puesta_a_cero) {
  const int n = ins.numero;
  const auto k = static_cast<std::size_t>(n);
  const int consigna = Decimal(Valor(ins.primero));
  consigna_[k] = consigna;
  if (consigna < 0) return;
  if (actual_[k] < 0) PonerActual(n, consigna);
  if (puesta_a_cero) {
    PonerActual(n, consigna);
    m_.PonerBit(Area::kTC, n, 0, false);
  } else if (cuenta && !cuenta_anterior_[k] && actual_[k] > 0) {
    PonerActual(n, actual_[k] - 1);
    if (actual_[k] == 0) m_.PonerBit(Area::kTC, n, 0, true);
  }
  cuenta_anterior_[k] = cuenta;
}

void Automata::ContarReversible(const Instruccion& ins, bool sube, bool baja, bool puesta_a_cero) {
  const int n = ins.numero;
  const auto k = static_cast<std::size_t>(n);
  const int consigna = Decimal(Valor(ins.primero));
  consigna_[k] = consigna;
  if (consigna < 0) return;
  if (actual_[k] < 0) PonerActual(n, 0);
  const bool flanco_sube = sube && !cuenta_anterior_[k];
  const bool flanco_baja = baja && !baja_anterior_[k];
  cuenta_anterior_[k] = sube;
  baja_anterior_[k] = baja;
  if (puesta_a_cero) {
    PonerActual(n, 0);
    m_.PonerBit(Area::kTC, n, 0, false);
    return;
  }
  if (flanco_sube == flanco_baja) return;  // neither, or both: no change
  bool fin = false;
  if (flanco_sube) {
    fin = actual_[k] >= consigna;
    PonerActual(n, fin ? 0 : actual_[k] + 1);
  } else {
    fin = actual_[k] == 0;
    PonerActual(n, fin ? consigna : actual_[k] - 1);
  }
  m_.PonerBit(Area::kTC, n, 0, fin);
}

// MOV(21) to TIM 000 or CNT 000. A timer that is timing goes on from the
// value written.
void Automata::EscribirActual(int n, std::uint16_t bcd) {
  const int valor = Decimal(bcd);
  if (valor < 0) return;  // not BCD: ER, and nothing written
  const auto k = static_cast<std::size_t>(n);
  if (definicion_[k] < 0) {
    m_.PonerValorActual(n, bcd);
    return;
  }
  const Instruccion& ins = programa_->instrucciones[static_cast<std::size_t>(definicion_[k])];
  if (ins.codigo == Codigo::kTim && en_marcha_[k] && consigna_[k] >= 0) {
    inicio_[k] = ahora_ - std::int64_t{consigna_[k] - std::min(valor, consigna_[k])} * 100;
  }
  PonerActual(n, valor);
}

int Automata::Mostrado(const Instruccion& ins) const {
  const auto k = static_cast<std::size_t>(ins.numero);
  if (actual_[k] >= 0) return actual_[k];
  if (ins.codigo == Codigo::kCntr) return 0;
  // Not executed yet: the set value the program states.
  if (ins.primero.constante) return DecimalDe(ins.primero.valor);
  return std::max(0, consigna_[k]);
}

std::vector<Automata::TemporizadorOContador> Automata::TemporizadoresYContadores() const {
  std::vector<TemporizadorOContador> lista;
  if (!programa_) return lista;
  for (const Instruccion& ins : programa_->instrucciones) {
    if (!EsTemporizadorOContador(ins.codigo)) continue;
    const int n = ins.numero;
    const auto k = static_cast<std::size_t>(n);
    int consigna = consigna_[k];
    if (actual_[k] < 0 && ins.primero.constante) consigna = DecimalDe(ins.primero.valor);
    lista.push_back({ins.codigo, n, Mostrado(ins), consigna, m_.LeerBit(Area::kTC, n, 0)});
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
