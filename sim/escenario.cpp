#include "sim/escenario.h"

#include <array>
#include <map>
#include <vector>

#include "sim/estado.h"
#include "sim/texto.h"

namespace sim {

namespace {

using texto::Citar;
using texto::Normalizar;
using texto::Numero;
using texto::Palabras;
using texto::Recortar;

constexpr const char* kCilindros = "ABCD";

constexpr const char* kValoresDetector[] = {"", "siempre-encendido", "siempre-apagado",
                                            "intermitente"};

// A message names at most this many bad lines.
constexpr std::size_t kErroresMostrados = 10;

// Signal `nombre` ("D3", "s9") as an index below `cuantas`.
std::optional<int> Senal(std::string_view nombre, char letra, int cuantas) {
  if (nombre.size() < 2 || (nombre[0] != letra && nombre[0] != letra - 'A' + 'a')) {
    return std::nullopt;
  }
  const std::optional<int> n = Numero(nombre.substr(1));
  if (!n || *n >= cuantas || (nombre.size() > 2 && nombre[1] == '0')) return std::nullopt;
  return n;
}

std::string NombreSenal(char letra, int n) {
  return std::string(1, letra) + std::to_string(n);
}

class Lector {
 public:
  LecturaEscenario Leer(std::string_view texto) {
    int numero = 0;
    while (true) {
      ++numero;
      const std::size_t fin = texto.find('\n');
      std::string_view linea = texto.substr(0, fin);
      if (numero == 1 && linea.starts_with("\xEF\xBB\xBF")) linea.remove_prefix(3);
      LeerLinea(numero, linea);
      if (fin == std::string_view::npos) break;
      texto.remove_prefix(fin + 1);
    }
    LecturaEscenario r;
    if (malas_ == 0) {
      r.averias = averias_;
      return r;
    }
    r.error = mensaje_;
    if (malas_ > kErroresMostrados) {
      r.error += "\n… y " + std::to_string(malas_ - kErroresMostrados) + " líneas más con errores.";
    }
    return r;
  }

 private:
  void LeerLinea(int numero, std::string_view linea) {
    numero_ = numero;
    linea = linea.substr(0, linea.find_first_of(";#"));
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    linea = Recortar(linea);
    if (linea.empty()) return;
    if (linea.front() == '[') {
      return Error("este fichero no lleva secciones como " + Citar(linea) +
                   "; cada línea es «clave = valor».");
    }
    const std::size_t igual = linea.find('=');
    if (igual == std::string_view::npos) {
      return Error("falta «=» en " + Citar(linea) +
                   "; cada línea es «clave = valor», por ejemplo «detector.D0 = siempre-apagado».");
    }
    const std::string_view clave = Recortar(linea.substr(0, igual));
    const std::string_view valor = Recortar(linea.substr(igual + 1));
    if (clave.empty()) return Error("falta la clave antes de «=».");
    if (valor.empty()) return Error("falta el valor de " + Citar(clave) + ".");
    Clave(clave, valor);
  }

  void Clave(std::string_view clave, std::string_view valor) {
    const std::string k = Normalizar(clave);
    // What follows the dot, as written, for the messages.
    const std::string_view resto = clave.substr(clave.find('.') + 1);
    if (k.starts_with("detector.")) return Detector(clave, resto, valor);
    if (k.starts_with("bobina.")) return Bobina(clave, resto, valor);
    if (k.starts_with("cilindro.")) return Cilindro(clave, resto, valor);
    if (k == "presion") {
      if (!Unica("presion") || !Valor(clave, valor, "baja")) return;
      averias_.PresionBaja = true;
      return;
    }
    if (k == "mano") {
      if (!Unica("mano") || !Valor(clave, valor, "suelta-pieza")) return;
      averias_.ManoSueltaPieza = true;
      return;
    }
    if (k == "alimentador") {
      if (!Unica("alimentador") || !Valor(clave, valor, "vacio")) return;
      averias_.AlimentadorVacio = true;
      return;
    }
    if (k == "cruce-entradas")
      return LeerCruce("cruce-entradas", valor, 'D', 8, averias_.CruceEntradas);
    if (k == "cruce-salidas")
      return LeerCruce("cruce-salidas", valor, 'S', 10, averias_.CruceSalidas);
    Error("no existe la clave " + Citar(clave) +
          "; las claves son detector.D0 a detector.D7, bobina.S0 a bobina.S9, cilindro.A a "
          "cilindro.D, presion, mano, alimentador, cruce-entradas y cruce-salidas.");
  }

  void Detector(std::string_view clave, std::string_view nombre, std::string_view valor) {
    const std::optional<int> d = Senal(nombre, 'D', 8);
    if (!d) {
      return Error("no existe el detector " + Citar(nombre) + "; los detectores van de D0 a D7.");
    }
    if (!Unica("detector." + NombreSenal('D', *d))) return;
    const std::string v = Normalizar(valor);
    for (int f = fdSiempreEncendido; f <= fdIntermitente; ++f) {
      if (v == kValoresDetector[f]) {
        averias_.Detector[static_cast<std::size_t>(*d)] = static_cast<FallaDetector>(f);
        return;
      }
    }
    Error(Citar(clave) + " no admite " + Citar(valor) +
          "; los valores son siempre-encendido, siempre-apagado e intermitente.");
  }

  void Bobina(std::string_view clave, std::string_view nombre, std::string_view valor) {
    const std::optional<int> s = Senal(nombre, 'S', 10);
    if (!s) {
      return Error("no existe la salida " + Citar(nombre) + "; las salidas van de S0 a S9.");
    }
    if (!Unica("bobina." + NombreSenal('S', *s)) || !Valor(clave, valor, "no-actua")) {
      return;
    }
    averias_.BobinaNoActua[static_cast<std::size_t>(*s)] = true;
  }

  void Cilindro(std::string_view clave, std::string_view nombre, std::string_view valor) {
    const std::string n = Normalizar(nombre);
    if (n.size() != 1 || n[0] < 'a' || n[0] > 'd') {
      return Error("no existe el cilindro " + Citar(nombre) + "; los cilindros son A, B, C y D.");
    }
    const int actuador = n[0] - 'a';
    const char letra = kCilindros[actuador];
    if (!Unica(std::string("cilindro.") + letra)) return;
    const std::vector<std::string_view> palabras = Palabras(valor);
    const std::string tipo = palabras.empty() ? std::string() : Normalizar(palabras.front());
    const std::optional<int> dado = palabras.size() == 2 ? Numero(palabras[1]) : std::nullopt;
    const int numero = dado.value_or(-1);
    AveriaCilindro& c = averias_.Cilindro[static_cast<std::size_t>(actuador)];
    const std::string canonica = std::string("«cilindro.") + letra + " = " + tipo + "»";
    // A number given but out of its range is said so, with the range.
    const auto fuera = [&](int minimo, int maximo, const std::string& que,
                           const std::string& ejemplo) {
      if (dado) {
        return Error(std::string("«cilindro.") + letra + " = " + tipo + " " +
                     std::to_string(*dado) + "»: " + std::to_string(*dado) +
                     " está fuera de rango; " + que + " va de " + std::to_string(minimo) + " a " +
                     std::to_string(maximo) + ", por ejemplo «" + ejemplo + "».");
      }
      Error(canonica + " necesita " + que + ", un número de " + std::to_string(minimo) + " a " +
            std::to_string(maximo) + ", por ejemplo «" + ejemplo + "».");
    };
    if (tipo == "lento") {
      if (numero < kFactorLentoMinimo || numero > kFactorLentoMaximo) {
        return fuera(kFactorLentoMinimo, kFactorLentoMaximo, "cuántas veces más lento", "lento 3");
      }
      c = {fcLento, numero};
      return;
    }
    if (tipo == "atascado") {
      const int limite = kLimite[actuador];
      if (numero < 1 || numero >= limite) {
        return fuera(1, limite - 1, "la posición donde se queda",
                     "atascado " + std::to_string(limite / 2));
      }
      c = {fcAtascado, numero};
      return;
    }
    Error(Citar(clave) + " no admite " + Citar(valor) +
          "; los valores son «lento N» y «atascado P».");
  }

  void LeerCruce(const char* clave, std::string_view valor, char letra, int cuantas, Cruce& cruce) {
    if (!Unica(clave)) return;
    const std::string senales = letra == 'D' ? "detectores" : "salidas";
    const std::string distintas = letra == 'D' ? " distintos" : " distintas";
    const std::string ejemplo = letra == 'D' ? "«D2 D3»" : "«S0 S1»";
    const std::vector<std::string_view> palabras = Palabras(valor);
    if (palabras.size() != 2) {
      return Error(std::string("«") + clave + "» necesita dos " + senales + ", por ejemplo " +
                   ejemplo + ".");
    }
    std::array<int, 2> indices{};
    for (std::size_t k = 0; k < 2; ++k) {
      const std::optional<int> i = Senal(palabras[k], letra, cuantas);
      if (!i) {
        return Error(
            std::string("«") + clave + "»: no existe " +
            (letra == 'D' ? "el detector " : "la salida ") + Citar(palabras[k]) + "; " +
            (letra == 'D' ? "los detectores van de D0 a D7." : "las salidas van de S0 a S9."));
      }
      indices[k] = *i;
    }
    if (indices[0] == indices[1]) {
      return Error(std::string("«") + clave + "» necesita dos " + senales + distintas +
                   ", por ejemplo " + ejemplo + ".");
    }
    cruce = {indices[0], indices[1]};
  }

  // Whether `valor` is the one value a key admits.
  bool Valor(std::string_view clave, std::string_view valor, const char* admitido) {
    if (Normalizar(valor) == admitido) return true;
    Error(Citar(clave) + " no admite " + Citar(valor) + "; el único valor es «" + admitido + "».");
    return false;
  }

  // Whether this is the first line with key `clave` (its canonical form).
  bool Unica(const std::string& clave) {
    const auto [it, nueva] = lineas_.emplace(clave, numero_);
    if (nueva) return true;
    Error("«" + clave + "» ya aparece en la línea " + std::to_string(it->second) +
          "; cada avería va en una sola línea.");
    return false;
  }

  void Error(const std::string& texto) {
    ++malas_;
    if (malas_ > kErroresMostrados) return;
    if (malas_ > 1) mensaje_ += '\n';
    mensaje_ += "Línea " + std::to_string(numero_) + ": " + texto;
  }

  Averias averias_;
  std::size_t malas_ = 0;  // bad lines; each has one message
  std::string mensaje_;    // the first kErroresMostrados of them
  std::map<std::string, int> lineas_;
  int numero_ = 0;
};

void Linea(std::string& r, const std::string& clave, const std::string& valor,
           const std::string& comentario) {
  r += clave + " = " + valor + "  ; " + comentario + "\n";
}

}  // namespace

LecturaEscenario LeerEscenario(std::string_view texto) {
  return Lector().Leer(texto);
}

std::string EscribirEscenario(const Averias& a) {
  std::string r =
      "; Práctica de averías de la maqueta: una avería por línea, «clave = valor».\n"
      "; Lo que sigue a «;» o «#» es un comentario.\n";
  for (int d = 0; d < 8; ++d) {
    const FallaDetector f = a.Detector[static_cast<std::size_t>(d)];
    if (f == fdNinguna) continue;
    const std::string senal = NombreSenal('D', d) + " (" + kDetectorDonde[d] + ")";
    const char* que = f == fdSiempreEncendido ? "llega siempre encendido al autómata"
                      : f == fdSiempreApagado
                          ? "no llega nunca al autómata"
                          : "falla a ratos: se apaga aunque el cilindro esté allí";
    Linea(r, "detector." + NombreSenal('D', d), kValoresDetector[f], senal + " " + que);
  }
  for (int s = 0; s < 10; ++s) {
    if (!a.BobinaNoActua[static_cast<std::size_t>(s)]) continue;
    Linea(r, "bobina." + NombreSenal('S', s), "no-actua",
          "la bobina de " + NombreSenal('S', s) + " (" + kSalidaQueHace[s] +
              ") recibe la señal pero no actúa");
  }
  for (int c = 0; c < 4; ++c) {
    const AveriaCilindro& av = a.Cilindro[static_cast<std::size_t>(c)];
    const std::string clave = std::string("cilindro.") + kCilindros[c];
    const std::string n = std::to_string(av.Valor);
    if (av.Falla == fcLento) {
      Linea(r, clave, "lento " + n,
            std::string("el cilindro ") + kCilindros[c] + " va " + n + " veces más lento");
    }
    if (av.Falla == fcAtascado) {
      Linea(r, clave, "atascado " + n,
            std::string("el cilindro ") + kCilindros[c] + " se queda clavado en la posición " + n);
    }
  }
  if (a.PresionBaja) {
    Linea(r, "presion", "baja",
          "poco aire: los cilindros van " + std::to_string(kFactorPresionBaja) +
              " veces más lentos y la mano no sujeta la pieza");
  }
  if (a.ManoSueltaPieza) {
    Linea(r, "mano", "suelta-pieza", "la mano coge la pieza y la pierde en cuanto sale del lugar");
  }
  if (a.AlimentadorVacio) Linea(r, "alimentador", "vacio", "el alimentador no pone piezas");
  if (a.CruceEntradas.Activo()) {
    const std::string x = NombreSenal('D', a.CruceEntradas.Primera);
    const std::string y = NombreSenal('D', a.CruceEntradas.Segunda);
    Linea(r, "cruce-entradas", x + " " + y,
          "los cables de " + x + " y " + y + " están cambiados en las entradas del autómata");
  }
  if (a.CruceSalidas.Activo()) {
    const std::string x = NombreSenal('S', a.CruceSalidas.Primera);
    const std::string y = NombreSenal('S', a.CruceSalidas.Segunda);
    Linea(r, "cruce-salidas", x + " " + y,
          "los cables de " + x + " y " + y + " están cambiados antes de las válvulas");
  }
  return r;
}

}  // namespace sim
