#include "plc/automata.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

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
constexpr int kCY = 4;
constexpr int kGR = 5;
constexpr int kEQ = 6;
constexpr int kLE = 7;

// AR 26 and AR 27: the longest and the last cycle time, in 0.1 ms (BCD).
constexpr int kCicloMaximo = 26;
constexpr int kCicloActual = 27;

constexpr int kPrimeraSalida = 100;
constexpr int kUltimaSalida = 115;
constexpr int kUltimaEntrada = 15;
// What a start clears: the IR words past the inputs up to the SR area.
constexpr int kPrimeraDeTrabajo = 16;
constexpr int kUltimaDeTrabajo = 243;

bool EsContador(Codigo c) {
  return c == Codigo::kCnt || c == Codigo::kCntr;
}

// The time unit of a timer, in ms: TIM counts tenths of a second, TIMH
// hundredths.
std::int64_t Unidad(Codigo c) {
  return c == Codigo::kTimh ? 10 : 100;
}

// The words an instruction writes as words (MOV, ADD, SUB, INC, DEC) or bit
// by bit (SFT): first and last.
std::optional<std::pair<OperandoPalabra, int>> PalabrasEscritas(const Instruccion& ins) {
  switch (ins.codigo) {
    case Codigo::kMov:
      return std::pair{ins.segundo, ins.segundo.palabra};
    case Codigo::kAdd:
    case Codigo::kSub:
      return std::pair{ins.tercero, ins.tercero.palabra};
    case Codigo::kInc:
    case Codigo::kDec:
      return std::pair{ins.primero, ins.primero.palabra};
    case Codigo::kSft:
      return std::pair{ins.primero, ins.segundo.palabra};
    default:
      return std::nullopt;
  }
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
        if (EsTemporizador(instrucciones[j].codigo)) saltados_[i].push_back(j);
      }
    }
    if (!EsTemporizadorOContador(ins.codigo)) continue;
    const auto n = static_cast<std::size_t>(ins.numero);
    definicion_[n] = static_cast<int>(i);
    if (EsContador(ins.codigo) && contaba[n]) continue;
    actual_[n] = -1;
    consigna_[n] = 0;
    unidad_[n] = Unidad(ins.codigo);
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
  ciclo_maximo_ = 0;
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
    if (const auto escritas = PalabrasEscritas(ins); escritas && borrable(escritas->first.area)) {
      m_.Borrar(escritas->first.area, escritas->first.palabra, escritas->second);
    }
    if (EsTemporizador(ins.codigo)) {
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
  const bool primero = arrancar_;
  if (arrancar_) Arrancar();
  // The cycle time: from the start of the last scan to this one's.
  const std::int64_t decimas = primero ? 0 : std::min<std::int64_t>(9999, (ms - ahora_) * 10);
  ciclo_maximo_ = std::max(ciclo_maximo_, static_cast<int>(std::max<std::int64_t>(0, decimas)));
  m_.PonerPalabra(Area::kAR, kCicloActual,
                  Bcd(static_cast<int>(std::max<std::int64_t>(0, decimas))));
  m_.PonerPalabra(Area::kAR, kCicloMaximo, Bcd(ciclo_maximo_));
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
  Bandera(kCY, false);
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
      case Codigo::kTimh:
        Temporizar(ins, c && !interbloqueo);
        break;
      case Codigo::kSft: {
        const bool reloj = Sacar();
        const bool dato = Sacar();
        if (!interbloqueo) Desplazar(ins, pc, dato, reloj, c);
        break;
      }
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
        if (Ejecuta(ins, pc, c, interbloqueo)) {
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
      case Codigo::kAdd:
      case Codigo::kSub:
        if (Ejecuta(ins, pc, c, interbloqueo)) Calcular(ins);
        break;
      case Codigo::kInc:
      case Codigo::kDec:
        if (Ejecuta(ins, pc, c, interbloqueo)) Incrementar(ins);
        break;
      case Codigo::kStc:
      case Codigo::kClc:
        if (Ejecuta(ins, pc, c, interbloqueo)) Bandera(kCY, ins.codigo == Codigo::kStc);
        break;
      case Codigo::kEnd:
        return;
    }
  }
}

// Whether a data instruction runs in this scan: with its condition ON, or
// for the "@" form in the scan its condition turned ON. Interlocked, it
// does not run and its condition is not taken.
bool Automata::Ejecuta(const Instruccion& ins, std::size_t pc, bool c, bool interbloqueo) {
  if (interbloqueo) return false;
  if (!ins.diferenciada) return c;
  const bool antes = anteriores_[pc];
  anteriores_[pc] = c;
  return c && !antes;
}

// ADD(30) and SUB(31), in BCD with the carry: Au + Ad + CY, Mi - Su - CY.
// A negative difference turns CY ON and leaves its ten's complement. An
// operand that is not BCD: ER, and nothing changes.
void Automata::Calcular(const Instruccion& ins) {
  const int a = Decimal(Valor(ins.primero));
  const int b = Decimal(Valor(ins.segundo));
  if (a < 0 || b < 0) return;
  const int acarreo = m_.LeerBit(Area::kIR, kPalabra255, kCY) ? 1 : 0;
  int r = ins.codigo == Codigo::kAdd ? a + b + acarreo : a - b - acarreo;
  const bool cy = r > 9999 || r < 0;
  r = (r + 10000) % 10000;
  m_.PonerPalabra(ins.tercero.area, ins.tercero.palabra, Bcd(r));
  Bandera(kCY, cy);
  Bandera(kEQ, r == 0);
}

// INC(38) and DEC(39): one more or one less, in BCD, around 9999 and 0000;
// CY does not change.
void Automata::Incrementar(const Instruccion& ins) {
  const int v = Decimal(Valor(ins.primero));
  if (v < 0) return;
  const int r = (v + (ins.codigo == Codigo::kInc ? 1 : 9999)) % 10000;
  m_.PonerPalabra(ins.primero.area, ins.primero.palabra, Bcd(r));
  Bandera(kEQ, r == 0);
}

// SFT(10): while the reset input is ON every bit of the register is OFF;
// otherwise at each rising edge of the shift input every bit moves one
// place up, from bit 00 of the first word to bit 15 of the last, which is
// lost, and the data input comes into bit 00 of the first word.
void Automata::Desplazar(const Instruccion& ins, std::size_t pc, bool dato, bool reloj,
                         bool puesta_a_cero) {
  const bool antes = anteriores_[pc];
  anteriores_[pc] = reloj;
  const Area area = ins.primero.area;
  if (puesta_a_cero) {
    m_.Borrar(area, ins.primero.palabra, ins.segundo.palabra);
    return;
  }
  if (!reloj || antes) return;
  bool entra = dato;
  for (int w = ins.primero.palabra; w <= ins.segundo.palabra; ++w) {
    const std::uint16_t v = m_.Palabra(area, w);
    m_.PonerPalabra(area, w, static_cast<std::uint16_t>(v << 1 | (entra ? 1 : 0)));
    entra = (v & 0x8000) != 0;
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
  // The CQM1 sets the present value to the set value when the timer
  // starts and counts it down from there: a set value changed while it
  // times counts from the next start.
  if (!en_marcha_[k]) {
    en_marcha_[k] = true;
    inicio_[k] = ahora_;
    consigna_inicio_[k] = consigna;
  }
  Avanzar(n);
}

// The present value and flag of a timer that is timing, by the clock.
void Automata::Avanzar(int n) {
  const auto k = static_cast<std::size_t>(n);
  const std::int64_t consigna = consigna_inicio_[k];
  const std::int64_t unidades = std::max<std::int64_t>(0, ahora_ - inicio_[k]) / unidad_[k];
  PonerActual(n, static_cast<int>(std::max<std::int64_t>(0, consigna - unidades)));
  m_.PonerBit(Area::kTC, n, 0, unidades >= consigna);
}

// The timers a JMP(04) skips go on timing, if they were.
void Automata::SeguirTemporizando(std::size_t salto) {
  for (std::size_t i : saltados_[salto]) {
    const int n = programa_->instrucciones[i].numero;
    const auto k = static_cast<std::size_t>(n);
    if (en_marcha_[k]) Avanzar(n);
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
  if (EsTemporizador(ins.codigo) && en_marcha_[k]) {
    const int consigna = consigna_inicio_[k];
    inicio_[k] = ahora_ - std::int64_t{consigna - std::min(valor, consigna)} * unidad_[k];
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
    PalabrasDeOperandos(ins, anotar);
  }
  return {palabras.begin(), palabras.end()};
}

std::vector<int> Automata::PalabrasDM() const {
  std::set<int> palabras;
  if (!programa_) return {};
  for (const Instruccion& ins : programa_->instrucciones) {
    for (const OperandoPalabra* w : {&ins.primero, &ins.segundo, &ins.tercero}) {
      if (!w->constante && w->area == Area::kDM) palabras.insert(w->palabra);
    }
  }
  return {palabras.begin(), palabras.end()};
}

}  // namespace plc
