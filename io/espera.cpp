#include "io/espera.h"

#include <chrono>
#include <thread>
#include <utility>

namespace io {

namespace {

void DormirDeVerdad(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The one place that holds the current sleep function.
std::function<void(int)>& FuncionDormir() {
  static std::function<void(int)> funcion = DormirDeVerdad;
  return funcion;
}

}  // namespace

void Dormir(int ms) {
  FuncionDormir()(ms);
}

SustitutoDormir::SustitutoDormir(std::function<void(int)> sustituto)
    : anterior_(std::exchange(FuncionDormir(), std::move(sustituto))) {}

SustitutoDormir::~SustitutoDormir() {
  FuncionDormir() = std::move(anterior_);
}

}  // namespace io
