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
  return forzados_.Forzado(palabra, bit);
}

std::uint16_t ForzadosManuales::Mascara(int palabra) const {
  return forzados_.Mascara(palabra);
}

void ForzadosManuales::Depurar() {
  if (forzados_.Vacia()) return;  // and so are the masks
  // Only the words held forced are read, under the PLC's lock: this runs
  // every cycle while any bit is forced by hand.
  cqm1_.Con([this](plc::CQM1& c, std::int64_t) { forzados_.Depurar(c.Datos()); });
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
  for (const auto& [clave, valor] : forzados_.Bits()) {
    mascaras[clave.first] |= static_cast<std::uint16_t>(1u << clave.second);
  }
  plc_.PonerRespetados(std::move(mascaras));
}

// What is done in the PLC's memory follows the PLC's own rules
// (TablaForzados).
std::optional<std::string> ForzadosManuales::EnMemoria(
    const std::function<std::optional<std::string>(plc::Memoria&, plc::ModoPLC)>& f) {
  std::optional<std::string> rechazo;
  cqm1_.Con([&](plc::CQM1& c, std::int64_t) { rechazo = f(c.Datos(), c.Modo()); });
  return rechazo;
}

void ForzadosManuales::Forzar(int palabra, int bit, bool valor, Fin fin) {
  if (!PorLaLinea()) {
    auto rechazo = EnMemoria([&](plc::Memoria& m, plc::ModoPLC modo) {
      return forzados_.Forzar(m, modo, palabra, bit, valor);
    });
    PonerMascaras();
    if (fin) fin(std::move(rechazo));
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
          forzados_.Anotar(palabra, bit, valor);
          PonerMascaras();
        }
        if (fin) fin(std::move(error));
      });
}

void ForzadosManuales::Quitar(int palabra, int bit, Fin fin) {
  if (!PorLaLinea()) {
    auto rechazo = EnMemoria([&](plc::Memoria& m, plc::ModoPLC modo) {
      return forzados_.Quitar(m, modo, palabra, bit);
    });
    PonerMascaras();
    if (fin) fin(std::move(rechazo));
    return;
  }
  Depurar();
  forzados_.Olvidar(palabra, bit);
  PonerMascaras();
  Rehacer(std::move(fin));
}

// Over the line: the map changed.
void ForzadosManuales::Rehacer(Fin fin) {
  // KC takes every forcing off; what must stay forced goes back at once,
  // in the same job: the bits forced by hand, then the rig's detectors and
  // the panel's inputs (each leaving the bits forced by hand alone).
  std::vector<std::pair<std::pair<int, int>, bool>> manuales(forzados_.Bits().begin(),
                                                             forzados_.Bits().end());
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
    auto rechazo = EnMemoria([&](plc::Memoria& m, plc::ModoPLC modo) {
      return TablaForzados::CambiarPalabra(m, modo, palabra, valor);
    });
    if (fin) fin(std::move(rechazo));
    return;
  }
  plc_.Encargar(
      [palabra, valor](io::TCurPLC& plc) { plc.EscribirCanal(CanalHostLink(palabra), valor); },
      std::move(fin));
}

}  // namespace enlace
