// The record and its exports as text: plain C++, in the core that the
// desktop and the web page share. Writing them to files is
// link/historial_fichero.cpp.
#include "link/historial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <type_traits>

#include "link/historial_vcd.h"

#ifndef MAQUETA_VERSION
#define MAQUETA_VERSION ""
#endif

namespace enlace {

namespace {

constexpr std::array<DescripcionSenal, kNumSenales> kSenales = {{
    {"S0", 1},      {"S1", 1},      {"S2", 1},      {"S3", 1},          {"S4", 1},
    {"S5", 1},      {"S6", 1},      {"S7", 1},      {"S8", 1},          {"S9", 1},
    {"D0", 1},      {"D1", 1},      {"D2", 1},      {"D3", 1},          {"D4", 1},
    {"D5", 1},      {"D6", 1},      {"D7", 1},      {"PiezaEnMano", 1}, {"ManoEn", 4},
    {"A", 8},       {"B", 7},       {"C", 7},       {"D", 7},           {"Panel0", 1},
    {"Panel1", 1},  {"Panel2", 1},  {"Panel3", 1},  {"Panel4", 1},      {"Panel5", 1},
    {"Panel6", 1},  {"Panel7", 1},  {"Panel8", 1},  {"Panel9", 1},      {"Panel10", 1},
    {"Panel11", 1}, {"Panel12", 1}, {"Panel13", 1}, {"Panel14", 1},     {"Panel15", 1},
}};

// VCD identifiers: one printable character per variable, from '!': first
// the signals of the rig, in order, then the bits of the numbers, signal
// after signal, then the panel's controls (added later: the identifiers
// before them stay as they were).
constexpr int kPrimerBit = kPanel0;
constexpr std::array<int, kNumSenales + 1> PrimerosBits() {
  std::array<int, kNumSenales + 1> primeros{};
  int siguiente = kPrimerBit;
  for (int i = 0; i < kNumSenales; ++i) {
    primeros[i] = siguiente;
    if (!EsBit(i)) siguiente += kSenales[i].bits;
  }
  primeros[kNumSenales] = siguiente;
  return primeros;
}
constexpr std::array<int, kNumSenales + 1> kPrimerosBits = PrimerosBits();
static_assert('!' + kPrimerosBits[kNumSenales] + kMandosRegistro - 1 <= '~',
              "one character per identifier");

char Identificador(int variable) {
  return static_cast<char>('!' + variable);
}

// The variable of a signal itself.
int VariableDe(int senal) {
  return senal < kPanel0 ? senal : kPrimerosBits[kNumSenales] + (senal - kPanel0);
}

void Linea(std::string& linea, char valor, int variable) {
  linea += valor;
  linea += Identificador(variable);
  linea += '\n';
}

}  // namespace

namespace vcd {

void ValorVCD(std::string& linea, int senal, std::int32_t valor,
              std::optional<std::int32_t> anterior) {
  if (EsBit(senal)) {
    Linea(linea, valor ? '1' : '0', VariableDe(senal));
    return;
  }
  linea += 'r';
  linea += std::to_string(valor);
  linea += ' ';
  linea += Identificador(senal);
  linea += '\n';
  const auto bits = static_cast<std::uint32_t>(valor);
  const auto antes = static_cast<std::uint32_t>(anterior.value_or(~valor));
  for (int b = 0; b < kSenales[senal].bits; ++b) {
    const std::uint32_t bit = (bits >> b) & 1;
    if (bit != ((antes >> b) & 1)) Linea(linea, bit ? '1' : '0', kPrimerosBits[senal] + b);
  }
}

std::string EncabezadoVCD(const std::string& fecha) {
  std::string s;
  s += "$date\n\t" + fecha + "\n$end\n";
  s += "$version\n\tmaqueta " MAQUETA_VERSION "\n$end\n";
  s += "$comment\n\tSalidas S0-S9 (S8 mano, S9 alimentador), detectores D0-D7,\n"
       "\tPiezaEnMano, ManoEn (lugar 1-10; 0 entre lugares) y posiciones de A-D\n"
       "\ten pixeles (A 0-160, B, C y D 0-80). ManoEn y A-D van como numeros\n"
       "\t(real) y, bit a bit, en el modulo bits, para los visores que solo\n"
       "\tleen senales de un bit (PulseView). En el modulo panel, Panel0-Panel15\n"
       "\tson los mandos del panel de mando, en su orden: el bit que da cada\n"
       "\tpulsador, selector o seta al automata, y 1 con cada piloto encendido.\n$end\n";
  s += "$timescale 1 ms $end\n";
  s += "$scope module maqueta $end\n";
  auto variable = [&s](const char* tipo, int id, const std::string& nombre) {
    s += "$var ";
    s += tipo;
    s += ' ';
    s += Identificador(id);
    s += ' ';
    s += nombre;
    s += " $end\n";
  };
  for (int i = 0; i < kPanel0; ++i) {
    variable(EsBit(i) ? "wire 1" : "real 64", i, kSenales[i].nombre);
  }
  s += "$scope module bits $end\n";
  for (int i = 0; i < kNumSenales; ++i) {
    if (EsBit(i)) continue;
    for (int b = 0; b < kSenales[i].bits; ++b) {
      variable("wire 1", kPrimerosBits[i] + b,
               std::string(kSenales[i].nombre) + " [" + std::to_string(b) + "]");
    }
  }
  s += "$upscope $end\n$scope module panel $end\n";
  for (int i = kPanel0; i < kNumSenales; ++i) variable("wire 1", VariableDe(i), kSenales[i].nombre);
  s += "$upscope $end\n$upscope $end\n$enddefinitions $end\n";
  return s;
}

void Marca(std::string& linea, std::int64_t ms) {
  linea += '#';
  linea += std::to_string(ms);
  linea += '\n';
}

std::string VolcadoInicial(const ValoresSenales& v, std::int64_t ms) {
  std::string s;
  Marca(s, ms);
  s += "$dumpvars\n";
  for (int i = 0; i < kNumSenales; ++i) ValorVCD(s, i, v[i]);
  s += "$end\n";
  return s;
}

}  // namespace vcd

namespace {

void FilaCSV(std::ostream& salida, std::uint64_t ciclo, std::int64_t ms, const ValoresSenales& v) {
  salida << ciclo << ',' << ms;
  for (std::int32_t x : v) salida << ',' << x;
  salida << '\n';
}

}  // namespace

const std::array<DescripcionSenal, kNumSenales>& SenalesHistorial() {
  return kSenales;
}

ValoresSenales ValoresDe(const sim::EstadoMaqueta& e, std::uint16_t panel) {
  ValoresSenales v;
  for (int k = 0; k < kMandosRegistro; ++k) v[kPanel0 + k] = (panel >> k) & 1;
  for (int k = 0; k < 10; ++k) v[kS0 + k] = e.Salidas[k];
  // The detectors as the controller receives them: in a fault-finding
  // practice they may differ from where the actuators are.
  for (int k = 0; k < 8; ++k) v[kD0 + k] = e.DetectoresPublicados[k];
  v[kPiezaEnMano] = e.PiezaEnMano;
  v[kManoEn] = 0;
  for (int lugar = 1; lugar <= 10; ++lugar) {
    if (e.ManoEn[lugar]) v[kManoEn] = lugar;
  }
  for (int a = 0; a < 4; ++a) v[kPosicionA + a] = e.Posiciones[a];
  return v;
}

// ---- Traza ----

ValoresSenales Traza::ValoresEn(std::int64_t ms) const {
  ValoresSenales v = inicial;
  for (const Cambio& c : cambios) {
    if (c.ms > ms) break;
    v[c.senal] = c.valor;
  }
  return v;
}

ValoresSenales Traza::ValoresFinales() const {
  ValoresSenales v = inicial;
  for (const Cambio& c : cambios) v[c.senal] = c.valor;
  return v;
}

// ---- HistorialSenales ----

// The store is default-initialised, not value-initialised: `new Cambio[n]`
// writes nothing into it, so the system supplies its pages only as changes
// are written there (what std::make_unique_for_overwrite does, which the
// web build's library lacks).
static_assert(std::is_trivially_default_constructible_v<Cambio>,
              "a new store must be left unwritten");

HistorialSenales::HistorialSenales(std::size_t capacidad)
    : capacidad_(capacidad > 0 ? capacidad : 1), anillo_(new Cambio[capacidad_]) {}

void HistorialSenales::Anotar(std::uint64_t ciclo, std::int64_t ms, const sim::EstadoMaqueta& e,
                              std::uint16_t panel) {
  const ValoresSenales v = ValoresDe(e, panel);
  if (!empezado_.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    anterior_ = inicial_ = v;
    cicloInicial_ = ciclo;
    msInicial_ = ms;
    cicloFinal_.store(ciclo, std::memory_order_relaxed);
    msFinal_.store(ms, std::memory_order_relaxed);
    empezado_.store(true, std::memory_order_release);
    return;
  }
  if (v == anterior_) {
    cicloFinal_.store(ciclo, std::memory_order_relaxed);
    msFinal_.store(ms, std::memory_order_relaxed);
    return;
  }
  // Under the lock with the changes, so that a copy never ends before the
  // last change it holds.
  std::lock_guard<std::mutex> cerrojo(mutex_);
  for (int i = 0; i < kNumSenales; ++i) {
    if (v[i] != anterior_[i]) Guardar({ciclo, ms, v[i], static_cast<std::uint8_t>(i)});
  }
  anterior_ = v;
  cicloFinal_.store(ciclo, std::memory_order_relaxed);
  msFinal_.store(ms, std::memory_order_relaxed);
}

void HistorialSenales::Guardar(const Cambio& c) {
  if (total_ - primero_ == capacidad_) {
    const Cambio& viejo = anillo_[primero_ % capacidad_];
    inicial_[viejo.senal] = viejo.valor;
    cicloInicial_ = viejo.ciclo;
    msInicial_ = viejo.ms;
    ++primero_;
    ++descartados_;
  }
  anillo_[total_ % capacidad_] = c;
  ++total_;
}

void HistorialSenales::Vaciar() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  inicial_ = anterior_;
  cicloInicial_ = cicloFinal_.load(std::memory_order_relaxed);
  msInicial_ = msFinal_.load(std::memory_order_relaxed);
  primero_ = total_;
  descartados_ = 0;
  ++vaciados_;
}

void HistorialSenales::Copiar(Traza& t) const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  if (!empezado_.load(std::memory_order_acquire)) {
    t = Traza{};
    return;
  }
  const bool seguida = t.empezada && t.vaciados == vaciados_ && t.siguiente >= primero_ &&
                       t.siguiente <= total_ && t.primero <= primero_;
  if (!seguida) {
    t = Traza{};
    t.empezada = true;
    t.vaciados = vaciados_;
    t.inicial = inicial_;
    t.cicloInicial = cicloInicial_;
    t.msInicial = msInicial_;
    t.primero = t.siguiente = primero_;
  }
  for (; t.siguiente < total_; ++t.siguiente)
    t.cambios.push_back(anillo_[t.siguiente % capacidad_]);
  // What the record dropped since the last copy, the copy drops too, the
  // same way.
  while (t.primero < primero_) {
    const Cambio& c = t.cambios.front();
    t.inicial[c.senal] = c.valor;
    t.cicloInicial = c.ciclo;
    t.msInicial = c.ms;
    t.cambios.pop_front();
    ++t.primero;
  }
  t.descartados = descartados_;
  t.cicloFinal = cicloFinal_.load(std::memory_order_relaxed);
  t.msFinal = msFinal_.load(std::memory_order_relaxed);
}

Traza HistorialSenales::Copia() const {
  Traza t;
  Copiar(t);
  return t;
}

// ---- Exports ----

void EscribirVCD(std::ostream& salida, const Traza& t, const std::string& fecha) {
  salida << vcd::EncabezadoVCD(fecha);
  if (!t.empezada) return;
  salida << vcd::VolcadoInicial(t.inicial, t.msInicial);
  std::int64_t marca = t.msInicial;
  ValoresSenales v = t.inicial;
  std::string linea;
  for (const Cambio& c : t.cambios) {
    // A viewer refuses time that goes back: such a change joins the last mark.
    if (c.ms > marca) {
      marca = c.ms;
      vcd::Marca(linea, marca);
    }
    vcd::ValorVCD(linea, c.senal, c.valor, v[c.senal]);
    v[c.senal] = c.valor;
    if (linea.size() > 4096) {
      salida << linea;
      linea.clear();
    }
  }
  if (t.msFinal > marca) vcd::Marca(linea, t.msFinal);
  salida << linea;
}

void EscribirCSV(std::ostream& salida, const Traza& t) {
  salida << "ciclo,ms";
  for (const DescripcionSenal& d : kSenales) salida << ',' << d.nombre;
  salida << '\n';
  if (!t.empezada) return;
  ValoresSenales v = t.inicial;
  FilaCSV(salida, t.cicloInicial, t.msInicial, v);
  std::uint64_t ultimoCiclo = t.cicloInicial;
  for (std::size_t i = 0; i < t.cambios.size(); ++i) {
    const Cambio& c = t.cambios[i];
    v[c.senal] = c.valor;
    const bool finDeCiclo = i + 1 == t.cambios.size() || t.cambios[i + 1].ciclo != c.ciclo;
    if (finDeCiclo) {
      FilaCSV(salida, c.ciclo, c.ms, v);
      ultimoCiclo = c.ciclo;
    }
  }
  if (t.cicloFinal > ultimoCiclo) FilaCSV(salida, t.cicloFinal, t.msFinal, v);
}

std::string FechaActual() {
  const std::time_t ahora = std::time(nullptr);
  std::tm local{};
  localtime_r(&ahora, &local);
  char texto[32];
  std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M:%S", &local);
  return texto;
}

ContenidoTraza RecorrerTraza(const Traza& t, std::int64_t desde, std::int64_t hasta) {
  ContenidoTraza c;
  if (!t.empezada) return c;
  c.inicio = std::max(desde, t.msInicial);
  c.fin = std::min(hasta, t.msFinal);
  if (c.fin < c.inicio) return c;
  ValoresSenales actual = t.inicial;
  for (int a = 0; a < 4; ++a) {
    c.previo[a] = {t.msInicial, t.inicial[kPosicionA + a], t.cicloInicial};
  }
  int numero = 0;
  std::int64_t msPaso = INT64_MIN;
  std::size_t i = 0;
  auto contarPaso = [&](const Cambio& cambio) {
    const bool detector = cambio.senal >= kD0 && cambio.senal < kD0 + 8;
    if (!detector || cambio.ms == msPaso) return false;
    msPaso = cambio.ms;
    ++numero;
    return true;
  };
  for (; i < t.cambios.size() && t.cambios[i].ms <= c.inicio; ++i) {
    const Cambio& cambio = t.cambios[i];
    actual[cambio.senal] = cambio.valor;
    if (cambio.senal >= kPosicionA) {
      c.previo[cambio.senal - kPosicionA] = {cambio.ms, cambio.valor, cambio.ciclo};
    }
    contarPaso(cambio);
  }
  for (int s = 0; s < kNumSenales; ++s) c.series[s].push_back({c.inicio, actual[s], 0});
  for (; i < t.cambios.size() && t.cambios[i].ms <= c.fin; ++i) {
    const Cambio& cambio = t.cambios[i];
    c.series[cambio.senal].push_back({cambio.ms, cambio.valor, cambio.ciclo});
    if (contarPaso(cambio)) c.pasos.push_back({cambio.ms, numero});
  }
  return c;
}

int ColumnaDeMs(std::int64_t ms, const EscalaDiagrama& e) {
  const double x = e.izquierda + std::floor(static_cast<double>(ms - e.desde) / e.msPorPixel);
  return static_cast<int>(std::clamp(x, -100000.0, 100000.0));
}

std::int64_t MsDeColumna(int x, const EscalaDiagrama& e) {
  return e.desde + std::llround((x - e.izquierda) * e.msPorPixel);
}

std::optional<std::int64_t> FlancoCercano(const Traza& t, std::int64_t ms,
                                          std::int64_t tolerancia) {
  std::optional<std::int64_t> mejor;
  for (const Cambio& c : t.cambios) {
    const std::int64_t d = std::llabs(c.ms - ms);
    if (d <= tolerancia && (!mejor || d < std::llabs(*mejor - ms))) mejor = c.ms;
    if (c.ms > ms + tolerancia) break;
  }
  return mejor;
}

std::int64_t CursorEnColumna(const Traza& t, int x, const EscalaDiagrama& e) {
  const std::int64_t ms = MsDeColumna(x, e);
  const auto tolerancia = static_cast<std::int64_t>(std::ceil(6 * e.msPorPixel));
  return FlancoCercano(t, ms, tolerancia).value_or(ms);
}

std::string SegundosExactos(std::int64_t ms) {
  const std::int64_t absoluto = ms < 0 ? -ms : ms;
  std::string milesimas = std::to_string(absoluto % 1000);
  milesimas.insert(0, 3 - milesimas.size(), '0');
  return (ms < 0 ? "-" : "") + std::to_string(absoluto / 1000) + "," + milesimas + " s";
}

std::string LecturaCursores(std::optional<std::int64_t> cursor1,
                            std::optional<std::int64_t> cursor2) {
  std::string s;
  const auto parte = [&](const std::string& texto) { s += (s.empty() ? "" : "   ") + texto; };
  if (cursor1) parte("Cursor 1: " + SegundosExactos(*cursor1));
  if (cursor2) parte("Cursor 2: " + SegundosExactos(*cursor2));
  if (cursor1 && cursor2) parte("Δ " + SegundosExactos(std::llabs(*cursor2 - *cursor1)));
  if (s.empty())
    return "Clic izquierdo: cursor 1; clic derecho: cursor 2. La rueda acerca y aleja.";
  return s;
}

std::vector<std::pair<std::int64_t, std::int32_t>> LineaActuador(
    const std::vector<TramoSenal>& serie, const TramoSenal& previo, std::int64_t fin) {
  std::vector<std::pair<std::int64_t, std::int32_t>> linea;
  if (serie.empty()) return linea;
  linea.emplace_back(serie[0].ms, serie[0].valor);
  for (std::size_t i = 1; i < serie.size(); ++i) {
    const TramoSenal& c = serie[i];
    const TramoSenal& antes = i > 1 ? serie[i - 1] : previo;
    std::int64_t msAntes = antes.ms;
    if (c.ciclo > antes.ciclo + 1) {
      msAntes = c.ms - (c.ms - antes.ms) / static_cast<std::int64_t>(c.ciclo - antes.ciclo);
    }
    msAntes = std::max(msAntes, serie[0].ms);
    linea.emplace_back(msAntes, serie[i - 1].valor);
    linea.emplace_back(c.ms, c.valor);
  }
  linea.emplace_back(fin, serie.back().valor);
  return linea;
}

}  // namespace enlace
