#include "io/espera.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace io {

namespace {

void DormirDeVerdad(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The one place that holds the current sleep function. The components may
// run on another thread than the one that installs a replacement, so it is
// read and changed under a lock; the call itself runs outside it.
struct FuncionActual {
  std::mutex cerrojo;
  std::function<void(int)> funcion = DormirDeVerdad;
};

FuncionActual& Actual() {
  static FuncionActual actual;
  return actual;
}

std::function<void(int)> Cambiar(std::function<void(int)> nueva) {
  FuncionActual& a = Actual();
  std::lock_guard<std::mutex> cerrojo(a.cerrojo);
  return std::exchange(a.funcion, std::move(nueva));
}

}  // namespace

void Dormir(int ms) {
  FuncionActual& a = Actual();
  std::function<void(int)> funcion;
  {
    std::lock_guard<std::mutex> cerrojo(a.cerrojo);
    funcion = a.funcion;
  }
  funcion(ms);
}

SustitutoDormir::SustitutoDormir(std::function<void(int)> sustituto)
    : anterior_(Cambiar(std::move(sustituto))) {}

SustitutoDormir::~SustitutoDormir() {
  Cambiar(std::move(anterior_));
}

}  // namespace io
