// Preset positions and the demo sequence.
#include "sim/maqueta.h"

namespace sim {

namespace {

// The coils that each place preset switches on, S0..S7; the others go off.
// S8 and S9 are never touched by a preset.
struct Preset {
  bool s[8];
};

constexpr Preset kLugares[10] = {
    // S0 S1 S2 S3 S4 S5 S6 S7
    {{1, 0, 1, 0, 0, 1, 0, 1}},  // ira0: place 10
    {{0, 1, 0, 1, 1, 0, 1, 0}},  // ira1
    {{0, 1, 0, 1, 1, 0, 0, 1}},  // ira2
    {{0, 1, 1, 0, 1, 0, 1, 0}},  // ira3
    {{0, 1, 0, 1, 0, 1, 0, 1}},  // ira4
    {{1, 0, 0, 1, 1, 0, 1, 0}},  // ira5
    {{0, 1, 1, 0, 0, 1, 0, 1}},  // ira6
    {{1, 0, 0, 1, 0, 1, 1, 0}},  // ira7
    {{1, 0, 1, 0, 1, 0, 0, 1}},  // ira8
    {{1, 0, 1, 0, 0, 1, 1, 0}},  // ira9
};

void Columna(EstadoMaqueta& e, bool s0, bool s1, bool s2, bool s3) {
  e.Salidas[0] = s0;
  e.Salidas[1] = s1;
  e.Salidas[2] = s2;
  e.Salidas[3] = s3;
}

// Steps 5 to 36: nine groups of four (to place 1, close, carry with the
// feeder on, open and feeder off); the target of each group in order.
constexpr int kDestinosIda[9] = {0, 7, 6, 3, 9, 8, 5, 4, 2};
// Steps 40 to 71: eight groups of four fetching the pieces back.
constexpr int kOrigenesVuelta[8] = {0, 7, 6, 3, 9, 8, 5, 4};

void PasoIda(EstadoMaqueta& e, unsigned n) {
  const unsigned grupo = (n - 1) / 4;
  switch ((n - 1) % 4) {
    case 0:  // 1, 5, 9, ...: to place 1 (the first group starts the feeder)
      ira1(e);
      if (n == 1) e.Salidas[9] = true;
      break;
    case 1:
      e.Salidas[8] = true;
      break;
    case 2:
      ira(e, kDestinosIda[grupo]);
      e.Salidas[9] = true;
      if (n == 35) e.Opciones.ActuadoresTransparentes = !e.Opciones.ActuadoresTransparentes;
      break;
    case 3:
      e.Salidas[8] = false;
      e.Salidas[9] = false;
      break;
  }
}

void PasoVuelta(EstadoMaqueta& e, unsigned n) {
  const unsigned grupo = (n - 40) / 4;
  switch ((n - 40) % 4) {
    case 0:
      ira(e, kOrigenesVuelta[grupo]);
      break;
    case 1:
      e.Salidas[8] = true;
      break;
    case 2:
      ira1(e);
      break;
    case 3:
      e.Salidas[8] = false;
      break;
  }
}

}  // namespace

void ira(EstadoMaqueta& e, int lugar) {
  const Preset& p = kLugares[lugar];
  for (int k = 0; k < 8; ++k) e.Salidas[k] = p.s[k];
}

void ira0(EstadoMaqueta& e) {
  ira(e, 0);
}
void ira1(EstadoMaqueta& e) {
  ira(e, 1);
}
void ira2(EstadoMaqueta& e) {
  ira(e, 2);
}
void ira3(EstadoMaqueta& e) {
  ira(e, 3);
}
void ira4(EstadoMaqueta& e) {
  ira(e, 4);
}
void ira5(EstadoMaqueta& e) {
  ira(e, 5);
}
void ira6(EstadoMaqueta& e) {
  ira(e, 6);
}
void ira7(EstadoMaqueta& e) {
  ira(e, 7);
}
void ira8(EstadoMaqueta& e) {
  ira(e, 8);
}
void ira9(EstadoMaqueta& e) {
  ira(e, 9);
}

void IrA00(EstadoMaqueta& e) {
  Columna(e, false, true, false, true);
}
void IrA90(EstadoMaqueta& e) {
  Columna(e, false, true, true, false);
}
void IrA180(EstadoMaqueta& e) {
  Columna(e, true, false, false, true);
}
void irA270(EstadoMaqueta& e) {
  Columna(e, true, false, true, false);
}

void demo(EstadoMaqueta& e, unsigned n) {
  if (!e.ModoManual) return;
  if (n >= 1 && n <= 36) {
    PasoIda(e, n);
  } else if (n >= 40 && n <= 71) {
    PasoVuelta(e, n);
  } else {
    switch (n) {
      case 37:
        ira1(e);
        break;
      case 38:
        e.VelocidadPorSalida[1] = 60;
        break;
      case 39:
        e.VelocidadPorSalida[0] = 4;
        break;
      case 72:
        ira2(e);
        break;
      case 73:
        e.PiezaEn[2] = false;
        break;
      case 74:
        e.PiezaEn[1] = false;
        break;
      case 75:
        ira1(e);
        break;
      case 76:
        e.SalidasLeidas[8] = false;
        break;
      default:
        break;  // 0 and everything above 76 do nothing
    }
  }
}

void TimerDemoTimer(EstadoMaqueta& e) {
  if (e.PasoDemo > kPasosDemo) e.PasoDemo = 0;
  AvanzarDemo(e, !PasoSimulacion(e));
}

void AvanzarDemo(EstadoMaqueta& e, bool en_reposo) {
  if (e.PasoDemo > kPasosDemo) e.PasoDemo = 0;
  if (en_reposo) ++e.PasoDemo;
  demo(e, static_cast<unsigned>(e.PasoDemo));
}

}  // namespace sim
