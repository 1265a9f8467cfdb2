#include "link/panel.h"

#include <algorithm>
#include <utility>

#include "io/Curplc.h"

namespace enlace {

void ForzarBitPLC(io::TCurPLC& plc, const EnlacePLC& enlace, int palabra, int bit, bool valor) {
  if (((enlace.Respetados(palabra) >> bit) & 1) == 0) ForzarBit(plc, palabra, bit, valor);
}

std::optional<int> DireccionModbus(const std::vector<Mando>& mandos, std::size_t i) {
  if (i >= mandos.size()) return std::nullopt;
  int antes = 0;
  for (std::size_t k = 0; k < i; ++k) {
    if (EsEntrada(mandos[k].tipo) == EsEntrada(mandos[i].tipo)) ++antes;
  }
  if (antes >= io::kBitsPanelModbus) return std::nullopt;
  return io::kPrimeraDireccionPanel + antes;
}

PanelOperador::PanelOperador(EnlacePLC& plc, const EnlaceModbus& modbus,
                             const sim::EstadoMaqueta& e)
    : plc_(plc), modbus_(modbus), e_(e) {}

void PanelOperador::PonerMandos(const std::vector<Mando>& mandos) {
  if (mandos == estado_.Propios()) return;
  estado_.Poner(mandos);
  EnviarTodo();
}

void PanelOperador::PonerMandosPractica(const std::vector<Mando>& mandos) {
  if (mandos == estado_.Practica()) return;
  Enviar(estado_.PonerPractica(mandos));
  EnviarTodo();
}

void PanelOperador::Accionar(std::size_t i, bool pulsado) {
  if (i >= Mandos().size() || !EsEntrada(Mandos()[i].tipo)) return;
  if (estado_.Accionar(i, pulsado)) Enviar({estado_.BitDe(i)});
}

void PanelOperador::Usar() {
  if (en_uso_) return;
  en_uso_ = true;
  EnviarTodo();
}

void PanelOperador::EnviarTodo() {
  Enviar(estado_.BitsEntrada());
}

io::ServidorModbus* PanelOperador::Modbus() const {
  return e_.ModoSerie ? modbus_.Servidor() : nullptr;
}

// With Modbus, the whole panel into the map. Over Host Link as the
// detectors go: forced bits, in MONITOR only (RUN refuses them), behind
// whatever the exchange thread has queued.
void PanelOperador::Enviar(std::vector<BitPanel> bits) {
  const std::vector<Mando>& mandos = Mandos();
  if (io::ServidorModbus* servidor = Modbus()) {
    std::uint16_t entradas = 0;
    for (std::size_t i = 0; i < mandos.size(); ++i) {
      const auto direccion = DireccionModbus(mandos, i);
      if (!EsEntrada(mandos[i].tipo) || !direccion) continue;
      if (BitDeMando(mandos[i].tipo, estado_.Accionado(i))) {
        entradas |= static_cast<std::uint16_t>(1u << (*direccion - io::kPrimeraDireccionPanel));
      }
    }
    servidor->PonerPanel(entradas);
    return;
  }
  if (!en_uso_ || !e_.ModoSerie || !plc_.Conectado() || bits.empty()) return;
  plc_.Encargar([this, bits = std::move(bits)](io::TCurPLC& plc) {
    if (!plc.Conectado() || plc.ModoPLC() != io::mpMonitor) return;
    for (const BitPanel& b : bits) ForzarBitPLC(plc, plc_, b.palabra, b.bit, b.valor);
  });
}

std::vector<PanelOperador::BitPanel> PanelOperador::BitsEntrada() const {
  if (!en_uso_) return {};
  return estado_.BitsEntrada();
}

std::uint16_t PanelOperador::BitsRegistro() const {
  const std::vector<Mando>& mandos = Mandos();
  std::uint16_t bits = 0;
  for (std::size_t i = 0; i < mandos.size() && i < 16; ++i) {
    const bool valor =
        EsEntrada(mandos[i].tipo) ? BitDeMando(mandos[i].tipo, estado_.Accionado(i)) : Encendido(i);
    if (valor) bits |= static_cast<std::uint16_t>(1u << i);
  }
  return bits;
}

bool PanelOperador::Encendido(std::size_t i) const {
  const std::vector<Mando>& lista = Mandos();
  if (i >= lista.size() || lista[i].tipo != TipoMando::kPiloto || !e_.ModoSerie) return false;
  if (const io::ServidorModbus* servidor = Modbus()) {
    const auto direccion = DireccionModbus(lista, i);
    return direccion &&
           ((servidor->Pilotos() >> (*direccion - io::kPrimeraDireccionPanel)) & 1) != 0;
  }
  return PilotoEncendido(lista[i], PalabraCanal(e_.CanalSalidasPLC), plc_.PalabraSalidas());
}

}  // namespace enlace
