#include "link/correccion.h"

#include <chrono>
#include <optional>

#include "io/fichero_programa.h"
#include "link/ajustes.h"
#include "link/ciclo.h"
#include "link/fuente.h"
#include "link/historial.h"
#include "link/sesion.h"
#include "plc/cqm1.h"
#include "plc/hostlink.h"

namespace enlace {

namespace {

const std::string kNoCarga = "no carga: ";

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
                        HistorialSenales* registro) {
  // The channels a session starts with.
  const Ajustes ajustes;
  const int salidas = Palabra(ajustes.canal_salidas).value_or(100);
  const int entradas = Palabra(plc::Hex4(ajustes.canal_entradas)).value_or(0);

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
  return comprobador.Terminar(ms, e);
}

sim::Veredicto CorregirLeido(const sim::Practica& p, const plc::ProgramaLeido& leido,
                             HistorialSenales* registro) {
  sim::Veredicto v;
  if (!leido.programa) {
    v.motivo =
        kNoCarga + (leido.errores.empty() ? std::string("sin programa") : leido.errores.front());
  } else {
    v = Corregir(p, *leido.programa, registro);
  }
  for (const plc::Aviso& a : leido.avisos) v.avisos.push_back(plc::TextoAviso(a));
  return v;
}

sim::Veredicto CorregirTexto(const sim::Practica& p, std::string_view texto) {
  return CorregirLeido(p, plc::LeerPrograma(texto));
}

sim::Veredicto CorregirFichero(const sim::Practica& p, const std::string& ruta) {
  return CorregirLeido(p, io::LeerFicheroPrograma(ruta));
}

bool NoCarga(const sim::Veredicto& v) {
  return !v.correcta && v.motivo.starts_with(kNoCarga);
}

}  // namespace enlace
