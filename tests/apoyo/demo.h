// The built-in demo run in the rig model, as the reference a PLC program
// doing the same job is compared with.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "sim/maqueta.h"

namespace prueba {

using Piezas = std::array<bool, 11>;  // places 1 to 10

// Where the demo, run as its timer runs it, leaves the pieces after
// carrying them out (step 36) and after bringing them back and visiting
// place 2 (step 72, before it clears places 1 and 2 by itself, which no
// PLC can do).
struct PiezasDeLaDemo {
  Piezas tras_reparto{};
  Piezas tras_recogida{};
};

inline PiezasDeLaDemo CorrerLaDemo() {
  PiezasDeLaDemo p;
  sim::EstadoMaqueta e;
  const auto ciclos = [&e](int n) {
    for (int i = 0; i < n; ++i) {
      sim::PasoSimulacion(e);
      sim::ActualizarDetectores(e);
    }
  };
  ciclos(10);
  for (int tics = 0; e.PasoDemo < 73 && tics < 100000; ++tics) {
    ciclos(10);
    if (e.PasoDemo == 72) p.tras_recogida = e.PiezaEn;
    const int antes = e.PasoDemo;
    sim::TimerDemoTimer(e);
    if (antes == 36 && e.PasoDemo == 37) p.tras_reparto = e.PiezaEn;
  }
  EXPECT_EQ(e.PasoDemo, 73);
  return p;
}

// The places that hold a piece, as "1 2 5 ".
inline std::string Lugares(const Piezas& p) {
  std::string s;
  for (int n = 1; n <= 10; ++n) {
    if (p[n]) s += std::to_string(n) + " ";
  }
  return s;
}

}  // namespace prueba
