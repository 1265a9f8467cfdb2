#include "link/forzados.h"

#include <vector>

#include "io/Curplc.h"
#include "io/error.h"

namespace enlace {

ForzadosManuales::ForzadosManuales(EnlacePLC& plc, const LineaElegida& linea, CQM1Simulado& cqm1,
                                   const sim::EstadoMaqueta& e, const PanelOperador& panel)
    : plc_(plc), linea_(linea), cqm1_(cqm1), e_(e), panel_(panel) {}

bool ForzadosManuales::PorLaLinea() const {
  return e_.ModoSerie && plc_.Conectado() && linea_.CQM1Elegida();
}

std::optional<bool> ForzadosManuales::Forzado(int palabra, int bit) const {
  const auto f = forzados_.find({palabra, bit});
  if (f == forzados_.end()) return std::nullopt;
  return f->second;
}

std::uint16_t ForzadosManuales::Mascara(int palabra) const {
  std::uint16_t m = 0;
  for (const auto& [clave, valor] : forzados_) {
    if (clave.first == palabra) m |= static_cast<std::uint16_t>(1u << clave.second);
  }
  return m;
}

void ForzadosManuales::Depurar() {
  if (forzados_.empty()) return;  // and so are the masks
  // Only the words held forced are read, under the PLC's lock: this runs
  // every cycle while any bit is forced by hand.
  cqm1_.Con([this](plc::CQM1& c, std::int64_t) {
    std::erase_if(forzados_, [&c](const auto& f) {
      return !((c.Datos().Forzados(plc::Area::kIR, f.first.first) >> f.first.second) & 1);
    });
  });
  PonerMascaras();
}

void ForzadosManuales::Revisar() {
  if (en_linea_ == 0) Depurar();
}

// Only the simulated CQM1 holds these bits forced: the rig's writes to
// another PLC on the line leave none of them out.
void ForzadosManuales::PonerMascaras() {
  std::map<int, std::uint16_t> mascaras;
  if (!PorLaLinea()) {
    plc_.PonerRespetados(std::move(mascaras));
    return;
  }
  for (const auto& [clave, valor] : forzados_) {
    mascaras[clave.first] |= static_cast<std::uint16_t>(1u << clave.second);
  }
  plc_.PonerRespetados(std::move(mascaras));
}

// The PLC's own rule, for what is done in its memory: RUN refuses it, as a
// CQM1 answers KS, KR, KC and WR with end code 01 in RUN.
std::optional<std::string> ForzadosManuales::RechazoEnRun(const char* que) const {
  if (cqm1_.Modo() != plc::ModoPLC::kRun) return std::nullopt;
  return std::string("En RUN el autómata no deja ") + que +
         ": pásalo a MONITOR con el botón MONITOR y vuelve a probar.";
}

void ForzadosManuales::EnMemoria(const std::function<void(plc::Memoria&)>& f) {
  cqm1_.Con([&f](plc::CQM1& c, std::int64_t) { f(c.Datos()); });
}

void ForzadosManuales::Forzar(int palabra, int bit, bool valor, Fin fin) {
  if (!PorLaLinea()) {
    if (auto rechazo = RechazoEnRun("forzar bits")) {
      if (fin) fin(std::move(rechazo));
      return;
    }
    EnMemoria([&](plc::Memoria& m) { m.Forzar(plc::Area::kIR, palabra, bit, valor); });
    Depurar();
    forzados_[{palabra, bit}] = valor;
    PonerMascaras();
    if (fin) fin(std::nullopt);
    return;
  }
  // Held by hand only once the PLC took it.
  ++en_linea_;
  plc_.Encargar(
      [palabra, bit, valor](io::TCurPLC& plc) { ForzarBit(plc, palabra, bit, valor); },
      [this, palabra, bit, valor, fin = std::move(fin)](std::optional<std::string> error) {
        --en_linea_;
        if (!error) {
          Depurar();
          forzados_[{palabra, bit}] = valor;
          PonerMascaras();
        }
        if (fin) fin(std::move(error));
      });
}

void ForzadosManuales::Quitar(int palabra, int bit, Fin fin) {
  if (!PorLaLinea()) {
    if (auto rechazo = RechazoEnRun("quitar el forzado")) {
      if (fin) fin(std::move(rechazo));
      return;
    }
  }
  Depurar();
  forzados_.erase({palabra, bit});
  PonerMascaras();
  Rehacer(std::move(fin));
}

void ForzadosManuales::Rehacer(Fin fin) {
  if (!PorLaLinea()) {
    EnMemoria([this](plc::Memoria& m) {
      m.CancelarForzados();
      for (const auto& [clave, valor] : forzados_) {
        m.Forzar(plc::Area::kIR, clave.first, clave.second, valor);
      }
    });
    if (fin) fin(std::nullopt);
    return;
  }
  // KC takes every forcing off; what must stay forced goes back at once,
  // in the same job: the bits forced by hand, then the rig's detectors and
  // the panel's inputs (each leaving the bits forced by hand alone).
  std::vector<std::pair<std::pair<int, int>, bool>> manuales(forzados_.begin(), forzados_.end());
  const int canal = e_.CanalEntradasPLC;
  const Detectores detectores = e_.Detectores;
  const std::vector<PanelOperador::BitPanel> panel = panel_.BitsEntrada();
  ++en_linea_;
  plc_.Encargar(
      [this, manuales = std::move(manuales), canal, detectores, panel](io::TCurPLC& plc) {
        plc.CancelarForzado();
        for (const auto& [clave, valor] : manuales) {
          ForzarBit(plc, clave.first, clave.second, valor);
        }
        EscribirDetectoresPLC(plc, canal, detectores, plc_.Respetados(0));
        for (const PanelOperador::BitPanel& b : panel) {
          ForzarBitPLC(plc, plc_, b.palabra, b.bit, b.valor);
        }
      },
      [this, fin = std::move(fin)](std::optional<std::string> error) {
        --en_linea_;
        if (fin) fin(std::move(error));
      });
}

void ForzadosManuales::CambiarPalabra(int palabra, std::uint16_t valor, Fin fin) {
  if (!PorLaLinea()) {
    if (auto rechazo = RechazoEnRun("cambiar valores")) {
      if (fin) fin(std::move(rechazo));
      return;
    }
    EnMemoria([&](plc::Memoria& m) { m.PonerPalabra(plc::Area::kIR, palabra, valor); });
    if (fin) fin(std::nullopt);
    return;
  }
  plc_.Encargar(
      [palabra, valor](io::TCurPLC& plc) { plc.EscribirCanal(CanalHostLink(palabra), valor); },
      std::move(fin));
}

}  // namespace enlace
