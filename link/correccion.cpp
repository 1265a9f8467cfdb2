// The grader on a program text or read: plain C++, in the core that the
// desktop and the web page share. Grading a program file is
// link/correccion_fichero.cpp.
#include "link/correccion.h"

#include <chrono>
#include <optional>

#include "link/canales.h"
#include "link/ciclo.h"
#include "link/fuente.h"
#include "link/historial.h"
#include "plc/cqm1.h"
#include "plc/hostlink.h"
#include "sim/texto.h"

namespace enlace {

namespace {

const std::string kNoCarga = "no carga: ";
// The load errors a verdict lists; the rest are counted.
constexpr std::size_t kErroresMostrados = 5;

// The PLC word a channel names: its four digits are the word's number,
// as Host Link writes it ("0100" is IR 100).
std::optional<int> Palabra(const std::string& digitos) {
  if (digitos.empty()) return std::nullopt;
  int n = 0;
  for (char c : digitos) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n >= plc::Memoria::Palabras(plc::Area::kIR)) return std::nullopt;
  return n;
}

// The PLC as the cycle's source, read and written in its memory between
// scans: the output word gives S0..S9, and the detectors go to the input
// channel as the PLC link sends them (forced bits in channel 0, one word
// written in any other).
class FuenteCorreccion : public Fuente {
 public:
  FuenteCorreccion(plc::CQM1& cqm1, int salidas, int entradas)
      : cqm1_(cqm1), salidas_(salidas), entradas_(entradas) {}

  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta&) override { return Salidas(); }
  Senales Salidas() const {
    const std::uint16_t valor = cqm1_.Datos().Palabra(plc::Area::kIR, salidas_);
    Senales s{};
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = (valor >> k) & 1;
    return s;
  }
  void EscribirDetectores(const Detectores& d) override {
    if (entradas_ == 0) {
      for (std::size_t k = 0; k < d.size(); ++k) {
        cqm1_.Datos().Forzar(plc::Area::kIR, 0, static_cast<int>(k), d[k]);
      }
      return;
    }
    std::uint16_t valor = 0;
    for (std::size_t k = 0; k < d.size(); ++k) valor |= d[k] ? (1u << k) : 0u;
    cqm1_.Datos().PonerPalabra(plc::Area::kIR, entradas_, valor);
  }
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override {
    return Colorear(e.SalidasLeidas, sim::clRed);
  }
  Rotulos RotulosPaneles(const sim::EstadoMaqueta&) const override { return {}; }

 private:
  plc::CQM1& cqm1_;
  int salidas_;
  int entradas_;
};

}  // namespace

sim::Veredicto Corregir(const sim::Practica& p, const plc::Programa& programa,
                        HistorialSenales* registro, std::vector<sim::Marca>* marcas) {
  // The channels a session starts with.
  const int salidas = Palabra(kCanalSalidasInicial).value_or(100);
  const int entradas = Palabra(plc::Hex4(kCanalEntradasInicial)).value_or(0);

  sim::EstadoMaqueta e;
  sim::PrepararInicio(p, e);
  e.ModoManual = false;
  e.ModoSerie = true;
  e.ModoInves = false;

  plc::CQM1 cqm1{std::chrono::milliseconds(kCicloCQM1Ms)};
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  cqm1.Cargar(programa);
  FuenteCorreccion fuente(cqm1, salidas, entradas);
  Ciclo ciclo(e);
  ciclo.PonerFuente(Ranura::kSerie, &fuente);
  sim::Comprobador comprobador(p, e);

  std::size_t estimulo = 0;
  std::int64_t escaneo = 0;  // the next scan
  std::int64_t ms = 0;
  for (;; ms += kPeriodoCicloMs) {
    // The scans up to this cycle, each seeing the presses due by then; the
    // checker sees the outputs after each.
    bool roto = false;
    for (; escaneo <= ms && !roto; escaneo += kCicloCQM1Ms) {
      for (; estimulo < p.estimulos.size() && p.estimulos[estimulo].ms <= escaneo; ++estimulo) {
        const sim::Estimulo& s = p.estimulos[estimulo];
        cqm1.Datos().PonerBit(plc::Area::kIR, s.bit.palabra, s.bit.bit, s.valor);
      }
      cqm1.Avanzar(escaneo);
      roto = !comprobador.ObservarSalidas(escaneo, cqm1.Datos().Palabra(plc::Area::kIR, salidas));
      if (roto) ms = escaneo;
    }
    if (roto) break;
    ciclo.Ejecutar();
    if (registro != nullptr) registro->Anotar(static_cast<std::uint64_t>(ciclo.Cuenta()), ms, e);
    if (!comprobador.Observar(ms, e) || ms + kPeriodoCicloMs > p.tiempo_ms) break;
  }
  sim::Veredicto v = comprobador.Terminar(ms, e);
  if (marcas != nullptr) *marcas = comprobador.Marcas();
  return v;
}

sim::Veredicto CorregirLeido(const sim::Practica& p, const plc::ProgramaLeido& leido,
                             HistorialSenales* registro, std::vector<sim::Marca>* marcas) {
  sim::Veredicto v;
  if (!leido.programa) {
    std::string errores;
    for (std::size_t k = 0; k < leido.errores.size() && k < kErroresMostrados; ++k) {
      errores += (k > 0 ? "; " : "") + leido.errores[k];
    }
    if (leido.errores.size() > kErroresMostrados) {
      errores +=
          "; … y " + std::to_string(leido.errores.size() - kErroresMostrados) + " errores más";
    }
    v.motivo = kNoCarga + (errores.empty() ? std::string("sin programa") : errores);
  } else {
    v = Corregir(p, *leido.programa, registro, marcas);
  }
  for (const plc::Aviso& a : leido.avisos) v.avisos.push_back(plc::TextoAviso(a));
  v.motivo = sim::Utf8Valido(v.motivo);
  for (std::string& a : v.avisos) a = sim::Utf8Valido(a);
  return v;
}

namespace {

// What a text that does not load is, when it is no program at all: a
// file in UTF-16, a binary file, or nothing but blanks and comments.
std::optional<std::string> Naturaleza(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return "el fichero está en UTF-16; guárdalo como texto UTF-8 (en el Bloc de notas, "
           "«Guardar como…», codificación UTF-8) y vuelve a entregarlo";
  }
  const std::string_view inicio = bytes.substr(0, 4096);
  std::size_t ceros = 0;
  std::size_t pares = 0;
  for (std::size_t k = 0; k < inicio.size(); ++k) {
    if (inicio[k] != '\0') continue;
    ++ceros;
    if (k % 2 == 1) ++pares;
  }
  if (ceros > 0) {
    // Text in UTF-16 without its mark: every other byte is zero.
    if (pares * 4 >= inicio.size() && ceros == pares) {
      return "el fichero está en UTF-16; guárdalo como texto UTF-8 y vuelve a entregarlo";
    }
    return "el fichero no es de texto (parece un fichero binario: un ejecutable, una imagen, "
           "un documento de Word…); entrega el programa en nemónicos, como texto";
  }
  std::size_t desde = 0;
  while (desde < bytes.size()) {
    std::size_t fin = bytes.find('\n', desde);
    if (fin == std::string_view::npos) fin = bytes.size();
    std::string_view linea = bytes.substr(desde, fin - desde);
    if (desde == 0 && linea.starts_with("\xEF\xBB\xBF")) linea.remove_prefix(3);
    linea = linea.substr(0, linea.find(';'));
    if (!sim::texto::Recortar(linea).empty()) return std::nullopt;
    desde = fin + 1;
  }
  return "el programa está vacío";
}

}  // namespace

std::optional<sim::Veredicto> NoEsPrograma(std::string_view bytes) {
  const std::optional<std::string> naturaleza = Naturaleza(bytes);
  if (!naturaleza) return std::nullopt;
  sim::Veredicto v;
  v.motivo = kNoCarga + *naturaleza;
  return v;
}

sim::Veredicto CorregirTexto(const sim::Practica& p, std::string_view texto,
                             HistorialSenales* registro, std::vector<sim::Marca>* marcas) {
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  if (!leido.programa) {
    if (std::optional<sim::Veredicto> v = NoEsPrograma(texto)) return *v;
  }
  return CorregirLeido(p, leido, registro, marcas);
}

bool NoCarga(const sim::Veredicto& v) {
  return !v.correcta && v.motivo.starts_with(kNoCarga);
}

std::string LineaVeredicto(const sim::Veredicto& v) {
  const std::string cuando = sim::TextoSegundos(v.ms);
  if (v.correcta) return "Correcta (" + cuando + ")";
  if (NoCarga(v)) return "No carga: " + v.motivo.substr(kNoCarga.size());
  return "Incorrecta a los " + cuando + ": " + v.motivo;
}

std::string TextoVeredicto(const sim::Veredicto& v) {
  std::string texto = LineaVeredicto(v);
  for (const std::string& linea : v.comprobaciones) texto += "\n" + linea;
  if (!v.avisos.empty()) {
    texto += "\nAvisos del programa:";
    for (const std::string& a : v.avisos) texto += "\n  " + a;
  }
  return texto;
}

std::vector<sim::Marca> MarcasVeredicto(const sim::Veredicto& v, std::vector<sim::Marca> marcas) {
  if (v.correcta) marcas.push_back({v.ms, "Correcta", true});
  return marcas;
}

}  // namespace enlace
