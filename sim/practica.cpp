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
    Error("no existe la clave " + Citar(clave) +
          " en [inicio]; las claves son cilindros y piezas.");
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
    if (k == "secuencia") {
      if (!Unica("comprobar.secuencia")) return;
      std::optional<BitEntrada> pulsador;
      bool alguno = false;
      for (std::string_view w : Palabras(valor)) {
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
        alguno = alguno || pulsador.has_value();
        pulsador.reset();
      }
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
      p_.piezas_final = Piezas(valor);
      return;
    }
    if (k == "mano") return Mano(valor);
    if (k == "cilindros") {
      if (!Unica("comprobar.cilindros")) return;
      Cilindros(valor, p_.cilindros_final);
      return;
    }
    if (k == "nunca") {
      for (std::string_view w : Palabras(valor)) {
        const std::string n = Normalizar(w);
        if (n == "dos-bobinas") {
          p_.dos_bobinas = true;
        } else if (n == "perder-pieza") {
          p_.perder_pieza = true;
        } else {
          return Error("«nunca» no admite " + Citar(w) +
                       "; los valores son dos-bobinas y perder-pieza.");
        }
      }
      return;
    }
    if (k == "mover") return Mover(valor);
    Error("no existe la clave " + Citar(clave) +
          " en [comprobar]; las claves son tiempo, secuencia, repetir, tiempo-paso, piezas, "
          "mano, cilindros, nunca y mover.");
  }

  void Repetir(std::string_view valor) {
    if (!Unica("comprobar.repetir")) return;
    linea_repetir_ = numero_;
    const std::vector<std::string_view> w = Palabras(valor);
    const std::string primera = Normalizar(w[0]);
    const std::string ayuda =
        "; se escribe «repetir = 3», «repetir = siempre», «repetir = hasta 20 s» o «repetir = "
        "mientras 010.02».";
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
    p_.solo_con.push_back(std::move(s));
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
  return Lector().Leer(texto);
}

bool BitEnMomento(const Practica& p, const BitEntrada& b, std::int64_t ms) {
  bool valor = false;
  for (const Estimulo& e : p.estimulos) {
    if (e.ms > ms) break;
    if (e.bit == b) valor = e.valor;
  }
  return valor;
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
  ActualizarDetectores(e);
  CalcularManoEn(e);
  // Nothing published yet: the first cycle sends every detector that is on.
  e.DetectoresPublicados = {};
  PonerAverias(e, p.averias);
}

std::string TextoSegundos(std::int64_t ms) {
  const std::int64_t centesimas = ms / 10;
  std::string dec = std::to_string(centesimas % 100);
  if (dec.size() < 2) dec = "0" + dec;
  return std::to_string(centesimas / 100) + "," + dec + " s";
}

// --- The checker --------------------------------------------------------------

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
}

void Comprobador::Fallar(std::int64_t ms, std::string motivo) {
  if (!fallo_) fallo_ = Veredicto{false, std::move(motivo), ms, 0.0, {}, {}};
}

std::string Comprobador::Paso(std::size_t adelante) const {
  const std::size_t n = p_.secuencia.size();
  const std::size_t k = paso_ + adelante;
  const int ciclo = repeticiones_ + static_cast<int>(k / n) + 1;
  const std::string paso =
      "paso " + std::to_string(k % n + 1) + " (" + NombreDesplazamiento(p_.secuencia[k % n]) + ")";
  const bool repite = p_.repeticion != Repeticion::kVeces || p_.veces > 1;
  return repite ? "ciclo " + std::to_string(ciclo) + ", " + paso : paso;
}

bool Comprobador::QuedanRepeticiones(std::int64_t ms) const {
  switch (p_.repeticion) {
    case Repeticion::kVeces:
      return repeticiones_ < p_.veces;
    case Repeticion::kSiempre:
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

bool Comprobador::DosBobinas(std::int64_t ms, const std::array<bool, 10>& salidas) {
  if (!p_.dos_bobinas) return false;
  for (std::size_t v = 0; v < 4; ++v) {
    if (!salidas[2 * v] || !salidas[2 * v + 1]) continue;
    Fallar(ms, "S" + std::to_string(2 * v) + " y S" + std::to_string(2 * v + 1) +
                   " encendidas a la vez: las dos bobinas de la válvula de " + kLetras[v]);
    return true;
  }
  return false;
}

bool Comprobador::ObservarSalidas(std::int64_t ms, const std::array<bool, 10>& salidas) {
  if (fallo_) return false;
  escaneos_ = true;
  if (DosBobinas(ms, salidas)) return false;
  for (std::size_t v = 0; v < 4; ++v) {
    const int orden = salidas[2 * v] == salidas[2 * v + 1] ? 0 : salidas[2 * v] ? 1 : -1;
    if (orden == 0 || orden == orden_[v]) continue;
    orden_[v] = orden;
    orden_ms_[v] = ms;
  }
  DecidirOtra(ms);
  return true;
}

void Comprobador::Movimiento(std::int64_t ms, const Desplazamiento& d) {
  if (p_.secuencia.empty()) return;
  const std::string llego = NombreDesplazamiento(d);
  const bool en_secuencia =
      std::any_of(p_.secuencia.begin(), p_.secuencia.end(),
                  [&](const Desplazamiento& s) { return s.actuador == d.actuador; });
  if (!en_secuencia) {
    return Fallar(ms, llego + ": " + kLetras[d.actuador] + " no forma parte de la secuencia");
  }
  if (en_curso_) {
    const Desplazamiento& actual = p_.secuencia[paso_];
    const std::string nombre = NombreDesplazamiento(actual);
    if (actual.actuador == d.actuador) {
      return Fallar(ms, Paso() + ": no llegó a su final; volvió atrás (" + llego + ")");
    }
    if (p_.secuencia[(paso_ + 1) % p_.secuencia.size()] == d) {
      return Fallar(ms, Paso(1) + ": empezó antes de que " + nombre + " llegara a su final");
    }
    return Fallar(ms,
                  Paso() + ": " + llego + " empezó antes de que " + nombre + " llegara a su final");
  }
  // Judged when the controller decided the stroke: the scan its coil came
  // on, when the scans are seen.
  const auto a = static_cast<std::size_t>(d.actuador);
  const bool ordenado =
      escaneos_ && orden_[a] == (d.mas ? 1 : -1) && orden_ms_[a] > arranque_ms_[a];
  const std::int64_t decision = ordenado ? std::min(orden_ms_[a], ms) : ms;
  arranque_ms_[a] = ms;
  const std::optional<Desplazamiento> esperado = Esperado(decision);
  if (!esperado) {
    const bool repite = p_.repeticion != Repeticion::kVeces || p_.veces > 1;
    return Fallar(ms, (repite ? "tras el ciclo " + std::to_string(repeticiones_)
                              : std::string("tras la secuencia")) +
                          ": no se esperaba ningún movimiento más; llegó " + llego);
  }
  const std::string paso = Paso() + ": ";
  if (*esperado != d) return Fallar(ms, paso + "llegó " + llego + " en su lugar");
  if (!p_.pulsadores.empty() && p_.pulsadores[paso_]) {
    const std::optional<std::int64_t> permitido = Permitido(&consumido_);
    if (!permitido || *permitido > decision) {
      return Fallar(ms, paso + "empezó sin que se pulsara " + NombreBit(*p_.pulsadores[paso_]));
    }
  }
  en_curso_ = true;
  if (paso_ == 0) obligada_ = otra_pendiente_ = false;
}

void Comprobador::Llegada(std::int64_t ms, const Desplazamiento& d) {
  if (p_.secuencia.empty() || !en_curso_ || p_.secuencia[paso_] != d) return;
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
  if (p_.pulsadores.empty() || !p_.pulsadores[paso_]) return desde_;
  // Each press serves one step: the first one after the press the last
  // waiting step took, and still held when this step may start (one let
  // go while the step before was under way was refused).
  const BitEntrada& b = *p_.pulsadores[paso_];
  bool encendido = false;
  std::optional<std::int64_t> subida;
  for (const Estimulo& s : p_.estimulos) {
    if (s.bit != b || s.valor == encendido) continue;
    encendido = s.valor;
    if (s.valor) {
      if (s.ms > consumido_) subida = s.ms;
      continue;
    }
    if (subida && s.ms > desde_) break;
    subida.reset();
  }
  if (!subida) return std::nullopt;
  if (flanco != nullptr) *flanco = *subida;
  return std::max(*subida, desde_);
}

void Comprobador::Plazos(std::int64_t ms) {
  if (!p_.tiempo_paso_ms) return;
  const std::optional<Desplazamiento> esperado = Esperado(ms);
  if (!esperado) return;
  const std::optional<std::int64_t> permitido = Permitido();
  if (!permitido || *permitido > ms) return;
  const std::int64_t limite = *permitido + *p_.tiempo_paso_ms;
  if (ms <= limite) return;
  const std::string paso = Paso() + ": ";
  if (en_curso_) {
    return Fallar(ms, paso + "empezó, pero no llegó a su final antes de " + TextoSegundos(limite));
  }
  Fallar(ms, paso + "no se hizo antes de " + TextoSegundos(limite));
}

bool Comprobador::Observar(std::int64_t ms, const EstadoMaqueta& e) {
  if (fallo_) return false;
  DecidirOtra(ms);
  // A step expected after a press or a switch turned on has its time from
  // then.
  while (estimulo_ < p_.estimulos.size() && p_.estimulos[estimulo_].ms <= ms) {
    const Estimulo& s = p_.estimulos[estimulo_++];
    if (!en_curso_ && s.valor && p_.pulsadores.empty()) desde_ = std::max(desde_, s.ms);
  }
  if (DosBobinas(ms, e.Salidas)) return false;
  std::array<int, 4> nuevo{};
  for (int a = 0; a < 4; ++a) {
    const std::int32_t delta = e.Posiciones[a] - posiciones_[a];
    if (delta == 0) continue;
    nuevo[a] = (delta > 0) == kMasCreciente[a] ? 1 : -1;
    for (const SoloCon& s : p_.solo_con) {
      if (!s.actuadores[static_cast<std::size_t>(a)]) continue;
      for (const Desplazamiento& c : s.condiciones) {
        const std::int32_t fin = FinDeCarrera(c);
        if (posiciones_[c.actuador] == fin && e.Posiciones[c.actuador] == fin) continue;
        Fallar(ms, std::string(1, kLetras[a]) + " se movió sin estar " + kLetras[c.actuador] +
                       " en " + NombreDesplazamiento(c));
        return false;
      }
    }
  }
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
  for (int a = 0; a < 4 && !fallo_; ++a) {
    if (!empieza[a]) continue;
    sentido_[a] = nuevo[a];
    Movimiento(ms, {a, nuevo[a] > 0});
    llegar(a);
  }
  if (fallo_) return false;
  if (p_.perder_pieza && pieza_en_mano_ && !e.PiezaEnMano) {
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
      Fallar(ms,
             "la mano perdió la pieza: la dejó en el lugar 1, sobre la que el alimentador "
             "acababa de poner");
      return false;
    }
    if (!dejada) {
      Fallar(ms, encima > 0 ? "la mano perdió la pieza: la dejó en el lugar " +
                                  std::to_string(encima) + ", que ya tenía una"
                            : "la mano perdió la pieza: la soltó entre dos lugares");
      return false;
    }
  }
  posiciones_ = e.Posiciones;
  piezas_ = e.PiezaEn;
  pieza_en_mano_ = e.PiezaEnMano;
  Plazos(ms);
  return !fallo_;
}

void Comprobador::ComprobarFinal(std::int64_t ms, const EstadoMaqueta& e) {
  if (p_.piezas_final && *p_.piezas_final != e.PiezaEn) {
    const std::vector<int> esperadas = Lugares(*p_.piezas_final);
    const std::vector<int> habia = Lugares(e.PiezaEn);
    const std::string se = esperadas.empty() ? "no se esperaba ninguna pieza"
                                             : "se esperaban piezas en " + Lista(esperadas);
    const std::string hay = habia.empty() ? "no había ninguna" : "había en " + Lista(habia);
    return Fallar(ms, "al final: " + se + "; " + hay);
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
      return Fallar(ms, "al final: la mano debía estar en el lugar " +
                            std::to_string(*p_.mano_final) + "; " +
                            (lugar == 0 ? std::string("no estaba en ningún lugar")
                                        : "estaba en el " + std::to_string(lugar)));
    }
    if (p_.mano_con_pieza_final && *p_.mano_con_pieza_final != e.PiezaEnMano) {
      return Fallar(ms, e.PiezaEnMano ? "al final: la mano debía estar vacía; llevaba una pieza"
                                      : "al final: la mano debía llevar una pieza; estaba vacía");
    }
  }
  for (int a = 0; a < 4; ++a) {
    const std::optional<bool> fin = p_.cilindros_final[static_cast<std::size_t>(a)];
    if (!fin) continue;
    const Desplazamiento d{a, *fin};
    const std::int32_t pos = e.Posiciones[a];
    if (pos == FinDeCarrera(d)) continue;
    const std::string estaba = pos == FinDeCarrera({a, !*fin})
                                   ? "estaba en " + NombreDesplazamiento({a, !*fin})
                                   : "estaba a medio camino (" + std::to_string(pos) + ")";
    return Fallar(ms, std::string("al final: ") + kLetras[a] + " debía estar en " +
                          NombreDesplazamiento(d) + "; " + estaba);
  }
}

Veredicto Comprobador::Terminar(std::int64_t ms, const EstadoMaqueta& e) {
  DecidirOtra(ms);
  if (!fallo_ && !p_.secuencia.empty()) {
    const std::optional<Desplazamiento> esperado = Esperado(ms);
    const bool debe = p_.repeticion == Repeticion::kVeces ||
                      (p_.repeticion != Repeticion::kSiempre && !QuedanRepeticiones(ms));
    const bool espera = !en_curso_ && !Permitido();
    if (esperado && debe && !espera) {
      const std::string paso = Paso() + ": ";
      Fallar(ms, paso + (en_curso_ ? "empezó, pero no llegó a su final" : "no se hizo") +
                     " en los " + TextoSegundos(ms) + " de la práctica");
    }
  }
  if (!fallo_) ComprobarFinal(ms, e);
  if (fallo_) return *fallo_;
  return Veredicto{true, "Correcta", ms, 10.0, {}, {}};
}

}  // namespace sim
