#include "sim/practica.h"

#include <algorithm>
#include <map>
#include <utility>

#include "sim/escenario.h"
#include "sim/maqueta.h"
#include "sim/texto.h"

namespace sim {

namespace {

using texto::Citar;
using texto::Normalizar;
using texto::Numero;
using texto::Recortar;

constexpr std::size_t kErroresMostrados = 10;
// Whether an actuator's "+" stroke goes toward its larger position.
constexpr bool kMasCreciente[4] = {false, false, true, true};
constexpr const char* kLetras = "ABCD";
// The longest run a practice may ask for, and the longest repetition count.
constexpr std::int64_t kTiempoMaximoMs = 3600 * 1000;
constexpr int kVecesMaximas = 1000;
constexpr std::int64_t kPulsoMs = 500;
// How long the controller may take to decide whether another cycle starts.
constexpr std::int64_t kMargenDecisionMs = 100;
// The PLC's input words, and the bits of word 000 the detectors take.
constexpr int kPalabrasEntrada = 16;
constexpr int kBitsDetectores = 8;

enum class Seccion { kNinguna, kPractica, kEnunciado, kInicio, kAverias, kEstimulos, kComprobar };

constexpr std::pair<const char*, Seccion> kSecciones[] = {
    {"practica", Seccion::kPractica},   {"enunciado", Seccion::kEnunciado},
    {"inicio", Seccion::kInicio},       {"averias", Seccion::kAverias},
    {"estimulos", Seccion::kEstimulos}, {"comprobar", Seccion::kComprobar},
};

// Words split at blanks only (a comma may be a decimal point here).
std::vector<std::string_view> Palabras(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && texto::Blanco(s[i])) ++i;
    const std::size_t inicio = i;
    while (i < s.size() && !texto::Blanco(s[i])) ++i;
    if (i > inicio) r.push_back(s.substr(inicio, i - inicio));
  }
  return r;
}

// "1 s", "1,5 s", "2.25s", "500 ms", "1 min", or a bare number of seconds.
std::optional<std::int64_t> Tiempo(std::string_view s) {
  s = Recortar(s);
  std::size_t i = 0;
  std::int64_t milesimas = 0;
  int decimales = -1;
  bool cifras = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c == ',' || c == '.') && decimales < 0) {
      decimales = 0;
    } else if (c >= '0' && c <= '9' && decimales < 3) {
      milesimas = milesimas * 10 + (c - '0');
      cifras = true;
      if (decimales >= 0) ++decimales;
      if (milesimas > 1'000'000'000) return std::nullopt;
    } else {
      break;
    }
  }
  if (!cifras || decimales == 0) return std::nullopt;
  for (int d = std::max(decimales, 0); d < 3; ++d) milesimas *= 10;
  const std::string unidad = Normalizar(Recortar(s.substr(i)));
  std::int64_t ms = 0;
  if (unidad.empty() || unidad == "s" || unidad == "seg" || unidad == "segundos") {
    ms = milesimas;
  } else if (unidad == "ms") {
    ms = milesimas / 1000;
  } else if (unidad == "min") {
    ms = milesimas * 60;
  } else {
    return std::nullopt;
  }
  if (ms > kTiempoMaximoMs) return std::nullopt;
  return ms;
}

std::optional<Desplazamiento> LeerDesplazamiento(std::string_view s) {
  if (s.size() < 2) return std::nullopt;
  const char letra = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 'a' + 'A' : s[0]);
  if (letra < 'A' || letra > 'D') return std::nullopt;
  const std::string_view signo = s.substr(1);
  if (signo == "+") return Desplazamiento{letra - 'A', true};
  if (signo == "-" || signo == "\xE2\x88\x92") return Desplazamiento{letra - 'A', false};
  return std::nullopt;
}

std::optional<BitEntrada> LeerBit(std::string_view s) {
  const std::size_t punto = s.find('.');
  if (punto == std::string_view::npos || punto == 0 || punto > 3) return std::nullopt;
  const std::optional<int> palabra = Numero(s.substr(0, punto));
  const std::string_view resto = s.substr(punto + 1);
  const std::optional<int> bit = resto.size() <= 2 ? Numero(resto) : std::nullopt;
  if (!palabra || !bit || *palabra >= kPalabrasEntrada || *bit > 15) return std::nullopt;
  return BitEntrada{*palabra, *bit};
}

std::string Lista(const std::vector<int>& lugares) {
  std::string r;
  for (std::size_t k = 0; k < lugares.size(); ++k) {
    if (k > 0) r += k + 1 == lugares.size() ? " y " : ", ";
    r += std::to_string(lugares[k]);
  }
  return r;
}

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t SecuenciaUtf8(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned minimo = 0;
  unsigned valor = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, minimo = 0x80, valor = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, minimo = 0x800, valor = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, minimo = 0x10000, valor = c & 0x07u;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0u) != 0x80u) return 0;
    valor = (valor << 6) | (d & 0x3Fu);
  }
  if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) return 0;
  return n;
}

std::vector<int> Lugares(const std::array<bool, 11>& piezas) {
  std::vector<int> r;
  for (int n = 1; n <= 10; ++n) {
    if (piezas[static_cast<std::size_t>(n)]) r.push_back(n);
  }
  return r;
}

class Lector {
 public:
  LecturaPractica Leer(std::string_view texto) {
    int numero = 0;
    while (true) {
      ++numero;
      const std::size_t fin = texto.find('\n');
      std::string_view linea = texto.substr(0, fin);
      if (numero == 1 && linea.starts_with("\xEF\xBB\xBF")) linea.remove_prefix(3);
      if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
      numero_ = numero;
      Linea(linea);
      if (fin == std::string_view::npos) break;
      texto.remove_prefix(fin + 1);
    }
    Terminar();
    LecturaPractica r;
    if (errores_.empty()) {
      r.practica = std::move(p_);
      return r;
    }
    std::stable_sort(errores_.begin(), errores_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < errores_.size() && k < kErroresMostrados; ++k) {
      if (k > 0) r.error += '\n';
      r.error += errores_[k].second;
    }
    if (errores_.size() > kErroresMostrados) {
      r.error += "\n… y " + std::to_string(errores_.size() - kErroresMostrados) +
                 " líneas más con errores.";
    }
    return r;
  }

 private:
  void Linea(std::string_view linea) {
    const std::string_view recortada = Recortar(linea);
    if (recortada.starts_with('[')) return Cabecera(recortada);
    if (seccion_ == Seccion::kEnunciado) {
      enunciado_.emplace_back(linea);
      return;
    }
    if (seccion_ == Seccion::kAverias) {
      // The scenario reader numbers its lines: the same numbers as here.
      while (lineas_averias_ + 1 < numero_) {
        averias_ += '\n';
        ++lineas_averias_;
      }
      averias_ += std::string(linea) + '\n';
      ++lineas_averias_;
      return;
    }
    std::string_view sin = Recortar(linea.substr(0, linea.find_first_of(";#")));
    if (sin.empty()) return;
    if (seccion_ == Seccion::kNinguna) {
      return Error("falta la sección antes de " + Citar(sin) +
                   "; el fichero empieza por [practica], y las demás son [enunciado], [inicio], "
                   "[averias], [estimulos] y [comprobar].");
    }
    const std::size_t igual = sin.find('=');
    if (igual == std::string_view::npos) {
      return Error("falta «=» en " + Citar(sin) + "; cada línea es «clave = valor».");
    }
    const std::string_view clave = Recortar(sin.substr(0, igual));
    const std::string_view valor = Recortar(sin.substr(igual + 1));
    if (clave.empty()) return Error("falta la clave antes de «=».");
    if (valor.empty()) return Error("falta el valor de " + Citar(clave) + ".");
    switch (seccion_) {
      case Seccion::kPractica:
        return Practica(clave, valor);
      case Seccion::kInicio:
        return Inicio(clave, valor);
      case Seccion::kEstimulos:
        return Estimulo(clave, valor);
      case Seccion::kComprobar:
        return Comprobar(clave, valor);
      default:
        return;
    }
  }

  void Cabecera(std::string_view linea) {
    linea = Recortar(linea.substr(0, linea.find_first_of(";#")));
    if (!linea.ends_with(']')) {
      return Error("falta «]» en " + Citar(linea) + "; una sección es, por ejemplo, «[inicio]».");
    }
    const std::string nombre = Normalizar(Recortar(linea.substr(1, linea.size() - 2)));
    for (const auto& [n, s] : kSecciones) {
      if (nombre != n) continue;
      const auto [it, nueva] = secciones_.emplace(nombre, numero_);
      if (!nueva) {
        seccion_ = Seccion::kNinguna;
        return Error("la sección [" + nombre + "] ya aparece en la línea " +
                     std::to_string(it->second) + ".");
      }
      seccion_ = s;
      return;
    }
    seccion_ = Seccion::kNinguna;
    Error("no existe la sección " + Citar(linea) +
          "; las secciones son [practica], [enunciado], [inicio], [averias], [estimulos] y "
          "[comprobar].");
  }

  void Practica(std::string_view clave, std::string_view valor) {
    if (Normalizar(clave) != "titulo") {
      return Error("no existe la clave " + Citar(clave) + " en [practica]; la clave es titulo.");
    }
    if (!Unica("practica.titulo")) return;
    p_.titulo = std::string(valor);
  }

  void Inicio(std::string_view clave, std::string_view valor) {
    const std::string k = Normalizar(clave);
    if (k == "cilindros") {
      if (!Unica("inicio.cilindros")) return;
      std::array<std::optional<bool>, 4> fines{};
      if (!Cilindros(valor, fines)) return;
      for (int a = 0; a < 4; ++a) {
        if (fines[a]) p_.posiciones[a] = FinDeCarrera({a, *fines[a]});
      }
      return;
    }
    if (k == "piezas") {
      if (!Unica("inicio.piezas")) return;
      if (auto piezas = Piezas(valor)) p_.piezas = *piezas;
      return;
    }
    if (k == "velocidad") {
      if (!Unica("inicio.velocidad")) return;
      const std::optional<int> v = Numero(valor);
      if (!v || (*v != 80 && *v != 60 && *v != 40 && *v != 20 && *v != 4 && *v != 1)) {
        return Error(Citar(valor) +
                     " no es una velocidad de la maqueta; las velocidades son 80, 60, 40, 20, "
                     "4 y 1, como en el menú de la ventana (80 es la normal).");
      }
      p_.velocidad = static_cast<std::uint8_t>(*v);
      return;
    }
    Error("no existe la clave " + Citar(clave) +
          " en [inicio]; las claves son cilindros, piezas y velocidad.");
  }

  void Estimulo(std::string_view clave, std::string_view valor) {
    const std::optional<std::int64_t> ms = Tiempo(clave);
    if (!ms) {
      return Error(Citar(clave) +
                   " no es un momento de la práctica; cada línea es «momento = acción», por "
                   "ejemplo «1,5 s = pulsa 010.00» (hasta una hora).");
    }
    const std::vector<std::string_view> w = Palabras(valor);
    const std::string accion = w.empty() ? std::string() : Normalizar(w[0]);
    const bool pulsa = accion == "pulsa";
    const bool durante = w.size() >= 4 && Normalizar(w[2]) == "durante";
    const bool forma = (pulsa && (w.size() == 2 || durante)) ||
                       ((accion == "enciende" || accion == "apaga") && w.size() == 2);
    if (!forma) {
      return Error(Citar(valor) +
                   " no es una acción; las acciones son «pulsa 010.00» (0,5 s), «pulsa 010.00 "
                   "durante 2 s», «enciende 010.02» y «apaga 010.02».");
    }
    const std::optional<BitEntrada> bit = LeerBit(w[1]);
    if (!bit) {
      return Error(Citar(w[1]) +
                   " no es una entrada del autómata; se escribe canal.bit, del 000.00 al "
                   "015.15, por ejemplo «010.00».");
    }
    if (bit->palabra == 0 && bit->bit < kBitsDetectores) {
      return Error(Citar(w[1]) + " es la entrada del detector D" + std::to_string(bit->bit) +
                   "; los pulsadores van en otros bits, como 000.08 o 010.00.");
    }
    if (!pulsa) {
      p_.estimulos.push_back({*ms, *bit, accion == "enciende"});
      lineas_estimulos_.emplace_back(numero_, *ms);
      return;
    }
    std::int64_t dura = kPulsoMs;
    if (durante) {
      const std::string_view cuanto =
          valor.substr(static_cast<std::size_t>(w[3].data() - valor.data()));
      const std::optional<std::int64_t> d = Tiempo(cuanto);
      if (!d || *d <= 0) {
        return Error(Citar(cuanto) + " no es cuánto dura la pulsación; por ejemplo «2 s».");
      }
      dura = *d;
    }
    p_.estimulos.push_back({*ms, *bit, true});
    p_.estimulos.push_back({*ms + dura, *bit, false});
    lineas_estimulos_.emplace_back(numero_, *ms);
  }

  void Comprobar(std::string_view clave, std::string_view valor) {
    const std::string k = Normalizar(clave);
    if (k == "tiempo") {
      if (!Unica("comprobar.tiempo")) return;
      const std::optional<std::int64_t> ms = Tiempo(valor);
      if (!ms || *ms <= 0) {
        return Error(Citar(valor) +
                     " no es un tiempo; «tiempo» es cuánto dura la práctica, por ejemplo "
                     "«tiempo = 30 s» (una hora como mucho).");
      }
      p_.tiempo_ms = *ms;
      return;
    }
    if (k == "tiempo-paso") {
      if (!Unica("comprobar.tiempo-paso")) return;
      const std::optional<std::int64_t> ms = Tiempo(valor);
      if (!ms || *ms <= 0) {
        return Error(Citar(valor) +
                     " no es un tiempo; «tiempo-paso» es el plazo de cada paso, por ejemplo "
                     "«tiempo-paso = 2 s».");
      }
      p_.tiempo_paso_ms = *ms;
      linea_tiempo_paso_ = numero_;
      return;
    }
    if (k == "puntos") return Puntos(valor);
    if (k.starts_with("a los ")) return Momento(clave, valor);
    if (k == "espera") return Espera(clave, valor);
    if (k == "plazo") return Plazo(clave, valor);
    if (k == "salidas") {
      if (!Unica("comprobar.salidas")) return;
      p_.c_salidas = Registrar(clave, valor);
      EstadoPedido e;
      if (LeerEstado(valor, e, false)) p_.salidas_final = e.salidas;
      return;
    }
    if (k == "secuencia") {
      if (!Unica("comprobar.secuencia")) return;
      p_.c_secuencia = Registrar(clave, valor);
      std::optional<BitEntrada> pulsador;
      bool alguno = false;
      int grupo = 0;         // the number of the step or group being read
      bool abierto = false;  // inside "( … )"
      bool grupos = false;
      const std::string ayuda_grupo =
          "; los pasos a la vez van entre paréntesis, por ejemplo «A+ (B+ C+) A-».";
      for (std::string_view w : Palabras(valor)) {
        bool cierra = false;
        if (w.starts_with('(')) {
          if (abierto) {
            p_.secuencia.clear();
            return Error("un paréntesis dentro de otro" + ayuda_grupo);
          }
          abierto = grupos = true;
          w.remove_prefix(1);
        }
        if (w.ends_with(')')) {
          if (!abierto) {
            p_.secuencia.clear();
            return Error("«)» sin «(»" + ayuda_grupo);
          }
          cierra = true;
          w.remove_suffix(1);
        }
        if (w.empty()) {
          if (cierra) abierto = false, ++grupo;
          continue;
        }
        if (w.starts_with('[')) {
          const std::optional<BitEntrada> bit =
              w.ends_with(']') ? LeerBit(w.substr(1, w.size() - 2)) : std::nullopt;
          if (!bit || pulsador) {
            p_.secuencia.clear();
            return Error(Citar(w) +
                         " no es la entrada que espera un paso; se escribe delante del paso, "
                         "por ejemplo «[010.00] A+ A-».");
          }
          pulsador = bit;
          continue;
        }
        const std::optional<Desplazamiento> d = LeerDesplazamiento(w);
        if (!d) {
          p_.secuencia.clear();
          return Error(Citar(w) +
                       " no es un paso; cada paso es un cilindro de A a D con «+» o «-», por "
                       "ejemplo «A+ B+ A- B-».");
        }
        p_.secuencia.push_back(*d);
        p_.pulsadores.push_back(pulsador);
        p_.grupos.push_back(grupo);
        alguno = alguno || pulsador.has_value();
        pulsador.reset();
        if (cierra) abierto = false;
        if (!abierto) ++grupo;
      }
      if (abierto) {
        p_.secuencia.clear();
        return Error("falta «)»" + ayuda_grupo);
      }
      if (!grupos) p_.grupos.clear();
      if (pulsador) {
        p_.secuencia.clear();
        return Error("falta el paso tras " + Citar(NombreBit(*pulsador)) +
                     "; la entrada se escribe delante del paso que la espera, por ejemplo "
                     "«[010.00] A+ A-».");
      }
      if (!alguno) p_.pulsadores.clear();
      return;
    }
    if (k == "repetir") return Repetir(valor);
    if (k == "piezas") {
      if (!Unica("comprobar.piezas")) return;
      p_.c_piezas = Registrar(clave, valor);
      p_.piezas_final = Piezas(valor);
      return;
    }
    if (k == "mano") return Mano(valor);
    if (k == "cilindros") {
      if (!Unica("comprobar.cilindros")) return;
      p_.c_cilindros = Registrar(clave, valor);
      Cilindros(valor, p_.cilindros_final);
      return;
    }
    if (k == "nunca") {
      const int c = Registrar(clave, valor);
      for (std::string_view w : Palabras(valor)) {
        const std::string n = Normalizar(w);
        if (n == "dos-bobinas") {
          p_.dos_bobinas = true;
          p_.c_dos_bobinas = c;
        } else if (n == "perder-pieza") {
          p_.perder_pieza = true;
          p_.c_perder_pieza = c;
        } else if (const std::optional<int> b = LeerSalida(w)) {
          p_.salidas_nunca[static_cast<std::size_t>(*b)] = true;
          p_.c_salidas_nunca[static_cast<std::size_t>(*b)] = c;
        } else {
          return Error("«nunca» no admite " + Citar(w) +
                       "; los valores son dos-bobinas, perder-pieza y una salida del canal 100, "
                       "como 100.15.");
        }
      }
      return;
    }
    if (k == "mover") return Mover(valor);
    Error("no existe la clave " + Citar(clave) +
          " en [comprobar]; las claves son tiempo, secuencia, repetir, tiempo-paso, espera, "
          "plazo, «a los …», piezas, mano, cilindros, salidas, nunca, mover y puntos.");
  }

  // A line that checks something: the grade lists it.
  int Registrar(std::string_view clave, std::string_view valor) {
    p_.comprobaciones.push_back({std::string(clave) + " = " + std::string(valor), numero_, -1});
    return static_cast<int>(p_.comprobaciones.size()) - 1;
  }

  // "puntos = 3": the points of the check on the line before.
  void Puntos(std::string_view valor) {
    const std::optional<int> n = Numero(valor);
    if (!n || *n > 100) {
      return Error(Citar(valor) + " no son unos puntos; se escribe «puntos = 3» (de 0 a 100).");
    }
    if (p_.comprobaciones.empty() || p_.comprobaciones.back().puntos >= 0) {
      return Error(
          "«puntos» va debajo de la comprobación que puntúa, una vez, por ejemplo «cilindros = "
          "A- B-» y, en la línea siguiente, «puntos = 2».");
    }
    p_.comprobaciones.back().puntos = *n;
    p_.con_puntos = true;
  }

  // An output of channel 100: "100.15" is bit 15.
  static std::optional<int> LeerSalida(std::string_view w) {
    if (!w.starts_with("100.") || w.size() != 6) return std::nullopt;
    const std::optional<int> b = Numero(w.substr(4));
    if (!b || *b > 15) return std::nullopt;
    return *b;
  }

  // "A- B- 100.15 no 100.14": cylinders at an end, outputs on or off.
  bool LeerEstado(std::string_view valor, EstadoPedido& e, bool cilindros = true) {
    const std::vector<std::string_view> w = Palabras(valor);
    const std::string ayuda =
        cilindros ? "; se escriben los finales de los cilindros y las salidas del canal 100 "
                    "encendidas o apagadas, por ejemplo «A- B- 100.15 no 100.14»."
                  : "; se escriben las salidas del canal 100 encendidas o apagadas, por ejemplo "
                    "«100.15 no 100.14».";
    for (std::size_t i = 0; i < w.size(); ++i) {
      const bool no = Normalizar(w[i]) == "no" && i + 1 < w.size();
      const std::string_view cual = no ? w[++i] : w[i];
      if (const std::optional<int> b = LeerSalida(cual)) {
        e.salidas[static_cast<std::size_t>(*b)] = !no;
        continue;
      }
      const std::optional<Desplazamiento> d =
          cilindros && !no ? LeerDesplazamiento(cual) : std::nullopt;
      if (!d) {
        Error(Citar(cual) + " no es " + (cilindros ? "el final de un cilindro ni " : "") +
              "una salida" + ayuda);
        return false;
      }
      e.cilindros[static_cast<std::size_t>(d->actuador)] = d->mas;
    }
    if (e.Vacio()) {
      Error("falta qué comprobar" + ayuda);
      return false;
    }
    return true;
  }

  // "a los 5,5 s = A- B-".
  void Momento(std::string_view clave, std::string_view valor) {
    const std::optional<std::int64_t> ms = Tiempo(Recortar(clave).substr(6));
    if (!ms) {
      return Error(Citar(clave) +
                   " no es un momento; se escribe, por ejemplo, «a los 5,5 s = "
                   "A- B-».");
    }
    PuntoControl pc{*ms, {}, Registrar(clave, valor)};
    if (LeerEstado(valor, pc.estado)) {
      p_.puntos_control.push_back(pc);
      momentos_.emplace_back(numero_, *ms);
    }
  }

  // "espera = 2 s tras A+".
  void Espera(std::string_view clave, std::string_view valor) {
    const std::string ayuda =
        "; se escribe, por ejemplo, «espera = 2 s tras A+»: el paso que sigue a A+ no empieza "
        "hasta 2 s después de que A+ llegue a su final.";
    const std::size_t tras = Normalizar(valor).rfind(" tras ");
    const std::vector<std::string_view> w = Palabras(valor);
    if (w.size() < 3 || Normalizar(w[w.size() - 2]) != "tras" || tras == std::string::npos) {
      return Error(Citar(valor) + " no es una espera" + ayuda);
    }
    const auto fin = static_cast<std::size_t>(w[w.size() - 2].data() - valor.data());
    const std::optional<std::int64_t> ms = Tiempo(valor.substr(0, fin));
    const std::optional<Desplazamiento> d = LeerDesplazamiento(w.back());
    if (!ms || *ms <= 0) return Error(Citar(valor.substr(0, fin)) + " no es un tiempo" + ayuda);
    if (!d) return Error(Citar(w.back()) + " no es un paso" + ayuda);
    p_.esperas.push_back({*d, *ms, Registrar(clave, valor)});
    pasos_nombrados_.emplace_back(numero_, *d);
  }

  // "plazo = 1 s para A+" or "plazo = 0,5 s tras 010.03 para A- B-".
  void Plazo(std::string_view clave, std::string_view valor) {
    const std::string ayuda =
        "; se escribe «plazo = 1 s para A+» (ese paso, en 1 s desde que puede empezar) o "
        "«plazo = 0,5 s tras 010.03 para A- B-» (desde que se pulsa 010.03, en 0,5 s).";
    const std::vector<std::string_view> w = Palabras(valor);
    std::size_t i = 0;
    while (i < w.size() && Normalizar(w[i]) != "para" && Normalizar(w[i]) != "tras") ++i;
    if (i == 0 || i + 1 >= w.size()) return Error(Citar(valor) + " no es un plazo" + ayuda);
    const auto fin = static_cast<std::size_t>(w[i].data() - valor.data());
    const std::optional<std::int64_t> ms = Tiempo(valor.substr(0, fin));
    if (!ms || *ms <= 0) return Error(Citar(valor.substr(0, fin)) + " no es un tiempo" + ayuda);
    sim::Plazo pl;
    pl.ms = *ms;
    if (Normalizar(w[i]) == "tras") {
      pl.tras = LeerBit(w[i + 1]);
      if (!pl.tras) return Error(Citar(w[i + 1]) + " no es una entrada del autómata" + ayuda);
      i += 2;
      if (i + 1 >= w.size() || Normalizar(w[i]) != "para") {
        return Error(Citar(valor) + ": falta «para» y lo que se pide" + ayuda);
      }
      const auto desde = static_cast<std::size_t>(w[i + 1].data() - valor.data());
      if (!LeerEstado(valor.substr(desde), pl.estado)) return;
      plazos_tras_.emplace_back(numero_, *pl.tras);
    } else {
      if (i + 2 != w.size()) return Error(Citar(valor) + " no es un plazo" + ayuda);
      pl.paso = LeerDesplazamiento(w[i + 1]);
      if (!pl.paso) return Error(Citar(w[i + 1]) + " no es un paso" + ayuda);
      pasos_nombrados_.emplace_back(numero_, *pl.paso);
    }
    pl.comprobacion = Registrar(clave, valor);
    p_.plazos.push_back(pl);
  }

  void Repetir(std::string_view valor) {
    if (!Unica("comprobar.repetir")) return;
    linea_repetir_ = numero_;
    const std::vector<std::string_view> w = Palabras(valor);
    const std::string primera = Normalizar(w[0]);
    const std::string ayuda =
        "; se escribe «repetir = 3», «repetir = al menos 3», «repetir = siempre», «repetir = "
        "hasta 20 s» o «repetir = mientras 010.02».";
    if (w.size() == 1 && primera == "siempre") {
      p_.repeticion = Repeticion::kSiempre;
      return;
    }
    if (w.size() == 1) {
      const std::optional<int> n = Numero(w[0]);
      if (!n || *n < 1 || *n > kVecesMaximas) {
        return Error(Citar(valor) + " no es un número de veces de 1 a 1000" + ayuda);
      }
      p_.repeticion = Repeticion::kVeces;
      p_.veces = *n;
      return;
    }
    if (primera == "al" && w.size() == 3 && Normalizar(w[1]) == "menos") {
      const std::optional<int> n = Numero(w[2]);
      if (!n || *n < 1 || *n > kVecesMaximas) {
        return Error(Citar(valor) + " no es un número de veces de 1 a 1000" + ayuda);
      }
      p_.repeticion = Repeticion::kAlMenos;
      p_.veces = *n;
      return;
    }
    if (primera == "hasta") {
      const auto desde = static_cast<std::size_t>(w[1].data() - valor.data());
      const std::optional<std::int64_t> ms = Tiempo(valor.substr(desde));
      if (!ms) return Error(Citar(valor) + ": falta el momento" + ayuda);
      p_.repeticion = Repeticion::kHasta;
      p_.hasta_ms = *ms;
      return;
    }
    if (primera == "mientras" && w.size() == 2) {
      const std::optional<BitEntrada> bit = LeerBit(w[1]);
      if (!bit) return Error(Citar(w[1]) + " no es una entrada del autómata" + ayuda);
      p_.repeticion = Repeticion::kMientras;
      p_.mientras = *bit;
      return;
    }
    Error(Citar(valor) + " no es una forma de repetir" + ayuda);
  }

  void Mano(std::string_view valor) {
    if (!Unica("comprobar.mano")) return;
    const std::vector<std::string_view> w = Palabras(valor);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::string n = Normalizar(w[i]);
      if (const std::optional<int> lugar = Numero(w[i]); lugar && *lugar >= 1 && *lugar <= 10) {
        p_.mano_final = *lugar;
      } else if (n == "vacia") {
        p_.mano_con_pieza_final = false;
      } else if (n == "con" && i + 1 < w.size() && Normalizar(w[i + 1]) == "pieza") {
        p_.mano_con_pieza_final = true;
        ++i;
      } else {
        return Error("«mano» no admite " + Citar(w[i]) +
                     "; se escribe el lugar (1 a 10), «vacia» o «con pieza», por ejemplo «mano = "
                     "1 vacia».");
      }
    }
  }

  void Mover(std::string_view valor) {
    const std::vector<std::string_view> w = Palabras(valor);
    const std::string ayuda =
        "; se escribe «mover = A B C solo con D-»: A, B y C sólo se mueven con D en su final D-.";
    SoloCon s;
    std::size_t i = 0;
    for (; i < w.size(); ++i) {
      const std::string n = Normalizar(w[i]);
      if (n == "solo" || n == "sólo") break;
      if (n.size() != 1 || n[0] < 'a' || n[0] > 'd') {
        return Error("«mover»: " + Citar(w[i]) + " no es un cilindro" + ayuda);
      }
      s.actuadores[static_cast<std::size_t>(n[0] - 'a')] = true;
    }
    if (i == 0 || i + 2 >= w.size() || Normalizar(w[i + 1]) != "con") {
      return Error("«mover» no entiende " + Citar(valor) + ayuda);
    }
    for (i += 2; i < w.size(); ++i) {
      const std::optional<Desplazamiento> d = LeerDesplazamiento(w[i]);
      if (!d) return Error("«mover»: " + Citar(w[i]) + " no es el final de un cilindro" + ayuda);
      s.condiciones.push_back(*d);
    }
    for (const Desplazamiento& c : s.condiciones) {
      if (s.actuadores[static_cast<std::size_t>(c.actuador)]) {
        Aviso(std::string("«mover» pone una condición sobre ") + kLetras[c.actuador] +
              ", que es uno de los cilindros que restringe: " + kLetras[c.actuador] +
              " no podrá salir nunca de " + NombreDesplazamiento(c) + ".");
      }
    }
    p_.solo_con.push_back(std::move(s));
    p_.c_solo_con.push_back(Registrar("mover", valor));
  }

  bool Cilindros(std::string_view valor, std::array<std::optional<bool>, 4>& fines) {
    for (std::string_view w : Palabras(valor)) {
      const std::optional<Desplazamiento> d = LeerDesplazamiento(w);
      if (!d) {
        Error(Citar(w) +
              " no es el final de un cilindro; se escribe cada cilindro con su final, por "
              "ejemplo «A- B- C+ D-».");
        return false;
      }
      if (fines[d->actuador]) {
        Error(std::string("el cilindro ") + kLetras[d->actuador] + " aparece dos veces.");
        return false;
      }
      fines[d->actuador] = d->mas;
    }
    return true;
  }

  std::optional<std::array<bool, 11>> Piezas(std::string_view valor) {
    std::array<bool, 11> piezas{};
    const std::vector<std::string_view> w = Palabras(valor);
    if (w.size() == 1 && Normalizar(w[0]) == "ninguna") return piezas;
    for (std::string_view p : w) {
      const std::optional<int> n = Numero(p);
      if (!n || *n < 1 || *n > 10) {
        Error(Citar(p) + " no es un lugar; los lugares van del 1 al 10 (o «ninguna»).");
        return std::nullopt;
      }
      piezas[static_cast<std::size_t>(*n)] = true;
    }
    return piezas;
  }

  void Terminar() {
    ++numero_;
    // The statement as written, without the blank lines around it.
    while (!enunciado_.empty() && Recortar(enunciado_.back()).empty()) enunciado_.pop_back();
    std::size_t inicio = 0;
    while (inicio < enunciado_.size() && Recortar(enunciado_[inicio]).empty()) ++inicio;
    for (std::size_t k = inicio; k < enunciado_.size(); ++k) {
      if (k > inicio) p_.enunciado += '\n';
      p_.enunciado += enunciado_[k];
    }
    if (!averias_.empty()) {
      const LecturaEscenario e = LeerEscenario(averias_);
      if (e.averias) {
        p_.averias = *e.averias;
      } else {
        std::size_t desde = 0;
        while (desde < e.error.size()) {
          std::size_t fin = e.error.find('\n', desde);
          if (fin == std::string::npos) fin = e.error.size();
          const std::string linea = e.error.substr(desde, fin - desde);
          int n = 0;
          if (linea.starts_with("Línea ")) n = std::atoi(linea.c_str() + 7);
          errores_.emplace_back(n, linea);
          desde = fin + 1;
        }
      }
    }
    std::stable_sort(p_.estimulos.begin(), p_.estimulos.end(),
                     [](const auto& a, const auto& b) { return a.ms < b.ms; });
    if (p_.tiempo_ms == 0 && !secciones_.contains("comprobar")) {
      numero_ = 1;
      Error("falta la sección [comprobar] con, al menos, «tiempo = …»: cuánto dura la práctica.");
    } else if (p_.tiempo_ms == 0 && !LineaDe("comprobar.tiempo")) {
      numero_ = secciones_["comprobar"];
      Error("falta «tiempo» en [comprobar]: cuánto dura la práctica, por ejemplo «tiempo = 30 s».");
    }
    if (p_.secuencia.empty() && linea_repetir_ > 0 && LineaDe("comprobar.secuencia") == 0) {
      numero_ = linea_repetir_;
      Error("«repetir» sin «secuencia»: falta la secuencia que se repite.");
    }
    if (p_.secuencia.empty() && linea_tiempo_paso_ > 0 && LineaDe("comprobar.secuencia") == 0) {
      numero_ = linea_tiempo_paso_;
      Error("«tiempo-paso» sin «secuencia»: falta la secuencia de los pasos.");
    }
    for (const auto& [linea, d] : pasos_nombrados_) {
      if (std::find(p_.secuencia.begin(), p_.secuencia.end(), d) != p_.secuencia.end()) continue;
      numero_ = linea;
      Error(NombreDesplazamiento(d) + " no es un paso de la secuencia.");
    }
    Contradicciones();
  }

  // What reads but cannot be what the teacher meant: a warning with its
  // line, the practice still valid.
  void Contradicciones() {
    if (p_.tiempo_ms <= 0) return;
    const std::string fin = TextoSegundos(p_.tiempo_ms);
    for (const auto& [linea, ms] : lineas_estimulos_) {
      if (ms < p_.tiempo_ms) continue;
      numero_ = linea;
      Aviso("el estímulo de los " + TextoSegundos(ms) +
            " llega cuando la práctica ya ha "
            "acabado (dura " +
            fin + "): no cuenta.");
    }
    for (const auto& [linea, ms] : momentos_) {
      if (ms <= p_.tiempo_ms) continue;
      numero_ = linea;
      Aviso("los " + TextoSegundos(ms) + " caen después del final de la práctica (" + fin +
            "): esta comprobación no se cumplirá nunca.");
    }
    for (const auto& [linea, bit] : plazos_tras_) {
      // `bit` captured by an init-capture: clang 14 (the fuzz build's and
      // emscripten's) cannot capture a structured binding itself.
      const bool llega =
          std::any_of(p_.estimulos.begin(), p_.estimulos.end(), [this, &bit = bit](const auto& e) {
            return e.bit == bit && e.valor && e.ms < p_.tiempo_ms;
          });
      if (llega) continue;
      numero_ = linea;
      Aviso("ningún estímulo enciende " + NombreBit(bit) +
            " durante la práctica: el plazo no empieza nunca.");
    }
    if (!p_.secuencia.empty()) {
      const Desplazamiento& d = p_.secuencia.front();
      if (p_.posiciones[static_cast<std::size_t>(d.actuador)] == FinDeCarrera(d)) {
        numero_ = LineaDe("comprobar.secuencia");
        Aviso("el primer paso, " + NombreDesplazamiento(d) +
              ", ya está hecho al empezar: " + kLetras[d.actuador] + " empieza en " +
              NombreDesplazamiento(d) + " (mira «cilindros» en [inicio]).");
      }
    }
    std::stable_sort(p_.avisos.begin(), p_.avisos.end(), [](const auto& a, const auto& b) {
      return std::atoi(a.c_str() + 7) < std::atoi(b.c_str() + 7);
    });
  }

  int LineaDe(const std::string& clave) const {
    const auto it = lineas_.find(clave);
    return it == lineas_.end() ? 0 : it->second;
  }

  bool Unica(const std::string& clave) {
    const auto [it, nueva] = lineas_.emplace(clave, numero_);
    if (nueva) return true;
    Error("«" + clave.substr(clave.find('.') + 1) + "» ya aparece en la línea " +
          std::to_string(it->second) + ".");
    return false;
  }

  void Aviso(const std::string& texto) {
    p_.avisos.push_back("Línea " + std::to_string(numero_) + ": " + texto);
  }

  void Error(const std::string& texto) {
    errores_.emplace_back(numero_, "Línea " + std::to_string(numero_) + ": " + texto);
  }

  sim::Practica p_;
  Seccion seccion_ = Seccion::kNinguna;
  std::map<std::string, int> secciones_;
  std::map<std::string, int> lineas_;
  std::vector<std::string> enunciado_;
  std::string averias_;
  int lineas_averias_ = 0;
  int linea_repetir_ = 0;
  int linea_tiempo_paso_ = 0;
  std::vector<std::pair<int, std::int64_t>> momentos_;           // "a los": line, moment
  std::vector<std::pair<int, Desplazamiento>> pasos_nombrados_;  // espera, plazo para
  std::vector<std::pair<int, BitEntrada>> plazos_tras_;
  std::vector<std::pair<int, std::int64_t>> lineas_estimulos_;
  int numero_ = 0;
  std::vector<std::pair<int, std::string>> errores_;
};

}  // namespace

std::string NombreDesplazamiento(const Desplazamiento& d) {
  return std::string(1, kLetras[d.actuador]) + (d.mas ? "+" : "-");
}

std::int32_t FinDeCarrera(const Desplazamiento& d) {
  return d.mas == kMasCreciente[d.actuador] ? kLimite[d.actuador] : 0;
}

std::string NombreBit(const BitEntrada& b) {
  std::string r = std::to_string(b.palabra);
  r = std::string(3 - r.size(), '0') + r + '.';
  return r + (b.bit < 10 ? "0" : "") + std::to_string(b.bit);
}

LecturaPractica LeerPractica(std::string_view texto) {
  if (EsUtf8(texto)) return Lector().Leer(texto);
  // A file saved in Latin-1 (Windows' "ANSI"), or with stray bytes: each
  // byte that is not UTF-8 is read as the Latin-1 letter it is, so every
  // message stays valid UTF-8.
  std::string utf8;
  utf8.reserve(texto.size() + texto.size() / 8);
  for (std::size_t i = 0; i < texto.size();) {
    if (const std::size_t n = SecuenciaUtf8(texto, i); n > 0) {
      utf8.append(texto.substr(i, n));
      i += n;
      continue;
    }
    const auto b = static_cast<unsigned char>(texto[i++]);
    utf8 += static_cast<char>(0xC0 | (b >> 6));
    utf8 += static_cast<char>(0x80 | (b & 0x3F));
  }
  return Lector().Leer(utf8);
}

bool BitEnMomento(const Practica& p, const BitEntrada& b, std::int64_t ms) {
  bool valor = false;
  for (const Estimulo& e : p.estimulos) {
    if (e.ms > ms) break;
    if (e.bit == b) valor = e.valor;
  }
  return valor;
}

std::vector<EntradaEnTiempo> EntradasEnTiempo(const Practica& p) {
  std::vector<EntradaEnTiempo> entradas;
  for (const Estimulo& s : p.estimulos) {
    if (std::none_of(entradas.begin(), entradas.end(),
                     [&s](const EntradaEnTiempo& e) { return e.bit == s.bit; }))
      entradas.push_back({s.bit, {}});
  }
  for (EntradaEnTiempo& entrada : entradas) {
    std::optional<std::int64_t> desde;
    for (const Estimulo& s : p.estimulos) {
      if (s.bit != entrada.bit) continue;
      if (s.valor && !desde) desde = s.ms;
      if (!s.valor && desde) {
        entrada.encendida.emplace_back(*desde, s.ms);
        desde.reset();
      }
    }
    if (desde) entrada.encendida.emplace_back(*desde, std::max(p.tiempo_ms, *desde));
  }
  return entradas;
}

void PrepararInicio(const Practica& p, EstadoMaqueta& e) {
  e.Posiciones = p.posiciones;
  for (int a = 0; a < 4; ++a) {
    const bool mas = e.Posiciones[a] == FinDeCarrera({a, true});
    e.Salidas[static_cast<std::size_t>(2 * a)] = mas;
    e.Salidas[static_cast<std::size_t>(2 * a + 1)] = !mas;
  }
  e.Salidas[8] = false;
  e.Salidas[9] = false;
  e.SalidasLeidas = {};
  e.PiezaEn = p.piezas;
  e.PiezaEnMano = false;
  e.CuentaRedibujo = 0;
  e.VelocidadGeneral = p.velocidad;
  e.VelocidadPorSalida.fill(80);
  ActualizarDetectores(e);
  CalcularManoEn(e);
  // Nothing published yet: the first cycle sends every detector that is on.
  e.DetectoresPublicados = {};
  PonerAverias(e, p.averias);
}

std::string Utf8Valido(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = SecuenciaUtf8(s, i);
    if (n > 0) {
      r.append(s.substr(i, n));
      i += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto c = static_cast<unsigned char>(s[i++]);
    r += "\\x";
    r += kHex[c >> 4];
    r += kHex[c & 15];
  }
  return r;
}

bool EsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = SecuenciaUtf8(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string TextoSegundos(std::int64_t ms) {
  const std::int64_t centesimas = ms / 10;
  std::string dec = std::to_string(centesimas % 100);
  if (dec.size() < 2) dec = "0" + dec;
  return std::to_string(centesimas / 100) + "," + dec + " s";
}

// --- The checker --------------------------------------------------------------

bool EstadoPedido::Vacio() const {
  return std::none_of(cilindros.begin(), cilindros.end(), [](auto c) { return c.has_value(); }) &&
         std::none_of(salidas.begin(), salidas.end(), [](auto c) { return c.has_value(); });
}

namespace {

std::string NombreSalida(std::size_t bit) {
  return std::string("100.") + (bit < 10 ? "0" : "") + std::to_string(bit);
}

// The first thing of `pedido` that the rig or the outputs do not show:
// "A debía estar en A-; estaba en A+", "100.15 debía estar encendida;
// estaba apagada".
std::optional<std::string> Diferencia(const EstadoPedido& pedido,
                                      const std::array<std::int32_t, 4>& posiciones,
                                      std::uint16_t salidas) {
  for (int a = 0; a < 4; ++a) {
    const std::optional<bool> fin = pedido.cilindros[static_cast<std::size_t>(a)];
    if (!fin) continue;
    const Desplazamiento d{a, *fin};
    const std::int32_t pos = posiciones[static_cast<std::size_t>(a)];
    if (pos == FinDeCarrera(d)) continue;
    const std::string estaba = pos == FinDeCarrera({a, !*fin})
                                   ? "estaba en " + NombreDesplazamiento({a, !*fin})
                                   : "estaba a medio camino (" + std::to_string(pos) + ")";
    return std::string(1, kLetras[a]) + " debía estar en " + NombreDesplazamiento(d) + "; " +
           estaba;
  }
  for (std::size_t b = 0; b < 16; ++b) {
    const std::optional<bool> on = pedido.salidas[b];
    if (!on || *on == (((salidas >> b) & 1u) != 0)) continue;
    return NombreSalida(b) + (*on ? " debía estar encendida; estaba apagada"
                                  : " debía estar apagada; estaba encendida");
  }
  return std::nullopt;
}

std::uint16_t Palabra(const std::array<bool, 10>& s) {
  std::uint16_t w = 0;
  for (std::size_t k = 0; k < s.size(); ++k) w |= s[k] ? static_cast<std::uint16_t>(1u << k) : 0;
  return w;
}

std::string Puntos(int n) {
  return std::to_string(n) + (n == 1 ? " punto" : " puntos");
}

}  // namespace

Comprobador::Comprobador(const Practica& p, const EstadoMaqueta& inicio)
    : p_(p),
      posiciones_(inicio.Posiciones),
      piezas_(inicio.PiezaEn),
      pieza_en_mano_(inicio.PiezaEnMano) {
  for (std::size_t v = 0; v < 4; ++v) {
    orden_[v] = inicio.Salidas[2 * v] ? 1 : inicio.Salidas[2 * v + 1] ? -1 : 0;
  }
  orden_ms_.fill(-1);
  arranque_ms_.fill(-1);
  motivos_.resize(p.comprobaciones.size());
  ms_motivos_.resize(p.comprobaciones.size());
  plazos_hechos_.resize(p.plazos.size());
  puntos_hechos_.resize(p.puntos_control.size());
  salidas_ = Palabra(inicio.Salidas);
}

void Comprobador::Fallar(int c, std::int64_t ms, std::string motivo) {
  if (c >= 0 && static_cast<std::size_t>(c) < motivos_.size()) {
    if (motivos_[static_cast<std::size_t>(c)]) return;
    motivos_[static_cast<std::size_t>(c)] = motivo;
    ms_motivos_[static_cast<std::size_t>(c)] = ms;
  }
  if (!fallo_) fallo_ = Veredicto{false, std::move(motivo), ms, 0.0, {}, {}};
}

bool Comprobador::Rota(int c) const {
  if (c < 0 || static_cast<std::size_t>(c) >= motivos_.size()) return fallo_.has_value();
  return motivos_[static_cast<std::size_t>(c)].has_value();
}

bool Comprobador::Parar() const {
  if (!fallo_) return false;
  if (!p_.con_puntos) return true;
  return std::all_of(motivos_.begin(), motivos_.end(), [](const auto& m) { return m.has_value(); });
}

bool Comprobador::SecuenciaViva() const {
  return !p_.secuencia.empty() && !Rota(p_.c_secuencia) && !corte_ms_;
}

std::string Comprobador::Paso(std::size_t adelante) const {
  const std::size_t n = p_.secuencia.size();
  const std::size_t k = paso_ + adelante;
  const int ciclo = repeticiones_ + static_cast<int>(k / n) + 1;
  std::string paso =
      "paso " + std::to_string(k % n + 1) + " (" + NombreDesplazamiento(p_.secuencia[k % n]) + ")";
  if (!p_.grupos.empty()) {
    // Steps at once are one step: "paso 2 (B+ C+)".
    const int g = p_.grupos[k % n];
    std::string nombres;
    for (std::size_t i = 0; i < n; ++i) {
      if (p_.grupos[i] != g) continue;
      nombres += (nombres.empty() ? "" : " ") + NombreDesplazamiento(p_.secuencia[i]);
    }
    paso = "paso " + std::to_string(g + 1) + " (" + nombres + ")";
  }
  const bool repite = p_.repeticion != Repeticion::kVeces || p_.veces > 1;
  return repite ? "ciclo " + std::to_string(ciclo) + ", " + paso : paso;
}

bool Comprobador::QuedanRepeticiones(std::int64_t ms) const {
  switch (p_.repeticion) {
    case Repeticion::kVeces:
      return repeticiones_ < p_.veces;
    case Repeticion::kSiempre:
    case Repeticion::kAlMenos:
      return true;
    case Repeticion::kHasta:
      return ms < p_.hasta_ms;
    case Repeticion::kMientras:
      return BitEnMomento(p_, p_.mientras, ms);
  }
  return false;
}

std::optional<Desplazamiento> Comprobador::Esperado(std::int64_t ms) const {
  if (p_.secuencia.empty()) return std::nullopt;
  if (en_curso_ || paso_ > 0 || obligada_ || QuedanRepeticiones(ms)) return p_.secuencia[paso_];
  return std::nullopt;
}

// "hasta" and "mientras" ask for every cycle that fits: one that ends
// while more may start obliges the next. The controller learns of the end
// a scan later and may take a few scans more to decide (a step bit reset
// after the rung that starts the cycle): if more cycles may still start
// kMargenDecisionMs after the end was seen, the next one is due.
void Comprobador::DecidirOtra(std::int64_t ms) {
  if (!otra_pendiente_ || ms < fin_ms_ + kMargenDecisionMs) return;
  otra_pendiente_ = false;
  obligada_ = (p_.repeticion == Repeticion::kHasta || p_.repeticion == Repeticion::kMientras) &&
              QuedanRepeticiones(fin_ms_ + kMargenDecisionMs);
}

bool Comprobador::DosBobinas(std::int64_t ms, std::uint16_t salidas) {
  if (!p_.dos_bobinas || Rota(p_.c_dos_bobinas)) return false;
  for (std::size_t v = 0; v < 4; ++v) {
    if (((salidas >> (2 * v)) & 3u) != 3u) continue;
    Fallar(p_.c_dos_bobinas, ms,
           "S" + std::to_string(2 * v) + " y S" + std::to_string(2 * v + 1) +
               " encendidas a la vez: las dos bobinas de la válvula de " + kLetras[v]);
    return true;
  }
  return false;
}

void Comprobador::SalidasNunca(std::int64_t ms) {
  for (std::size_t b = 0; b < 16; ++b) {
    if (!p_.salidas_nunca[b] || ((salidas_ >> b) & 1u) == 0) continue;
    Fallar(p_.c_salidas_nunca[b], ms, NombreSalida(b) + " se encendió; no debía encenderse nunca");
  }
}

bool Comprobador::ObservarSalidas(std::int64_t ms, std::uint16_t palabra) {
  if (Parar()) return false;
  escaneos_ = true;
  salidas_ = palabra;
  DosBobinas(ms, palabra);
  SalidasNunca(ms);
  if (Parar()) return false;
  for (std::size_t v = 0; v < 4; ++v) {
    const unsigned bobinas = (static_cast<unsigned>(palabra) >> (2 * v)) & 3u;
    const int orden = bobinas == 1u ? 1 : bobinas == 2u ? -1 : 0;
    if (orden == 0 || orden == orden_[v]) continue;
    orden_[v] = orden;
    orden_ms_[v] = ms;
  }
  DecidirOtra(ms);
  return true;
}

// The dwell the step expected must keep after the one before: the longest
// "espera" after it.
std::optional<std::int64_t> Comprobador::EsperaAntes() const {
  if (p_.esperas.empty() || (paso_ == 0 && repeticiones_ == 0)) return std::nullopt;
  const std::size_t n = p_.secuencia.size();
  const Desplazamiento& antes = p_.secuencia[(paso_ + n - 1) % n];
  std::optional<std::int64_t> r;
  for (const Espera& e : p_.esperas) {
    if (e.tras == antes && (!r || e.ms > *r)) r = e.ms;
  }
  return r;
}

void Comprobador::Movimiento(std::int64_t ms, const Desplazamiento& d) {
  if (!SecuenciaViva()) return;
  const int c = p_.c_secuencia;
  const std::string llego = NombreDesplazamiento(d);
  const bool en_secuencia =
      std::any_of(p_.secuencia.begin(), p_.secuencia.end(),
                  [&](const Desplazamiento& s) { return s.actuador == d.actuador; });
  if (!en_secuencia) {
    return Fallar(c, ms, llego + ": " + kLetras[d.actuador] + " no forma parte de la secuencia");
  }
  const std::size_t fin = FinGrupo();
  if (fin - paso_ > 1) return MovimientoGrupo(ms, d, fin);
  if (en_curso_) {
    const Desplazamiento& actual = p_.secuencia[paso_];
    const std::string nombre = NombreDesplazamiento(actual);
    if (actual.actuador == d.actuador) {
      return Fallar(c, ms, Paso() + ": no llegó a su final; volvió atrás (" + llego + ")");
    }
    if (p_.secuencia[(paso_ + 1) % p_.secuencia.size()] == d) {
      return Fallar(c, ms, Paso(1) + ": empezó antes de que " + nombre + " llegara a su final");
    }
    return Fallar(c, ms,
                  Paso() + ": " + llego + " empezó antes de que " + nombre + " llegara a su final");
  }
  const std::int64_t decision = Decision(ms, d);
  const std::optional<Desplazamiento> esperado = Esperado(decision);
  if (esperado && *esperado != d) {
    return Fallar(c, ms, Paso() + ": llegó " + llego + " en su lugar");
  }
  PuedeEmpezar(ms, decision, d);
}

// Judged when the controller decided the stroke: the scan its coil came
// on, when the scans are seen.
std::int64_t Comprobador::Decision(std::int64_t ms, const Desplazamiento& d) {
  const auto a = static_cast<std::size_t>(d.actuador);
  const bool ordenado =
      escaneos_ && orden_[a] == (d.mas ? 1 : -1) && orden_ms_[a] > arranque_ms_[a];
  arranque_ms_[a] = ms;
  return ordenado ? std::min(orden_ms_[a], ms) : ms;
}

bool Comprobador::PuedeEmpezar(std::int64_t ms, std::int64_t decision, const Desplazamiento& d) {
  const int c = p_.c_secuencia;
  if (!Esperado(decision)) {
    const bool repite = p_.repeticion != Repeticion::kVeces || p_.veces > 1;
    Fallar(c, ms,
           (repite ? "tras el ciclo " + std::to_string(repeticiones_)
                   : std::string("tras la secuencia")) +
               ": no se esperaba ningún movimiento más; llegó " + NombreDesplazamiento(d));
    return false;
  }
  const std::string paso = Paso() + ": ";
  std::optional<std::int64_t> permitido = Permitido();
  if (!p_.pulsadores.empty() && p_.pulsadores[paso_]) {
    permitido = Permitido(&consumido_);
    if (!permitido || *permitido > decision) {
      Fallar(c, ms, paso + "empezó sin que se pulsara " + NombreBit(*p_.pulsadores[paso_]));
      return false;
    }
  }
  if (const std::optional<std::int64_t> espera = EsperaAntes();
      espera && decision < desde_ + *espera) {
    const std::size_t n = p_.secuencia.size();
    const Desplazamiento& antes = p_.secuencia[(paso_ + n - 1) % n];
    for (const Espera& e : p_.esperas) {
      if (e.tras != antes || decision >= desde_ + e.ms) continue;
      Fallar(e.comprobacion, ms,
             paso + "empezó a los " + TextoSegundos(decision - desde_) + " de acabar " +
                 NombreDesplazamiento(antes) + "; tenía que esperar " + TextoSegundos(e.ms));
    }
    if (Parar()) return false;
  }
  en_curso_ = true;
  inicio_permitido_ = permitido.value_or(decision);
  if (paso_ == 0) obligada_ = otra_pendiente_ = false;
  return true;
}

std::size_t Comprobador::FinGrupo() const {
  if (p_.grupos.empty()) return paso_ + 1;
  std::size_t k = paso_ + 1;
  while (k < p_.secuencia.size() && p_.grupos[k] == p_.grupos[paso_]) ++k;
  return k;
}

// Steps at once: each of the group starts in any order, the first start
// is judged as a lone step's, and what is no step of the group breaks.
void Comprobador::MovimientoGrupo(std::int64_t ms, const Desplazamiento& d, std::size_t fin) {
  const int c = p_.c_secuencia;
  const std::string llego = NombreDesplazamiento(d);
  if (en_grupo_.size() != fin - paso_) en_grupo_.assign(fin - paso_, 0);
  const bool empezado = std::any_of(en_grupo_.begin(), en_grupo_.end(), [](char e) { return e; });
  std::size_t j = fin;
  for (std::size_t k = paso_; k < fin && j == fin; ++k) {
    if (p_.secuencia[k] == d && en_grupo_[k - paso_] == 0) j = k;
  }
  if (j == fin) {
    for (std::size_t k = paso_; k < fin; ++k) {
      if (en_grupo_[k - paso_] == 1 && p_.secuencia[k].actuador == d.actuador) {
        return Fallar(c, ms,
                      Paso() + ": " + NombreDesplazamiento(p_.secuencia[k]) +
                          " no llegó a su final; volvió atrás (" + llego + ")");
      }
    }
    if (empezado) {
      std::string pendiente;
      for (std::size_t k = paso_; k < fin && pendiente.empty(); ++k) {
        if (en_grupo_[k - paso_] != 2) pendiente = NombreDesplazamiento(p_.secuencia[k]);
      }
      return Fallar(
          c, ms,
          Paso() + ": " + llego + " empezó antes de que " + pendiente + " llegara a su final");
    }
    if (!Esperado(Decision(ms, d))) {
      PuedeEmpezar(ms, ms, d);
      return;
    }
    return Fallar(c, ms, Paso() + ": llegó " + llego + " en su lugar");
  }
  const std::int64_t decision = Decision(ms, d);
  if (!empezado && !PuedeEmpezar(ms, decision, d)) return;
  en_grupo_[j - paso_] = 1;
  en_curso_ = true;
}

void Comprobador::Llegada(std::int64_t ms, const Desplazamiento& d) {
  if (!SecuenciaViva() || !en_curso_) return;
  const std::size_t fin = FinGrupo();
  if (fin - paso_ > 1) {
    for (std::size_t k = paso_; k < fin; ++k) {
      if (en_grupo_[k - paso_] == 1 && p_.secuencia[k] == d) {
        en_grupo_[k - paso_] = 2;
        break;
      }
    }
    if (!std::all_of(en_grupo_.begin(), en_grupo_.end(), [](char e) { return e == 2; })) return;
    en_grupo_.clear();
    paso_ = fin - 1;
  } else if (p_.secuencia[paso_] != d) {
    return;
  }
  en_curso_ = false;
  desde_ = ms;
  if (++paso_ == p_.secuencia.size()) {
    paso_ = 0;
    ++repeticiones_;
    otra_pendiente_ = true;
    fin_ms_ = ms;
  }
}

std::optional<std::int64_t> Comprobador::Permitido(std::int64_t* flanco) const {
  const std::int64_t desde = desde_ + EsperaAntes().value_or(0);
  if (p_.pulsadores.empty() || !p_.pulsadores[paso_]) return desde;
  // Each press serves one step: the first one after the press the last
  // waiting step took, and still held when this step may start (one let
  // go while the step before was under way was refused).
  const BitEntrada& b = *p_.pulsadores[paso_];
  bool encendido = false;
  std::int64_t subida = -1;  // none
  for (const Estimulo& s : p_.estimulos) {
    if (s.bit != b || s.valor == encendido) continue;
    encendido = s.valor;
    if (s.valor) {
      if (s.ms > consumido_) subida = s.ms;
      continue;
    }
    if (subida >= 0 && s.ms > desde_) break;
    subida = -1;
  }
  if (subida < 0) return std::nullopt;
  if (flanco != nullptr) *flanco = subida;
  return std::max(subida, desde);
}

// The step's own deadline ("plazo = 1 s para A+") when it is tighter than
// tiempo-paso; `comprobacion` gets the check it belongs to.
std::int64_t Comprobador::PlazoPaso(int* comprobacion) const {
  std::int64_t plazo = p_.tiempo_paso_ms.value_or(-1);
  *comprobacion = p_.c_secuencia;
  for (const Plazo& pl : p_.plazos) {
    if (!pl.paso || *pl.paso != p_.secuencia[paso_]) continue;
    if (plazo < 0 || pl.ms < plazo) {
      plazo = pl.ms;
      *comprobacion = pl.comprobacion;
    }
  }
  return plazo;
}

void Comprobador::Plazos(std::int64_t ms) {
  if (!SecuenciaViva()) return;
  const std::optional<Desplazamiento> esperado = Esperado(ms);
  if (!esperado) return;
  int c = -1;
  const std::int64_t plazo = PlazoPaso(&c);
  if (plazo < 0 || Rota(c)) return;
  const std::optional<std::int64_t> permitido = en_curso_ ? inicio_permitido_ : Permitido();
  if (!permitido || *permitido > ms) return;
  const std::int64_t limite = *permitido + plazo;
  if (ms <= limite) return;
  const std::string paso = Paso() + ": ";
  if (en_curso_) {
    return Fallar(c, ms,
                  paso + "empezó, pero no llegó a su final antes de " + TextoSegundos(limite));
  }
  Fallar(c, ms, paso + "no se hizo antes de " + TextoSegundos(limite));
}

// The states asked at a moment, or within a time of an input.
void Comprobador::Estados(std::int64_t ms, const EstadoMaqueta& e) {
  for (std::size_t k = 0; k < p_.puntos_control.size(); ++k) {
    const PuntoControl& pc = p_.puntos_control[k];
    if (puntos_hechos_[k] || ms < pc.ms) continue;
    puntos_hechos_[k] = true;
    if (const std::optional<std::string> d = Diferencia(pc.estado, e.Posiciones, salidas_)) {
      Fallar(pc.comprobacion, ms, "a los " + TextoSegundos(pc.ms) + ": " + *d);
    } else {
      cumplidas_.push_back({pc.ms, "a los " + TextoSegundos(pc.ms) + ": bien", true});
    }
  }
  for (std::size_t k = 0; k < p_.plazos.size(); ++k) {
    const Plazo& pl = p_.plazos[k];
    if (!pl.tras || plazos_hechos_[k]) continue;
    std::optional<std::int64_t> desde;
    for (const Estimulo& s : p_.estimulos) {
      if (s.bit == *pl.tras && s.valor) {
        desde = s.ms;
        break;
      }
    }
    if (!desde || ms < *desde) continue;
    // From the input on, the sequence is no longer what is asked.
    if (!corte_ms_) corte_ms_ = *desde;
    const std::optional<std::string> d = Diferencia(pl.estado, e.Posiciones, salidas_);
    if (!d) {
      plazos_hechos_[k] = true;
      cumplidas_.push_back({ms, "tras " + NombreBit(*pl.tras) + ": a tiempo", true});
      continue;
    }
    if (ms <= *desde + pl.ms) continue;
    plazos_hechos_[k] = true;
    Fallar(pl.comprobacion, ms,
           "tras " + NombreBit(*pl.tras) + " (a los " + TextoSegundos(*desde) + "): a los " +
               TextoSegundos(*desde + pl.ms) + ", " + *d);
  }
}

bool Comprobador::Observar(std::int64_t ms, const EstadoMaqueta& e) {
  if (Parar()) return false;
  DecidirOtra(ms);
  // A step expected after a press or a switch turned on has its time from
  // then.
  while (estimulo_ < p_.estimulos.size() && p_.estimulos[estimulo_].ms <= ms) {
    const Estimulo& s = p_.estimulos[estimulo_++];
    if (!en_curso_ && s.valor && p_.pulsadores.empty()) desde_ = std::max(desde_, s.ms);
  }
  if (!escaneos_) salidas_ = Palabra(e.Salidas);
  DosBobinas(ms, Palabra(e.Salidas));
  SalidasNunca(ms);
  std::array<int, 4> nuevo{};
  for (int a = 0; a < 4; ++a) {
    const std::int32_t delta = e.Posiciones[a] - posiciones_[a];
    if (delta == 0) continue;
    nuevo[a] = (delta > 0) == kMasCreciente[a] ? 1 : -1;
    for (std::size_t k = 0; k < p_.solo_con.size(); ++k) {
      const SoloCon& s = p_.solo_con[k];
      const int c = k < p_.c_solo_con.size() ? p_.c_solo_con[k] : -1;
      if (!s.actuadores[static_cast<std::size_t>(a)] || Rota(c)) continue;
      for (const Desplazamiento& cond : s.condiciones) {
        const std::int32_t fin = FinDeCarrera(cond);
        if (posiciones_[cond.actuador] == fin && e.Posiciones[cond.actuador] == fin) continue;
        Fallar(c, ms,
               std::string(1, kLetras[a]) + " se movió sin estar " + kLetras[cond.actuador] +
                   " en " + NombreDesplazamiento(cond));
        break;
      }
    }
  }
  if (Parar()) return false;
  Estados(ms, e);
  // Arrivals first, then the strokes that start: a step that ends and the
  // next that begins in the same cycle come in their order.
  const auto llegar = [&](int a) {
    if (sentido_[a] == 0) return;
    const Desplazamiento d{a, sentido_[a] > 0};
    if (e.Posiciones[a] != FinDeCarrera(d)) return;
    sentido_[a] = 0;
    Llegada(ms, d);
  };
  std::array<bool, 4> empieza{};
  for (int a = 0; a < 4; ++a) {
    empieza[a] = nuevo[a] != 0 && nuevo[a] != sentido_[a];
    if (!empieza[a]) llegar(a);
  }
  for (int a = 0; a < 4 && !Parar(); ++a) {
    if (!empieza[a]) continue;
    sentido_[a] = nuevo[a];
    Movimiento(ms, {a, nuevo[a] > 0});
    llegar(a);
  }
  if (Parar()) return false;
  if (p_.perder_pieza && !Rota(p_.c_perder_pieza) && pieza_en_mano_ && !e.PiezaEnMano) {
    bool dejada = false;
    int encima = 0;
    bool sobre_nueva = false;
    // The feeder fills its place before the hand opens there, in the same
    // step: a piece "dropped" onto an empty place 1 with the feeder on fell
    // onto the one it had just put.
    const bool repuesta =
        SalidasEnValvulas(e)[9] && !e.Averias.AlimentadorVacio && !piezas_[1] && e.PiezaEn[1];
    for (std::size_t n = 1; n <= 10; ++n) {
      if (!e.ManoEn[n]) continue;
      if (n == 1 && repuesta) {
        sobre_nueva = true;
        continue;
      }
      if (e.PiezaEn[n] && !piezas_[n]) dejada = true;
      if (piezas_[n]) encima = static_cast<int>(n);
    }
    if (!dejada && sobre_nueva) {
      Fallar(p_.c_perder_pieza, ms,
             "la mano perdió la pieza: la dejó en el lugar 1, sobre la que el alimentador "
             "acababa de poner");
    } else if (!dejada) {
      Fallar(p_.c_perder_pieza, ms,
             encima > 0 ? "la mano perdió la pieza: la dejó en el lugar " + std::to_string(encima) +
                              ", que ya tenía una"
                        : "la mano perdió la pieza: la soltó entre dos lugares");
    }
    if (Parar()) return false;
  }
  posiciones_ = e.Posiciones;
  piezas_ = e.PiezaEn;
  pieza_en_mano_ = e.PiezaEnMano;
  Plazos(ms);
  return !Parar();
}

void Comprobador::ComprobarFinal(std::int64_t ms, const EstadoMaqueta& e) {
  if (p_.piezas_final && *p_.piezas_final != e.PiezaEn) {
    const std::vector<int> esperadas = Lugares(*p_.piezas_final);
    const std::vector<int> habia = Lugares(e.PiezaEn);
    const std::string se = esperadas.empty() ? "no se esperaba ninguna pieza"
                                             : "se esperaban piezas en " + Lista(esperadas);
    const std::string hay = habia.empty() ? "no había ninguna" : "había en " + Lista(habia);
    Fallar(p_.c_piezas, ms, "al final: " + se + "; " + hay);
    if (Parar()) return;
  }
  if (p_.mano_final || p_.mano_con_pieza_final) {
    EstadoMaqueta c = e;
    ActualizarDetectores(c);
    CalcularManoEn(c);
    int lugar = 0;
    for (int n = 1; n <= 10; ++n) {
      if (c.ManoEn[static_cast<std::size_t>(n)]) lugar = n;
    }
    if (p_.mano_final && *p_.mano_final != lugar) {
      Fallar(p_.c_mano, ms,
             "al final: la mano debía estar en el lugar " + std::to_string(*p_.mano_final) + "; " +
                 (lugar == 0 ? std::string("no estaba en ningún lugar")
                             : "estaba en el " + std::to_string(lugar)));
    } else if (p_.mano_con_pieza_final && *p_.mano_con_pieza_final != e.PiezaEnMano) {
      Fallar(p_.c_mano, ms,
             e.PiezaEnMano ? "al final: la mano debía estar vacía; llevaba una pieza"
                           : "al final: la mano debía llevar una pieza; estaba vacía");
    }
    if (Parar()) return;
  }
  EstadoPedido cilindros;
  cilindros.cilindros = p_.cilindros_final;
  if (const std::optional<std::string> d = Diferencia(cilindros, e.Posiciones, salidas_)) {
    Fallar(p_.c_cilindros, ms, "al final: " + *d);
    if (Parar()) return;
  }
  EstadoPedido salidas;
  salidas.salidas = p_.salidas_final;
  if (const std::optional<std::string> d = Diferencia(salidas, e.Posiciones, salidas_)) {
    Fallar(p_.c_salidas, ms, "al final: " + *d);
  }
}

std::vector<Marca> Comprobador::Marcas() const {
  std::vector<Marca> r = cumplidas_;
  bool alguna = false;
  for (std::size_t k = 0; k < motivos_.size(); ++k) {
    if (!motivos_[k]) continue;
    r.push_back({ms_motivos_[k], *motivos_[k], false});
    alguna = true;
  }
  if (fallo_ && !alguna) r.push_back({fallo_->ms, fallo_->motivo, false});
  std::stable_sort(r.begin(), r.end(), [](const Marca& a, const Marca& b) { return a.ms < b.ms; });
  return r;
}

Veredicto Comprobador::Terminar(std::int64_t ms, const EstadoMaqueta& e) {
  DecidirOtra(ms);
  if (!Parar()) Estados(ms, e);
  if (!Parar() && SecuenciaViva()) {
    const std::optional<Desplazamiento> esperado = Esperado(ms);
    const bool debe = p_.repeticion == Repeticion::kVeces ||
                      (p_.repeticion != Repeticion::kSiempre &&
                       p_.repeticion != Repeticion::kAlMenos && !QuedanRepeticiones(ms));
    const bool espera = !en_curso_ && !Permitido();
    if (esperado && debe && !espera) {
      const std::string paso = Paso() + ": ";
      Fallar(p_.c_secuencia, ms,
             paso + (en_curso_ ? "empezó, pero no llegó a su final" : "no se hizo") + " en los " +
                 TextoSegundos(ms) + " de la práctica");
    } else if (p_.repeticion == Repeticion::kAlMenos && repeticiones_ < p_.veces) {
      Fallar(p_.c_secuencia, ms,
             "se pedían al menos " + std::to_string(p_.veces) + " ciclos; se hicieron " +
                 std::to_string(repeticiones_));
    }
  }
  // A checkpoint after the run's end was never reached: the practice's
  // reader warns of it; here it is not met.
  for (std::size_t k = 0; k < p_.puntos_control.size() && !Parar(); ++k) {
    if (!puntos_hechos_[k]) {
      Fallar(p_.puntos_control[k].comprobacion, ms,
             "a los " + TextoSegundos(p_.puntos_control[k].ms) + ": la práctica ya había acabado");
    }
  }
  if (!Parar()) ComprobarFinal(ms, e);
  Veredicto v = fallo_ ? *fallo_ : Veredicto{true, "Correcta", ms, 10.0, {}, {}};
  if (!p_.con_puntos) return v;
  int total = 0;
  int hechos = 0;
  for (std::size_t k = 0; k < p_.comprobaciones.size(); ++k) {
    const Comprobacion& c = p_.comprobaciones[k];
    const int puntos = c.puntos < 0 ? 1 : c.puntos;
    total += puntos;
    const std::string cabeza = "Línea " + std::to_string(c.linea) + ", " + c.texto + ": ";
    if (motivos_[k]) {
      v.comprobaciones.push_back(cabeza + "no cumplida, 0 de " + Puntos(puntos) + " (" +
                                 *motivos_[k] + ")");
    } else {
      hechos += puntos;
      v.comprobaciones.push_back(cabeza + "cumplida, " + Puntos(puntos));
    }
  }
  v.nota = total > 0 ? 10.0 * hechos / total : (v.correcta ? 10.0 : 0.0);
  return v;
}

}  // namespace sim
