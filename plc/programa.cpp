#include "plc/programa.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace plc {

namespace {

// What follows an instruction's name.
enum class Forma {
  kNada,          // AND LD, IL, END ...
  kBitLeido,      // LD, AND, OR and their NOT
  kBitEscrito,    // OUT, SET, KEEP, DIFU ...
  kTemporizador,  // TIM, TIMH, CNT, CNTR: number and set value
  kMover,         // MOV: source word or constant, destination word
  kComparar,      // CMP: two words or constants
  kAritmetica,    // ADD, SUB: two words or constants, the result word
  kIncremento,    // INC, DEC: the word they change
  kDesplazar,     // SFT: starting and end words
  kSalto,         // JMP, JME: a jump number
};

struct Definicion {
  std::string_view nombre;  // as written, "AND NOT"
  int funcion;              // the function code; -1 for the basic instructions
  Codigo codigo;
  Forma forma;
  int condiciones;             // blocks the instruction takes: LD opens one (-1), AND needs one
  bool diferenciable = false;  // has an "@" form
};

constexpr Definicion kDefiniciones[] = {
    {"LD", -1, Codigo::kLd, Forma::kBitLeido, -1},
    {"LD NOT", -1, Codigo::kLdNot, Forma::kBitLeido, -1},
    {"AND", -1, Codigo::kAnd, Forma::kBitLeido, 1},
    {"AND NOT", -1, Codigo::kAndNot, Forma::kBitLeido, 1},
    {"OR", -1, Codigo::kOr, Forma::kBitLeido, 1},
    {"OR NOT", -1, Codigo::kOrNot, Forma::kBitLeido, 1},
    {"AND LD", -1, Codigo::kAndLd, Forma::kNada, 2},
    {"OR LD", -1, Codigo::kOrLd, Forma::kNada, 2},
    {"OUT", -1, Codigo::kOut, Forma::kBitEscrito, 1},
    {"OUT NOT", -1, Codigo::kOutNot, Forma::kBitEscrito, 1},
    {"SET", -1, Codigo::kSet, Forma::kBitEscrito, 1},
    {"RSET", -1, Codigo::kRset, Forma::kBitEscrito, 1},
    {"KEEP", 11, Codigo::kKeep, Forma::kBitEscrito, 2},
    {"DIFU", 13, Codigo::kDifu, Forma::kBitEscrito, 1},
    {"DIFD", 14, Codigo::kDifd, Forma::kBitEscrito, 1},
    {"IL", 2, Codigo::kIl, Forma::kNada, 1},
    {"ILC", 3, Codigo::kIlc, Forma::kNada, 0},
    {"JMP", 4, Codigo::kJmp, Forma::kSalto, 1},
    {"JME", 5, Codigo::kJme, Forma::kSalto, 0},
    {"TIM", -1, Codigo::kTim, Forma::kTemporizador, 1},
    {"TIMH", 15, Codigo::kTimh, Forma::kTemporizador, 1},
    {"CNT", -1, Codigo::kCnt, Forma::kTemporizador, 2},
    {"CNTR", 12, Codigo::kCntr, Forma::kTemporizador, 3},
    {"SFT", 10, Codigo::kSft, Forma::kDesplazar, 3},
    {"MOV", 21, Codigo::kMov, Forma::kMover, 1, true},
    {"CMP", 20, Codigo::kCmp, Forma::kComparar, 1},
    {"ADD", 30, Codigo::kAdd, Forma::kAritmetica, 1, true},
    {"SUB", 31, Codigo::kSub, Forma::kAritmetica, 1, true},
    {"INC", 38, Codigo::kInc, Forma::kIncremento, 1, true},
    {"DEC", 39, Codigo::kDec, Forma::kIncremento, 1, true},
    {"STC", 40, Codigo::kStc, Forma::kNada, 1, true},
    {"CLC", 41, Codigo::kClc, Forma::kNada, 1, true},
    {"END", 1, Codigo::kEnd, Forma::kNada, 0},
    {"NOP", 0, Codigo::kNop, Forma::kNada, 0},
};

constexpr const char* kDiferenciables =
    "MOV(21), ADD(30), SUB(31), INC(38), DEC(39), STC(40) y CLC(41)";
constexpr int kUltimaDM = 1023;
constexpr const char* kFormasBit = "un bit como 000.01, 0.01, 00001, 0000.01, HR 10.05 o TIM 000";
constexpr const char* kFormasPalabra =
    "una palabra (000 a 255, HR 00 a 99, LR 00 a 63, AR 00 a 27, DM 0000 a 1023, TIM 000 o "
    "CNT 000) o una constante como #00FF";
constexpr int kUltimaEscribible = 252;  // SR 253 to 255 are flags the program only reads
constexpr int kSaltoMaximo = 49;
constexpr int kTemporizadores = 512;
constexpr std::size_t kErroresMaximos = 50;
// Characters of a student's text quoted in a message, "…" after them.
constexpr std::size_t kCaracteresMostrados = 40;

const Definicion* Buscar(Codigo codigo) {
  for (const Definicion& d : kDefiniciones) {
    if (d.codigo == codigo) return &d;
  }
  return nullptr;
}

// How many bytes the UTF-8 sequence at `i` takes; 0 when there is none.
std::size_t LongitudUtf8(std::string_view t, std::size_t i) {
  const auto c = static_cast<unsigned char>(t[i]);
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(t[i + k]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return n;
}

// `texto` as a message may show it: its first 40 characters, then "…";
// control bytes and bytes that are not UTF-8 as \xNN.
std::string Visible(std::string_view texto) {
  std::string s;
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < texto.size(); ++caracteres) {
    if (caracteres == kCaracteresMostrados) {
      s += "…";
      break;
    }
    const auto c = static_cast<unsigned char>(texto[i]);
    const std::size_t n = c < 0x80 ? 1 : LongitudUtf8(texto, i);
    if (c < 0x20 || c == 0x7F || n == 0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      s += escape;
      ++i;
    } else {
      s.append(texto.substr(i, n));
      i += n;
    }
  }
  return s;
}

std::string Comillas(std::string_view texto) {
  return "«" + Visible(texto) + "»";
}

// "100.02", "HR 10.05": a bit as the console lists it.
std::string NombreBit(const OperandoBit& b) {
  const char* prefijo = b.area == Area::kHR   ? "HR "
                        : b.area == Area::kLR ? "LR "
                        : b.area == Area::kAR ? "AR "
                                              : "";
  char texto[32];
  std::snprintf(texto, sizeof texto, b.area == Area::kIR ? "%s%03d.%02d" : "%s%02d.%02d", prefijo,
                b.palabra, b.bit);
  return texto;
}

// `texto` made of `minimo` to `maximo` decimal digits: their value; else -1.
int Digitos(std::string_view texto, std::size_t minimo, std::size_t maximo) {
  if (texto.size() < minimo || texto.size() > maximo) return -1;
  int valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return -1;
    valor = valor * 10 + (c - '0');
  }
  return valor;
}

struct Prefijo {
  std::string_view texto;
  Area area;
};
constexpr std::string_view kPrefijosOperando[] = {"TIM", "CNT", "HR", "LR", "AR", "TR", "DM"};

// "HR 10.05" → "HR" and "10.05"; "100.01" → "" and "100.01".
void Separar(std::string_view operando, std::string_view& prefijo, std::string_view& resto) {
  for (std::string_view p : kPrefijosOperando) {
    if (operando.substr(0, p.size()) == p) {
      prefijo = p;
      resto = operando.substr(p.size());
      while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
      return;
    }
  }
  prefijo = {};
  resto = operando;
}

struct DatosArea {
  Area area;
  int ultima;
  const char* rango;
};

DatosArea AreaDe(std::string_view prefijo) {
  if (prefijo == "HR") return {Area::kHR, 99, "HR 00 a HR 99"};
  if (prefijo == "LR") return {Area::kLR, 63, "LR 00 a LR 63"};
  if (prefijo == "AR") return {Area::kAR, 27, "AR 00 a AR 27"};
  return {Area::kIR, 255, "000 a 255"};
}

// Each reading of an operand either fills its result or sets `error`.
class Lector {
 public:
  std::string error;

  bool Bit(std::string_view op, OperandoBit& b) {
    std::string_view prefijo, resto;
    Separar(op, prefijo, resto);
    if (prefijo == "TIM" || prefijo == "CNT") {
      const int n = Digitos(resto, 1, 3);
      if (n < 0 || n >= kTemporizadores) {
        return Falla(Comillas(op) + ": se esperaba " + std::string(prefijo) + " 000 a " +
                     std::string(prefijo) + " 511");
      }
      b = {false, Area::kTC, n, 0};
      return true;
    }
    if (prefijo == "TR") {
      const int n = Digitos(resto, 1, 1);
      if (n < 0 || n > 7) return Falla(Comillas(op) + ": se esperaba TR 0 a TR 7");
      b = {true, Area::kIR, n, 0};
      return true;
    }
    if (prefijo == "DM") {
      return Falla(Comillas(op) +
                   ": el área DM no tiene bits; sus palabras se usan en MOV(21), CMP(20), "
                   "ADD(30)... o como consigna");
    }
    const DatosArea a = AreaDe(prefijo);
    int palabra = -1, bit = -1;
    const std::size_t punto = resto.find('.');
    if (punto != std::string_view::npos) {
      palabra = Digitos(resto.substr(0, punto), 1, 4);
      bit = Digitos(resto.substr(punto + 1), 2, 2);
    } else {
      const int v = Digitos(resto, 3, 6);
      if (v >= 0) {
        palabra = v / 100;
        bit = v % 100;
      }
    }
    if (palabra < 0 || bit < 0) {
      return Falla(Comillas(op) + " no es un bit: se esperaba " + kFormasBit);
    }
    if (bit > 15) return Falla(Comillas(op) + ": el bit va de 00 a 15");
    if (palabra > a.ultima) {
      return Falla(Comillas(op) + ": la palabra va de " + a.rango);
    }
    b = {false, a.area, palabra, bit};
    return true;
  }

  // A word, or a constant "#" and 1 to 4 digits: hexadecimal, or decimal
  // when `bcd` (a set value).
  bool Palabra(std::string_view op, bool bcd, OperandoPalabra& w) {
    if (!op.empty() && op.front() == '#') {
      const std::string_view cifras = op.substr(1);
      bool valido = !cifras.empty() && cifras.size() <= 4;
      unsigned valor = 0;
      for (char c : cifras) {
        const bool decimal = c >= '0' && c <= '9';
        const bool hexadecimal = c >= 'A' && c <= 'F';
        if (!decimal && (bcd || !hexadecimal)) valido = false;
        valor = valor * 16 + static_cast<unsigned>(decimal ? c - '0' : c - 'A' + 10);
      }
      if (!valido) {
        return Falla(Comillas(op) + (bcd ? " no es una consigna: se esperaba de #0000 a #9999 "
                                           "(BCD) o una palabra"
                                         : " no es una constante: se esperaba # y hasta cuatro "
                                           "cifras hexadecimales, de #0000 a #FFFF"));
      }
      w = {true, Area::kIR, 0, static_cast<std::uint16_t>(valor)};
      return true;
    }
    std::string_view prefijo, resto;
    Separar(op, prefijo, resto);
    if (prefijo == "DM") {
      const int n = Digitos(resto, 1, 4);
      if (n < 0 || n > kUltimaDM) return Falla(Comillas(op) + ": se esperaba DM 0000 a DM 1023");
      w = {false, Area::kDM, n, 0};
      return true;
    }
    if (prefijo == "TIM" || prefijo == "CNT") {
      const int n = Digitos(resto, 1, 3);
      if (n < 0 || n >= kTemporizadores) {
        return Falla(Comillas(op) + ": se esperaba " + std::string(prefijo) + " 000 a " +
                     std::string(prefijo) + " 511");
      }
      if (bcd) {
        return Falla(Comillas(op) +
                     ": la consigna no puede ser el valor actual de un temporizador o contador; "
                     "se esperaba de #0000 a #9999 (BCD) o una palabra");
      }
      w = {false, Area::kTC, n, 0};
      return true;
    }
    const int palabra = prefijo == "TR" ? -1 : Digitos(resto, 1, 4);
    if (palabra < 0) {
      return Falla(Comillas(op) + " no es una palabra: se esperaba " + kFormasPalabra);
    }
    const DatosArea a = AreaDe(prefijo);
    if (palabra > a.ultima) {
      // "TIM 000 0300": a set value without its "#".
      const std::string pista = bcd && prefijo.empty()
                                    ? "; una consigna constante lleva #, como #" +
                                          std::string(4 - resto.size(), '0') + std::string(resto)
                                    : "";
      return Falla(Comillas(op) + ": la palabra va de " + a.rango + pista);
    }
    w = {false, a.area, palabra, 0};
    return true;
  }

 private:
  bool Falla(std::string texto) {
    error = std::move(texto);
    return false;
  }
};

std::string Mayusculas(std::string_view texto) {
  std::string s(texto);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The words of a line, in upper case, without its comment; commas and tabs
// separate as blanks do.
std::vector<std::string> Palabras(std::string_view bruta) {
  std::string linea = Mayusculas(bruta.substr(0, bruta.find(';')));
  std::replace(linea.begin(), linea.end(), ',', ' ');
  std::istringstream entrada(linea);
  std::vector<std::string> palabras;
  for (std::string p; entrada >> p;) palabras.push_back(p);
  return palabras;
}

std::string Tres(int n) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%03d", n);
  return texto;
}

// Reads the program line by line, then checks it as a whole.
class Compilador {
 public:
  ProgramaLeido Leer(std::string_view texto) {
    if (texto.size() > kTamanoMaximoPrograma) {
      ProgramaLeido leido;
      leido.errores.push_back(
          "el texto ocupa más de 1 MiB, el máximo para un programa: no se lee (¿es el fichero "
          "correcto?)");
      return leido;
    }
    if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);  // a byte-order mark
    std::size_t inicio = 0;
    for (int numero = 1; inicio < texto.size(); ++numero) {
      std::size_t fin = texto.find_first_of("\r\n", inicio);
      if (fin == std::string_view::npos) fin = texto.size();
      const std::string_view linea = texto.substr(inicio, fin - inicio);
      const bool crlf = fin + 1 < texto.size() && texto[fin] == '\r' && texto[fin + 1] == '\n';
      inicio = fin + (crlf ? 2 : 1);
      if (!fin_) {
        LeerLinea(linea, numero);
      } else if (!Palabras(linea).empty()) {
        Avisar(numero, "lo que sigue al END(01) de la línea " + std::to_string(linea_fin_) +
                           " no se lee: el programa acaba en END(01)");
        break;
      }
    }
    if (!fin_) Error(0, "falta END(01) al final del programa");
    // A JMP or JME whose number could not be read leaves nothing sure to pair.
    if (!saltos_ilegibles_) ComprobarSaltos();
    ComprobarInterbloqueos();
    ProgramaLeido leido;
    leido.errores = std::move(errores_);
    leido.avisos = std::move(avisos_);
    if (leido.errores.empty()) leido.programa = Programa{std::move(instrucciones_)};
    return leido;
  }

 private:
  // What LeerOperandos made of the operands.
  struct Lectura {
    bool bien = true;    // all read, nothing left over
    bool numero = true;  // TIM/CNT/CNTR, JMP/JME: the number was read
  };

  // Each line is reported once: its first error.
  void Error(int linea, const std::string& texto) {
    if (linea > 0 && !lineas_con_error_.insert(linea).second) return;
    if (errores_.size() == kErroresMaximos) {
      errores_.push_back("hay más errores; se muestran los primeros " +
                         std::to_string(kErroresMaximos));
    }
    if (errores_.size() > kErroresMaximos) return;
    errores_.push_back(linea > 0 ? "línea " + std::to_string(linea) + ": " + texto : texto);
  }

  // Past the cap, one notice in place of the rest, at the line of the first
  // warning not shown: every warning names a line.
  void Avisar(int linea, const std::string& texto) {
    if (avisos_.size() > kAvisosMaximos) return;
    if (avisos_.size() == kAvisosMaximos) {
      avisos_.push_back(
          {linea, "hay más avisos; se muestran los primeros " + std::to_string(kAvisosMaximos)});
      return;
    }
    avisos_.push_back({linea, texto});
  }

  void LeerLinea(std::string_view bruta, int numero) {
    std::vector<std::string> p = Palabras(bruta);
    if (p.empty()) return;
    // A step number in front, as programming software lists programs.
    if (p.size() > 1 && Digitos(p[0], 1, 6) >= 0) p.erase(p.begin());
    Instruccion ins;
    ins.linea = numero;
    std::size_t usadas = 0;
    const Definicion* d = Nombre(p, usadas, numero, ins.diferenciada);
    if (d == nullptr) {
      // No instruction to stand for: as if the line were not there, and the
      // rest of its rung unchecked, since the line may have been any part
      // of it.
      red_erronea_ = true;
      return;
    }
    if (d->codigo == Codigo::kEnd) {
      fin_ = true;
      linea_fin_ = numero;
    }
    ins.codigo = d->codigo;
    const std::vector<std::string> operandos = Operandos(p, usadas);
    const Lectura lectura = LeerOperandos(*d, operandos, ins);
    Bloques(*d, ins);
    if (d->forma == Forma::kTemporizador && lectura.numero) {
      const auto [usado, nuevo] = temporizadores_.emplace(ins.numero, numero);
      if (!nuevo) {
        Error(numero, "el número " + Tres(ins.numero) + " de " + NombreInstruccion(ins.codigo) +
                          " ya se usa en la línea " + std::to_string(usado->second));
      }
    }
    if (d->forma == Forma::kSalto && !lectura.numero) saltos_ilegibles_ = true;
    if (lectura.bien) Advertir(*d, ins, operandos);
    instrucciones_.push_back(ins);
  }

  // The traps of a line that reads well.
  void Advertir(const Definicion& d, const Instruccion& ins, const std::vector<std::string>& op) {
    if ((ins.codigo == Codigo::kOut || ins.codigo == Codigo::kOutNot) && !ins.bit.tr) {
      const int clave =
          (static_cast<int>(ins.bit.area) * 1000 + ins.bit.palabra) * 16 + ins.bit.bit;
      const auto [antes, nuevo] = salidas_.emplace(clave, ins);
      if (!nuevo) {
        Avisar(ins.linea, NombreInstruccion(ins.codigo) + " " + NombreBit(ins.bit) +
                              " escribe el mismo bit que el " +
                              NombreInstruccion(antes->second.codigo) + " de la línea " +
                              std::to_string(antes->second.linea) +
                              ": en cada ciclo queda lo que escriba el último");
      }
    }
    if (d.forma == Forma::kIncremento && !ins.diferenciada) {
      // Counting presses with it counts scans instead.
      Avisar(ins.linea, NombreInstruccion(ins.codigo) + " cambia " + Comillas(op[0]) +
                            " en cada ciclo mientras su condición está a ON; para una vez por "
                            "pulsación, @" +
                            NombreInstruccion(ins.codigo));
    }
    if (d.forma == Forma::kTemporizador && !ins.primero.constante &&
        ins.primero.area == Area::kIR) {
      // Written as a bare number, as if it were a constant.
      Avisar(ins.linea, "la consigna de " + NombreInstruccion(ins.codigo) + " " + Tres(ins.numero) +
                            " es lo que valga la palabra " + Tres(ins.primero.palabra) +
                            ", no el número " + op[1] + ": una constante lleva #, como #" +
                            std::string(4 - std::min<std::size_t>(4, op[1].size()), '0') + op[1]);
    }
  }

  // The instruction named at the start of `p`; `usadas` is how many words
  // its name took, `diferenciada` whether it is marked "@". A name with a
  // wrong function code, or an "@" its instruction does not take, is
  // reported and taken for the instruction it names; nothing for a name
  // that is not an instruction.
  const Definicion* Nombre(const std::vector<std::string>& p, std::size_t& usadas, int numero,
                           bool& diferenciada) {
    std::string nombre = p[0];
    int funcion = -1;
    usadas = 1;
    diferenciada = !nombre.empty() && nombre.front() == '@';
    if (diferenciada) nombre.erase(0, 1);
    std::string codigo;
    const std::size_t parentesis = nombre.find('(');
    if (parentesis != std::string::npos) {
      codigo = nombre.substr(parentesis);
      nombre.resize(parentesis);
    } else if (p.size() > 1 && p[1].front() == '(') {
      codigo = p[1];
      usadas = 2;
    }
    if (!codigo.empty()) {
      funcion =
          codigo.size() == 4 && codigo.back() == ')' ? Digitos(codigo.substr(1, 2), 2, 2) : -1;
      if (funcion < 0) {
        Error(numero, Comillas(codigo) +
                          ": el código de función se escribe con dos cifras "
                          "entre paréntesis, como KEEP(11)");
      }
    }
    const std::string siguiente = p.size() > usadas ? p[usadas] : "";
    const bool compuesta = (siguiente == "NOT" && (nombre == "LD" || nombre == "AND" ||
                                                   nombre == "OR" || nombre == "OUT")) ||
                           (siguiente == "LD" && (nombre == "AND" || nombre == "OR"));
    if (compuesta && codigo.empty()) nombre += " " + p[usadas++];
    for (const Definicion& d : kDefiniciones) {
      if (d.nombre != nombre) continue;
      if (diferenciada && !d.diferenciable) {
        Error(numero, NombreInstruccion(d.codigo) + " no tiene forma diferenciada (@); la tienen " +
                          kDiferenciables);
        diferenciada = false;
      }
      if (funcion >= 0 && d.funcion < 0) {
        Error(numero, nombre + " no lleva código de función");
      } else if (funcion >= 0 && funcion != d.funcion) {
        char texto[96];
        std::snprintf(texto, sizeof texto, "%s lleva el código de función %02d, no %02d",
                      nombre.c_str(), d.funcion, funcion);
        Error(numero, texto);
      }
      return &d;
    }
    Error(numero, InstruccionDesconocida(p[0], nombre));
    return nullptr;
  }

  // The closest names, by the letters to change, add or drop (a typing
  // slip is one or two); the whole set is too long for one message.
  static std::string InstruccionDesconocida(const std::string& escrita, const std::string& nombre) {
    const auto distancia = [](std::string_view a, std::string_view b) {
      std::vector<std::size_t> fila(b.size() + 1);
      for (std::size_t j = 0; j <= b.size(); ++j) fila[j] = j;
      for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = fila[0];
        fila[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
          const std::size_t arriba = fila[j];
          const bool igual = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                             std::toupper(static_cast<unsigned char>(b[j - 1]));
          fila[j] = std::min({fila[j] + 1, fila[j - 1] + 1, diagonal + (igual ? 0 : 1)});
          diagonal = arriba;
        }
      }
      return fila[b.size()];
    };
    // No name is longer than 7 letters: a long word is like none of them.
    const std::size_t tolerada = nombre.size() > 12 ? 0 : 1 + nombre.size() / 3;
    std::size_t mejor = tolerada;
    std::vector<std::string> cercanas;
    for (const Definicion& d : kDefiniciones) {
      if (tolerada == 0) break;
      const std::size_t n = distancia(nombre, d.nombre);
      if (n > mejor) continue;
      if (n < mejor) cercanas.clear();
      mejor = n;
      std::string texto(d.nombre);
      if (d.funcion >= 0) {
        texto += (d.funcion < 10 ? "(0" : "(") + std::to_string(d.funcion) + ")";
      }
      cercanas.push_back(texto);
    }
    std::string mensaje = "instrucción desconocida " + Comillas(escrita);
    if (cercanas.empty()) {
      return mensaje + ": no es del CQM1 simulado (las que emula están en «man maqueta-plc»)";
    }
    if (cercanas.size() > 3) cercanas.resize(3);
    mensaje += ": ¿querías decir ";
    for (std::size_t i = 0; i < cercanas.size(); ++i) {
      if (i > 0) mensaje += i + 1 == cercanas.size() ? " o " : ", ";
      mensaje += cercanas[i];
    }
    return mensaje + "?";
  }

  // The words after the name, an area's name joined to its address:
  // "HR", "10.05" → "HR 10.05".
  static std::vector<std::string> Operandos(const std::vector<std::string>& p, std::size_t desde) {
    std::vector<std::string> operandos;
    for (std::size_t i = desde; i < p.size(); ++i) {
      const bool area = std::find(std::begin(kPrefijosOperando), std::end(kPrefijosOperando),
                                  p[i]) != std::end(kPrefijosOperando);
      if (area && i + 1 < p.size()) {
        operandos.push_back(p[i] + " " + p[i + 1]);
        ++i;
      } else {
        operandos.push_back(p[i]);
      }
    }
    return operandos;
  }

  // Reads what there is to read even when an operand is missing or left
  // over, so that the lines after this one are judged by what it says.
  Lectura LeerOperandos(const Definicion& d, const std::vector<std::string>& op, Instruccion& ins) {
    const std::string nombre = NombreInstruccion(d.codigo);
    std::size_t esperados = 0;
    const char* que = "";
    switch (d.forma) {
      case Forma::kNada:
        break;
      case Forma::kBitLeido:
      case Forma::kBitEscrito:
        esperados = 1;
        que = kFormasBit;
        break;
      case Forma::kTemporizador:
        esperados = 2;
        que = "un número de 000 a 511 y su consigna, de #0000 a #9999 o una palabra";
        break;
      case Forma::kMover:
        esperados = 2;
        que = "el origen (palabra o constante) y el destino (palabra)";
        break;
      case Forma::kComparar:
        esperados = 2;
        que = "dos palabras o constantes";
        break;
      case Forma::kAritmetica:
        esperados = 3;
        que = "dos palabras o constantes en BCD y la palabra del resultado";
        break;
      case Forma::kIncremento:
        esperados = 1;
        que = "la palabra que cambia, en BCD";
        break;
      case Forma::kDesplazar:
        esperados = 2;
        que = "la primera y la última palabra del registro, de la misma área";
        break;
      case Forma::kSalto:
        esperados = 1;
        que = "un número de salto de 00 a 49";
        break;
    }
    std::string error;
    if (op.size() < esperados) {
      error = "a " + nombre + " le falta " + (esperados == 1 ? "su operando" : "un operando") +
              ": se esperaba " + que;
    } else if (op.size() > esperados) {
      error = "sobra " + Comillas(op[esperados]) + " tras " + nombre +
              (esperados == 0 ? ", que no lleva operandos" : ": se esperaba " + std::string(que));
    }
    Lectura lectura;
    const bool con_numero = d.forma == Forma::kTemporizador || d.forma == Forma::kSalto;
    lectura.numero = !con_numero || op.size() >= esperados;
    if (op.size() >= esperados) {
      Lector lector;
      bool bien = true;
      switch (d.forma) {
        case Forma::kNada:
          break;
        case Forma::kBitLeido:
          bien = lector.Bit(op[0], ins.bit);
          if (bien && ins.bit.tr && ins.codigo != Codigo::kLd) {
            lector.error = Comillas(op[0]) + ": TR sólo se usa con LD y OUT";
            bien = false;
          }
          break;
        case Forma::kBitEscrito:
          bien = lector.Bit(op[0], ins.bit) && Escribible(ins, op[0], lector);
          break;
        case Forma::kTemporizador:
          ins.numero = Digitos(op[0], 1, 3);
          if (ins.numero < 0 || ins.numero >= kTemporizadores) {
            lector.error = Comillas(op[0]) + ": se esperaba un número de 000 a 511";
            lectura.numero = bien = false;
          } else {
            bien = lector.Palabra(op[1], true, ins.primero);
          }
          break;
        case Forma::kMover:
          bien = lector.Palabra(op[0], false, ins.primero) &&
                 lector.Palabra(op[1], false, ins.segundo) &&
                 PalabraEscribible(nombre, ins.segundo, op[1], true, lector);
          break;
        case Forma::kAritmetica:
          bien = lector.Palabra(op[0], false, ins.primero) &&
                 lector.Palabra(op[1], false, ins.segundo) &&
                 lector.Palabra(op[2], false, ins.tercero) &&
                 PalabraEscribible(nombre, ins.tercero, op[2], false, lector);
          break;
        case Forma::kIncremento:
          bien = lector.Palabra(op[0], false, ins.primero) &&
                 PalabraEscribible(nombre, ins.primero, op[0], false, lector);
          break;
        case Forma::kDesplazar:
          bien = lector.Palabra(op[0], false, ins.primero) &&
                 lector.Palabra(op[1], false, ins.segundo) && Registro(ins, op, lector);
          break;
        case Forma::kComparar:
          bien = lector.Palabra(op[0], false, ins.primero) &&
                 lector.Palabra(op[1], false, ins.segundo);
          break;
        case Forma::kSalto: {
          const std::string_view n =
              op[0].front() == '#' ? std::string_view(op[0]).substr(1) : std::string_view(op[0]);
          ins.numero = Digitos(n, 1, 2);
          if (ins.numero < 0 || ins.numero > kSaltoMaximo) {
            lector.error = Comillas(op[0]) + ": se esperaba un número de salto de 00 a 49";
            lectura.numero = bien = false;
          }
          break;
        }
      }
      if (!bien && error.empty()) error = lector.error;
    }
    if (!error.empty()) {
      Error(ins.linea, error);
      lectura.bien = false;
    }
    return lectura;
  }

  static bool Escribible(const Instruccion& ins, const std::string& op, Lector& lector) {
    const std::string nombre = NombreInstruccion(ins.codigo);
    if (ins.bit.tr && ins.codigo != Codigo::kOut) {
      lector.error = Comillas(op) + ": TR sólo se usa con LD y OUT";
      return false;
    }
    if (!ins.bit.tr && ins.bit.area == Area::kTC) {
      lector.error = nombre + " no puede escribir en " + Comillas(op) +
                     ": el bit de fin sólo lo cambia su TIM o su CNT";
      return false;
    }
    if (!ins.bit.tr && ins.bit.area == Area::kIR && ins.bit.palabra > kUltimaEscribible) {
      lector.error = nombre + " no puede escribir en " + Comillas(op) +
                     ": las palabras 253 a 255 son de sólo lectura";
      return false;
    }
    return true;
  }

  // MOV(21) may write a timer's or counter's present value too (`tc`).
  static bool PalabraEscribible(const std::string& nombre, const OperandoPalabra& w,
                                const std::string& op, bool tc, Lector& lector) {
    if (w.constante) {
      lector.error = nombre + " no puede escribir en la constante " + Comillas(op);
      return false;
    }
    if (w.area == Area::kIR && w.palabra > kUltimaEscribible) {
      lector.error = nombre + " no puede escribir en " + Comillas(op) +
                     ": las palabras 253 a 255 son de sólo lectura";
      return false;
    }
    if (!tc && w.area == Area::kTC) {
      lector.error = nombre + " no puede escribir en " + Comillas(op) +
                     ": el valor actual de un temporizador o contador sólo lo escribe MOV(21)";
      return false;
    }
    return true;
  }

  // SFT(10)'s words: from the first to the last, in one area it may write
  // bit by bit (IR up to 252, HR, LR, AR).
  static bool Registro(const Instruccion& ins, const std::vector<std::string>& op, Lector& lector) {
    for (std::size_t k = 0; k < 2; ++k) {
      const OperandoPalabra& w = k == 0 ? ins.primero : ins.segundo;
      if (w.constante || w.area == Area::kTC || w.area == Area::kDM) {
        lector.error = "SFT(10) desplaza bits de palabras IR, HR, LR o AR, no " + Comillas(op[k]);
        return false;
      }
      if (!PalabraEscribible("SFT(10)", w, op[k], false, lector)) return false;
    }
    if (ins.primero.area != ins.segundo.area) {
      lector.error = "las palabras de SFT(10), " + Comillas(op[0]) + " y " + Comillas(op[1]) +
                     ", han de ser de la misma área";
      return false;
    }
    if (ins.primero.palabra > ins.segundo.palabra) {
      lector.error = "SFT(10) va de la primera palabra a la última: " + Comillas(op[0]) +
                     " va después de " + Comillas(op[1]);
      return false;
    }
    return true;
  }

  // The execution conditions, as blocks opened by LD and joined by AND LD
  // and OR LD: every output needs exactly the blocks it takes.
  void Bloques(const Definicion& d, Instruccion& ins) {
    const std::string nombre = NombreInstruccion(d.codigo);
    const bool salida = d.condiciones > 0 && d.forma != Forma::kBitLeido &&
                        d.codigo != Codigo::kAndLd && d.codigo != Codigo::kOrLd;
    if (d.condiciones < 0) {  // LD opens a block; after an output, a new rung
      ins.empieza_red = bloques_ == 0 || tras_salida_;
      bloques_ = ins.empieza_red ? 1 : bloques_ + 1;
      tras_salida_ = false;
    } else if (d.condiciones == 0) {  // ILC, JME, END need no condition and end the rung
      if (d.codigo != Codigo::kNop) {
        bloques_ = 0;
        tras_salida_ = false;
        red_erronea_ = false;
      }
    } else if (red_erronea_) {
      // The rung has an error already: the rest of it is not checked, only
      // followed to its output, after which all is as usual again.
    } else if (d.forma == Forma::kBitLeido) {  // AND, OR
      if (bloques_ == 0)
        ErrorDeRed(ins.linea, nombre + " sin condición antes: una red empieza por LD");
    } else if (d.codigo == Codigo::kAndLd || d.codigo == Codigo::kOrLd) {
      if (bloques_ < 2) {
        ErrorDeRed(ins.linea,
                   nombre + " une los dos últimos bloques empezados por LD, y no los hay");
      } else {
        --bloques_;
      }
    } else {
      ComprobarCondiciones(d, nombre, ins.linea);
    }
    if (salida) {
      bloques_ = d.condiciones > 1 ? 0 : 1;
      tras_salida_ = true;
      red_erronea_ = false;
    }
  }

  void ErrorDeRed(int linea, const std::string& texto) {
    Error(linea, texto);
    red_erronea_ = true;
  }

  // An output takes exactly its blocks: one, or two for KEEP and CNT,
  // three for CNTR and SFT.
  void ComprobarCondiciones(const Definicion& d, const std::string& nombre, int linea) {
    const int n = d.condiciones;
    if (bloques_ == 0) {
      Error(linea, nombre + " necesita una condición antes: falta LD");
    } else if (bloques_ < n) {
      Error(linea, nombre + " necesita " + std::to_string(n) + " condiciones, cada una " +
                       "empezada por LD (" +
                       (n == 2 ? std::string(d.codigo == Codigo::kKeep ? "puesta y borrado"
                                                                       : "cuenta y puesta a cero")
                        : d.codigo == Codigo::kSft ? "dato, desplazamiento y puesta a cero"
                                                   : "subir, bajar y puesta a cero") +
                       "), y hay " + std::to_string(bloques_));
    } else if (bloques_ > n) {
      Error(linea, "quedan bloques sin unir antes de " + nombre + ": falta AND LD u OR LD");
    }
  }

  // Each JMP(04) is closed by the next JME(05) of its number; numbers other
  // than 00 are used once.
  void ComprobarSaltos() {
    std::map<int, std::vector<std::size_t>> abiertos;
    std::map<int, int> saltos;  // JMP number → line
    std::map<int, int> fines;   // JME number → line
    for (std::size_t i = 0; i < instrucciones_.size(); ++i) {
      Instruccion& ins = instrucciones_[i];
      char numero[8];
      std::snprintf(numero, sizeof numero, "%02d", ins.numero);
      if (ins.codigo == Codigo::kJmp) {
        if (ins.numero != 0 && saltos.count(ins.numero) != 0) {
          Error(ins.linea, std::string("JMP(04) ") + numero + " ya se usa en la línea " +
                               std::to_string(saltos[ins.numero]));
        }
        saltos.emplace(ins.numero, ins.linea);
        abiertos[ins.numero].push_back(i);
      } else if (ins.codigo == Codigo::kJme) {
        if (abiertos[ins.numero].empty()) {
          Error(ins.linea,
                std::string("JME(05) ") + numero + " sin un JMP(04) " + numero + " antes");
          continue;
        }
        if (ins.numero != 0 && fines.count(ins.numero) != 0) {
          Error(ins.linea, std::string("JME(05) ") + numero + " ya se usa en la línea " +
                               std::to_string(fines[ins.numero]));
        }
        fines.emplace(ins.numero, ins.linea);
        for (std::size_t salto : abiertos[ins.numero]) {
          instrucciones_[salto].destino = static_cast<int>(i);
        }
        abiertos[ins.numero].clear();
      }
    }
    for (const auto& [n, pendientes] : abiertos) {
      for (std::size_t salto : pendientes) {
        char texto[64];
        std::snprintf(texto, sizeof texto, "JMP(04) %02d sin su JME(05) %02d después", n, n);
        Error(instrucciones_[salto].linea, texto);
      }
    }
  }

  void ComprobarInterbloqueos() {
    int abierto = 0;  // line of the first IL(02) not yet closed
    for (const Instruccion& ins : instrucciones_) {
      if (ins.codigo == Codigo::kIl && abierto == 0) abierto = ins.linea;
      if (ins.codigo != Codigo::kIlc) continue;
      if (abierto == 0) Error(ins.linea, "ILC(03) sin un IL(02) antes");
      abierto = 0;
    }
    if (abierto != 0) Error(abierto, "IL(02) sin su ILC(03) después");
  }

  std::vector<Instruccion> instrucciones_;
  std::vector<std::string> errores_;
  std::set<int> lineas_con_error_;
  std::vector<Aviso> avisos_;
  std::map<int, int> temporizadores_;   // TIM/CNT/CNTR number → line
  std::map<int, Instruccion> salidas_;  // a bit written by OUT or OUT NOT → the first
  int bloques_ = 0;
  bool tras_salida_ = false;
  bool red_erronea_ = false;  // an error in this rung's conditions was reported
  bool fin_ = false;
  int linea_fin_ = 0;
  bool saltos_ilegibles_ = false;  // a JMP or JME without a number that could be read
};

}  // namespace

ProgramaLeido LeerPrograma(std::string_view texto) {
  return Compilador().Leer(texto);
}

std::string TextoAviso(const Aviso& aviso) {
  return aviso.linea > 0 ? "línea " + std::to_string(aviso.linea) + ": " + aviso.texto
                         : aviso.texto;
}

std::string NombreInstruccion(const Instruccion& ins) {
  return (ins.diferenciada ? "@" : "") + NombreInstruccion(ins.codigo);
}

std::string NombreInstruccion(Codigo codigo) {
  const Definicion* d = Buscar(codigo);
  if (d == nullptr) return "?";
  if (d->funcion < 0) return std::string(d->nombre);
  char texto[32];
  std::snprintf(texto, sizeof texto, "%s(%02d)", std::string(d->nombre).c_str(), d->funcion);
  return texto;
}

bool LeeBit(Codigo c) {
  return c == Codigo::kLd || c == Codigo::kLdNot || c == Codigo::kAnd || c == Codigo::kAndNot ||
         c == Codigo::kOr || c == Codigo::kOrNot;
}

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

bool EsTemporizadorOContador(Codigo c) {
  return EsTemporizador(c) || c == Codigo::kCnt || c == Codigo::kCntr;
}

void PalabrasDeOperandos(const Instruccion& ins,
                         const std::function<void(Area area, int palabra)>& anotar) {
  if (ins.codigo == Codigo::kMov || ins.codigo == Codigo::kCmp ||
      EsTemporizadorOContador(ins.codigo)) {
    if (!ins.primero.constante) anotar(ins.primero.area, ins.primero.palabra);
  }
  if (ins.codigo == Codigo::kMov || ins.codigo == Codigo::kCmp || ins.codigo == Codigo::kAdd ||
      ins.codigo == Codigo::kSub) {
    if (!ins.segundo.constante) anotar(ins.segundo.area, ins.segundo.palabra);
  }
  if (ins.codigo == Codigo::kAdd || ins.codigo == Codigo::kSub || ins.codigo == Codigo::kInc ||
      ins.codigo == Codigo::kDec) {
    if (!ins.primero.constante) anotar(ins.primero.area, ins.primero.palabra);
  }
  if (ins.codigo == Codigo::kAdd || ins.codigo == Codigo::kSub) {
    anotar(ins.tercero.area, ins.tercero.palabra);
  }
  if (ins.codigo == Codigo::kSft) {
    for (int w = ins.primero.palabra; w <= ins.segundo.palabra; ++w) anotar(ins.primero.area, w);
  }
}

bool EsTemporizador(Codigo c) {
  return c == Codigo::kTim || c == Codigo::kTimh;
}

}  // namespace plc
