#include "plc/cqm1.h"

#include <algorithm>

namespace plc {

namespace {

constexpr int kPalabraSR252 = 252;
constexpr int kMantenerForzados = 11;  // the Forced Status Hold Bit

}  // namespace

CQM1::CQM1(std::chrono::milliseconds ciclo)
    : ciclo_(std::max(ciclo, std::chrono::milliseconds(1))) {}

void CQM1::PonerCiclo(std::chrono::milliseconds ciclo) {
  ciclo_ = std::max(ciclo, std::chrono::milliseconds(1));
}

void CQM1::Cargar(plc::Programa programa) {
  automata_.Cargar(std::move(programa));
}

void CQM1::PonerModo(ModoPLC modo) {
  plc_.PonerModo(modo);
  SincronizarModo();
}

// PROGRAM mode stops the program (outputs off); the way back starts it.
// The CQM1 manual: a switch between PROGRAM and MONITOR cancels every
// forced bit unless the Forced Status Hold Bit, SR 252.11, is ON; it is
// OFF at power-on unless the PC Setup says otherwise, and here it starts
// OFF.
void CQM1::SincronizarModo() {
  const ModoPLC modo = plc_.Modo();
  const bool entre_program_y_monitor =
      (modo == ModoPLC::kProgram && modo_visto_ == ModoPLC::kMonitor) ||
      (modo == ModoPLC::kMonitor && modo_visto_ == ModoPLC::kProgram);
  if (entre_program_y_monitor && !Datos().LeerBit(Area::kIR, kPalabraSR252, kMantenerForzados)) {
    Datos().CancelarForzados();
  }
  if (modo == ModoPLC::kProgram && modo_visto_ != ModoPLC::kProgram) automata_.Parar();
  modo_visto_ = modo;
}

void CQM1::Avanzar(std::int64_t ms) {
  SincronizarModo();
  const bool en_marcha = EnMarcha();
  if (en_marcha && !en_marcha_) proximo_ = ms;
  en_marcha_ = en_marcha;
  if (!en_marcha_) return;
  const std::int64_t paso = ciclo_.count();
  if (ms - proximo_ > paso * kCiclosMaximosSeguidos) proximo_ = ms;
  while (proximo_ <= ms) {
    automata_.Ciclo(proximo_);
    ++ciclos_;
    proximo_ += paso;
  }
}

std::optional<std::int64_t> CQM1::ProximoCiclo() const {
  if (!en_marcha_) return std::nullopt;
  return proximo_;
}

std::optional<std::string> CQM1::Atender(std::string_view linea) {
  std::optional<std::string> respuesta = plc_.Atender(linea);
  SincronizarModo();
  return respuesta;
}

}  // namespace plc
