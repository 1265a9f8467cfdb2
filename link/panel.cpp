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
    : plc_(plc),
      modbus_(modbus),
      e_(e),
      propios_(PanelInicial()),
      mandos_(propios_),
      accionados_(mandos_.size(), false),
      tocados_(mandos_.size(), true) {}

void PanelOperador::PonerMandos(const std::vector<Mando>& mandos) {
  if (mandos == propios_) return;
  propios_ = mandos;
  Recomponer(false);
}

void PanelOperador::PonerMandosPractica(const std::vector<Mando>& mandos) {
  if (mandos == practica_) return;
  practica_ = mandos;
  Recomponer(true);
}

void PanelOperador::Recomponer(bool conservar) {
  std::vector<Mando> nuevos = propios_;
  for (const Mando& m : practica_) {
    const auto cableado = std::find_if(nuevos.begin(), nuevos.end(), [&](const Mando& otro) {
      return EsEntrada(otro.tipo) && otro.palabra == m.palabra && otro.bit == m.bit;
    });
    // The student's control on a bit the practice presses works as the
    // practice presses it while the practice is open (the default paro,
    // normally closed, on a practice's "pulsa 010.01"), keeping its name
    // and key; the settings keep it as the student wired it.
    if (cableado != nuevos.end()) {
      cableado->tipo = m.tipo;
    } else if (nuevos.size() < kMaximoMandos) {
      nuevos.push_back(m);
    }
  }
  // The student's controls keep their places; a practice's control that
  // stays keeps its state, one that goes is released on its way out.
  std::vector<bool> estados(nuevos.size(), false);
  std::vector<bool> tocados(nuevos.size(), false);
  std::fill(tocados.begin(), tocados.begin() + static_cast<std::ptrdiff_t>(propios_.size()), true);
  std::vector<std::size_t> soltados;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (conservar && i < propios_.size()) {
      estados[i] = accionados_[i];
      continue;
    }
    const auto sigue = std::find(nuevos.begin() + static_cast<std::ptrdiff_t>(propios_.size()),
                                 nuevos.end(), mandos_[i]);
    if (conservar && sigue != nuevos.end()) {
      estados[static_cast<std::size_t>(sigue - nuevos.begin())] = accionados_[i];
      tocados[static_cast<std::size_t>(sigue - nuevos.begin())] = tocados_[i];
    } else if (conservar && accionados_[i]) {
      accionados_[i] = false;
      soltados.push_back(i);
    }
  }
  Enviar(soltados);
  mandos_ = std::move(nuevos);
  accionados_ = std::move(estados);
  tocados_ = std::move(tocados);
  ++revision_;
  EnviarTodo();
}

void PanelOperador::Accionar(std::size_t i, bool pulsado) {
  if (i >= mandos_.size() || !EsEntrada(mandos_[i].tipo)) return;
  const bool nuevo = AccionadoTras(mandos_[i].tipo, accionados_[i], pulsado);
  if (nuevo == accionados_[i]) return;
  accionados_[i] = nuevo;
  tocados_[i] = true;
  Enviar({i});
}

void PanelOperador::Usar() {
  if (en_uso_) return;
  en_uso_ = true;
  EnviarTodo();
}

void PanelOperador::EnviarTodo() {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (EsEntrada(mandos_[i].tipo)) indices.push_back(i);
  }
  Enviar(std::move(indices));
}

io::ServidorModbus* PanelOperador::Modbus() const {
  return e_.ModoSerie ? modbus_.Servidor() : nullptr;
}

// With Modbus, the whole panel into the map. Over Host Link as the
// detectors go: forced bits, in MONITOR only (RUN refuses them), behind
// whatever the exchange thread has queued.
void PanelOperador::Enviar(std::vector<std::size_t> indices) {
  if (io::ServidorModbus* servidor = Modbus()) {
    std::uint16_t entradas = 0;
    for (std::size_t i = 0; i < mandos_.size(); ++i) {
      const auto direccion = DireccionModbus(mandos_, i);
      if (!EsEntrada(mandos_[i].tipo) || !direccion) continue;
      if (BitDeMando(mandos_[i].tipo, accionados_[i])) {
        entradas |= static_cast<std::uint16_t>(1u << (*direccion - io::kPrimeraDireccionPanel));
      }
    }
    servidor->PonerPanel(entradas);
    return;
  }
  if (!en_uso_ || !e_.ModoSerie || !plc_.Conectado() || indices.empty()) return;
  std::vector<BitPanel> bits;
  for (std::size_t i : indices) {
    if (!tocados_[i]) continue;
    bits.push_back(
        {mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, accionados_[i])});
  }
  plc_.Encargar([this, bits = std::move(bits)](io::TCurPLC& plc) {
    if (!plc.Conectado() || plc.ModoPLC() != io::mpMonitor) return;
    for (const BitPanel& b : bits) ForzarBitPLC(plc, plc_, b.palabra, b.bit, b.valor);
  });
}

std::vector<PanelOperador::BitPanel> PanelOperador::BitsEntrada() const {
  std::vector<BitPanel> bits;
  if (!en_uso_) return bits;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (!EsEntrada(mandos_[i].tipo) || !tocados_[i]) continue;
    bits.push_back(
        {mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, accionados_[i])});
  }
  return bits;
}

std::uint16_t PanelOperador::BitsRegistro() const {
  std::uint16_t bits = 0;
  for (std::size_t i = 0; i < mandos_.size() && i < 16; ++i) {
    const bool valor =
        EsEntrada(mandos_[i].tipo) ? BitDeMando(mandos_[i].tipo, accionados_[i]) : Encendido(i);
    if (valor) bits |= static_cast<std::uint16_t>(1u << i);
  }
  return bits;
}

bool PanelOperador::Encendido(std::size_t i) const {
  if (i >= mandos_.size() || mandos_[i].tipo != TipoMando::kPiloto || !e_.ModoSerie) return false;
  if (const io::ServidorModbus* servidor = Modbus()) {
    const auto direccion = DireccionModbus(mandos_, i);
    return direccion &&
           ((servidor->Pilotos() >> (*direccion - io::kPrimeraDireccionPanel)) & 1) != 0;
  }
  return PilotoEncendido(mandos_[i], PalabraCanal(e_.CanalSalidasPLC), plc_.PalabraSalidas());
}

}  // namespace enlace
