// A whole manual session driven through the session alone: no application
// object with widgets, no window. The test runs the cycles and the demo's
// ticks itself, in the ratio of their timers.
#include "link/sesion.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comun.h"
#include "demo.h"
#include "io/registros.h"
#include "link/historial.h"
#include "link/panel.h"
#include "sim/maqueta.h"

namespace {

class Sesion : public ::testing::Test {
 protected:
  Sesion() {
    auto almacen = std::make_unique<enlace::AlmacenEnMemoria>();
    guardado = almacen.get();
    enlace::Dispositivos d;
    d.registros = std::make_unique<io::RegistrosSimulados>();
    sesion = std::make_unique<enlace::Sesion>(std::move(d), std::move(almacen));
    sesion->TimerCiclo()->stop();
    QObject::connect(sesion.get(), &enlace::Sesion::Ciclado,
                     [this](const enlace::ResultadoCiclo& r) {
                       if (r.escena) escenas.push_back(*r.escena);
                     });
  }

  void Ciclos(int n) {
    for (int i = 0; i < n; ++i) sesion->Animador();
  }
  // Cycles until the rig rests (the cycle then sleeps: manual mode).
  bool Reposo() {
    for (int i = 0; i < 1000; ++i) {
      sesion->Animador();
      if (sesion->Dormido()) return true;
    }
    return false;
  }
  const sim::EstadoMaqueta& e() const { return sesion->Estado(); }
  int LugarDeLaMano() const {
    for (int n = 1; n <= 10; ++n) {
      if (e().ManoEn[n]) return n;
    }
    return 0;
  }

  enlace::AlmacenEnMemoria* guardado = nullptr;
  std::unique_ptr<enlace::Sesion> sesion;
  std::vector<sim::EstadoMaqueta> escenas;
};

// The signal record notes the operator panel as the PLC would get it: paro
// and the emergency stop, normally closed, at 1 from the start, marcha at 1
// while pressed; a press wakes the sleeping cycle so that it is noted.
TEST_F(Sesion, TheRecordNotesThePanelsControlsInTheirOrder) {
  ASSERT_TRUE(Reposo());
  const auto panel = [&] {
    const enlace::ValoresSenales v = sesion->CicloMaqueta().Historial().Copia().ValoresFinales();
    int bits = 0;
    for (int k = 0; k < enlace::kMandosRegistro; ++k) bits |= v[enlace::kPanel0 + k] << k;
    return bits;
  };
  EXPECT_EQ(panel(), 0b0110);
  sesion->Panel().Accionar(0, true);
  sesion->Despertar();
  ASSERT_TRUE(Reposo());
  EXPECT_EQ(panel(), 0b0111);
  sesion->Panel().Accionar(0, false);
  sesion->Panel().Accionar(3, true);  // the selector stays in 1
  sesion->Despertar();
  ASSERT_TRUE(Reposo());
  EXPECT_EQ(panel(), 0b1110);
}

TEST_F(Sesion, StartsAsTheWindowDidAndRestsAtPlaceOne) {
  EXPECT_TRUE(e().ModoManual);
  EXPECT_EQ(e().VelocidadGeneral, 80);
  EXPECT_EQ(e().CanalSalidasPLC, "0100");
  ASSERT_TRUE(Reposo());
  EXPECT_EQ(LugarDeLaMano(), 1);
  EXPECT_FALSE(escenas.empty()) << "each move asked for a drawing";
  EXPECT_TRUE(guardado->Textos().empty()) << "nothing is written that nobody changed";
}

// The valve buttons: each switches its valve, and the rig follows.
TEST_F(Sesion, TheValveButtonsMoveEachActuatorToItsOtherEnd) {
  ASSERT_TRUE(Reposo());
  const struct {
    int valvula;
    int actuador;
  } casos[] = {{0, sim::A}, {1, sim::B}, {2, sim::C}, {3, sim::D}};
  for (const auto& c : casos) {
    const int antes = e().Posiciones[static_cast<std::size_t>(c.actuador)];
    EXPECT_TRUE(sesion->ConmutarValvula(c.valvula)) << "draws at once";
    EXPECT_FALSE(sesion->Dormido()) << "a press wakes the cycle";
    ASSERT_TRUE(Reposo());
    const int despues = e().Posiciones[static_cast<std::size_t>(c.actuador)];
    EXPECT_EQ(despues, antes == 0 ? sim::kLimite[c.actuador] : 0) << "valve " << c.valvula;
  }
  sesion->ConmutarMano();
  EXPECT_TRUE(e().Salidas[8]);
  sesion->ConmutarPieza();
  EXPECT_TRUE(e().Salidas[9]);
  ASSERT_TRUE(Reposo());
}

TEST_F(Sesion, PresetsAndClickZonesTakeTheHandToEachPlace) {
  for (int lugar = 0; lugar <= 9; ++lugar) {
    sesion->IrALugar(lugar);
    ASSERT_TRUE(Reposo());
    EXPECT_EQ(LugarDeLaMano(), lugar == 0 ? 10 : lugar) << "ira" << lugar;
  }
  // A click on a place's band of the drawing is the same preset.
  const struct {
    int x, y, lugar;
  } zonas[] = {{100, 100, 10}, {200, 100, 8}, {430, 100, 2}, {100, 200, 9}, {430, 200, 1}};
  for (const auto& z : zonas) {
    EXPECT_FALSE(sesion->PulsarEnPantalla(z.x, z.y)) << "no drawing outside the hand's box";
    ASSERT_TRUE(Reposo());
    EXPECT_EQ(LugarDeLaMano(), z.lugar) << z.x << ", " << z.y;
  }
  // The hand's box toggles S8 and draws at once; with "Click en pantalla"
  // off nothing happens.
  const bool mano = e().Salidas[8];
  const auto dibujo = sesion->PulsarEnPantalla(490, 260);
  ASSERT_TRUE(dibujo.has_value());
  EXPECT_EQ(dibujo->Salidas[8], !mano);
  enlace::Ajustes a = sesion->AjustesUsuario();
  a.vista.click_en_pantalla = false;
  sesion->PonerAjustes(a);
  EXPECT_FALSE(sesion->PulsarEnPantalla(490, 260));
  EXPECT_EQ(e().Salidas[8], !mano);
}

// Speeds are steps per cycle: A crosses its 160 pixels in 2 cycles at
// "Extrema" and in 160 at "Muy Baja"; an actuator's own speed in one
// direction overrides the general one there.
TEST_F(Sesion, SpeedsSetHowManyCyclesAStrokeTakes) {
  ASSERT_TRUE(Reposo());
  const auto carrera = [this] {
    sesion->ConmutarValvula(0);
    int ciclos = 0;
    const int destino = e().Posiciones[sim::A] == 0 ? 160 : 0;
    while (e().Posiciones[sim::A] != destino && ciclos < 1000) {
      sesion->Animador();
      ++ciclos;
    }
    Reposo();
    return ciclos;
  };
  EXPECT_EQ(carrera(), 2);
  enlace::Ajustes a = sesion->AjustesUsuario();
  a.velocidad_general = 1;
  sesion->PonerAjustes(a);
  EXPECT_EQ(carrera(), 160);
  a.velocidad_por_salida[0] = 40;
  a.velocidad_por_salida[1] = 40;
  sesion->PonerAjustes(a);
  EXPECT_EQ(carrera(), 160) << "the slower of the two wins";
  a.velocidad_general = 80;
  sesion->PonerAjustes(a);
  EXPECT_EQ(carrera(), 4);
  EXPECT_EQ(guardado->Textos().at("velocidad/general"), "80");
  EXPECT_EQ(guardado->Textos().at("velocidad/salida0"), "40");
}

// The demo through a whole cycle, ticks and cycles in the ratio of their
// timers (a tick every 100 ms, a cycle every 40): the pieces go out and
// come back as the demo's own reference run leaves them, and what the demo
// changes is never kept.
TEST_F(Sesion, TheDemoRunsAWholeCycleAndKeepsNothingItChanged) {
  const prueba::PiezasDeLaDemo referencia = prueba::CorrerLaDemo();
  ASSERT_TRUE(Reposo());
  sesion->Demo1Click();
  EXPECT_TRUE(sesion->DemoEnMarcha());
  prueba::Piezas tras_reparto{}, tras_recogida{};
  for (int ms = 0; e().PasoDemo < 73 && ms < 3'600'000; ms += 20) {
    if (ms % 40 == 0) sesion->Animador();
    if (ms % 100 == 0) {
      if (e().PasoDemo == 72) tras_recogida = e().PiezaEn;
      const int antes = e().PasoDemo;
      sesion->TimerDemoTimer();
      if (antes == 36 && e().PasoDemo == 37) tras_reparto = e().PiezaEn;
    }
  }
  ASSERT_EQ(e().PasoDemo, 73);
  EXPECT_EQ(prueba::Lugares(tras_reparto), prueba::Lugares(referencia.tras_reparto));
  EXPECT_EQ(prueba::Lugares(tras_recogida), prueba::Lugares(referencia.tras_recogida));
  sesion->Demo1Click();
  EXPECT_FALSE(sesion->DemoEnMarcha());

  // The demo made A fast one way and slow the other (and switched the
  // transparent actuators, once per tick of its step 35): the rig runs so
  // in this run, and nothing of it is kept.
  EXPECT_EQ(e().VelocidadPorSalida[0], 4);
  EXPECT_EQ(e().VelocidadPorSalida[1], 60);
  const bool transparentes = e().Opciones.ActuadoresTransparentes;
  EXPECT_EQ(sesion->AjustesUsuario().velocidad_por_salida[0], 80);
  EXPECT_FALSE(sesion->AjustesUsuario().dibujo.ActuadoresTransparentes);
  EXPECT_TRUE(guardado->Textos().empty());
  // A choice of the user's afterwards is kept, and only it.
  enlace::Ajustes a = sesion->AjustesUsuario();
  a.dibujo.ColorPieza = sim::clRed;
  sesion->PonerAjustes(a);
  EXPECT_EQ(e().Opciones.ActuadoresTransparentes, transparentes)
      << "the demo's change stays in the run";
  EXPECT_EQ(e().VelocidadPorSalida[0], 4);
  EXPECT_EQ(guardado->Textos().size(), 1u);
  EXPECT_EQ(guardado->Textos().at("colores/piezas"), "#FF0000");
}

// On the session's timers (a tick every 100 ms, a cycle every 40), the
// steps that move nothing last one tick each, and so does 77, after which
// the count wraps and step 1 begins again at the next tick.
TEST_F(Sesion, TheDemoStepsThatMoveNothingLastOneTickAndTheCountWraps) {
  // Slow strokes, so that a step that moves lasts several ticks.
  enlace::Ajustes a = sesion->AjustesUsuario();
  a.velocidad_general = 4;
  a.velocidad_por_salida.fill(4);
  sesion->PonerAjustes(a);
  ASSERT_TRUE(Reposo());
  sesion->Demo1Click();
  std::map<int, int> tics;  // ticks that ended at each step, in the second round
  int vueltas = 0;
  for (int ms = 0; vueltas < 2 && ms < 3'600'000; ms += 20) {
    if (ms % 40 == 0) sesion->Animador();
    if (ms % 100 != 0) continue;
    const int antes = e().PasoDemo;
    sesion->TimerDemoTimer();
    if (e().PasoDemo < antes) {
      ++vueltas;
      EXPECT_EQ(antes, 77);
      EXPECT_EQ(e().PasoDemo, 1) << "wrapped to 0 and on to step 1 in the same tick";
    }
    if (vueltas == 1) ++tics[e().PasoDemo];
  }
  ASSERT_EQ(vueltas, 2);
  for (int paso : {38, 39, 73, 74, 76, 77}) EXPECT_EQ(tics[paso], 1) << "step " << paso;
  EXPECT_GT(tics[3], 1) << "the hand's travel to place 10 takes ticks";
}

// A tick runs a step of the rig besides the cycle's, and a demo step begins
// only once the redraws of the last move are done: the last drawing before
// each step shows the detectors of the rig at rest.
TEST_F(Sesion, EachDemoStepBeginsWithTheLampsOfTheRestDrawn) {
  ASSERT_TRUE(Reposo());
  sesion->Demo1Click();
  int pasos = 0;
  for (int ms = 0; e().PasoDemo < 20 && ms < 600'000; ms += 20) {
    if (ms % 40 == 0) sesion->Animador();
    if (ms % 100 != 0) continue;
    const int antes = e().PasoDemo;
    sesion->TimerDemoTimer();
    if (e().PasoDemo == antes || antes == 0) continue;
    ++pasos;
    ASSERT_FALSE(escenas.empty());
    EXPECT_EQ(escenas.back().Detectores, e().Detectores) << "step " << e().PasoDemo;
    EXPECT_EQ(escenas.back().Posiciones, e().Posiciones) << "step " << e().PasoDemo;
  }
  EXPECT_GE(pasos, 18);
}

// Step 35 switches the transparent actuators on every tick of its travel to
// place 2; at the start speed that travel is over within the tick, so a user
// watching the demo sees the actuators drawn transparent for one whole round
// after it and opaque for the next, whatever the phase of the demo's 100 ms
// against the cycle's 40 ms.
TEST_F(Sesion, TheDemoDrawsTheActuatorsTransparentOnAlternateRounds) {
  const struct {
    int ciclo, tic;    // the first cycle and the first tick, in ms
    bool tic_primero;  // when both fall due at once, the tick runs first
  } fases[] = {{0, 0, false},  {0, 0, true},   {0, 20, false},
               {20, 0, false}, {0, 60, false}, {20, 80, false}};
  for (const auto& f : fases) {
    SCOPED_TRACE(testing::Message() << "cycle at " << f.ciclo << " ms, tick at " << f.tic << " ms"
                                    << (f.tic_primero ? ", tick first" : ""));
    enlace::Dispositivos d;
    d.registros = std::make_unique<io::RegistrosSimulados>();
    sesion = std::make_unique<enlace::Sesion>(std::move(d));
    sesion->TimerCiclo()->stop();
    // Per round, what the drawings from step 37 to its end showed.
    std::vector<std::vector<bool>> rondas(1);
    QObject::connect(sesion.get(), &enlace::Sesion::Ciclado, [&](const enlace::ResultadoCiclo& r) {
      if (r.escena && e().PasoDemo >= 37) {
        rondas.back().push_back(r.escena->Opciones.ActuadoresTransparentes);
      }
    });
    ASSERT_TRUE(Reposo());
    sesion->Demo1Click();
    const auto tic = [&] {
      const int antes = e().PasoDemo;
      sesion->TimerDemoTimer();
      if (e().PasoDemo < antes) rondas.emplace_back();  // 77 wraps to 0 (and on to 1)
    };
    for (int ms = 0; rondas.size() < 3 && ms < 3'600'000; ms += 20) {
      const bool toca_ciclo = ms >= f.ciclo && (ms - f.ciclo) % 40 == 0;
      const bool toca_tic = ms >= f.tic && (ms - f.tic) % 100 == 0;
      if (toca_tic && f.tic_primero) tic();
      if (toca_ciclo) sesion->Animador();
      if (toca_tic && !f.tic_primero) tic();
    }
    ASSERT_EQ(rondas.size(), 3u) << "two whole rounds";
    for (int ronda = 0; ronda < 2; ++ronda) {
      const std::vector<bool>& vistas = rondas[static_cast<std::size_t>(ronda)];
      ASSERT_FALSE(vistas.empty());
      const bool transparentes = ronda == 0;
      EXPECT_EQ(std::count(vistas.begin(), vistas.end(), transparentes),
                static_cast<long>(vistas.size()))
          << "round " << ronda + 1 << " drawn " << (transparentes ? "transparent" : "opaque");
    }
  }
}

// A stroke a press started just before the demo is chosen ends before the
// demo's first step begins.
TEST_F(Sesion, TheDemosFirstStepWaitsForAStrokeAPressStarted) {
  ASSERT_TRUE(Reposo());
  const struct {
    const char* orden;
    std::function<void()> pulsar;
  } ordenes[] = {{"valve button", [this] { sesion->ConmutarValvula(0); }},
                 {"click zone", [this] { sesion->PulsarEnPantalla(100, 200); }},
                 {"preset", [this] { sesion->IrALugar(5); }}};
  for (const auto& o : ordenes) {
    SCOPED_TRACE(o.orden);
    ASSERT_TRUE(Reposo());
    const int paso = e().PasoDemo;
    o.pulsar();
    const auto salidas = e().Salidas;
    sesion->Demo1Click();
    sesion->TimerDemoTimer();
    EXPECT_EQ(e().PasoDemo, paso) << "the rig is moving";
    EXPECT_EQ(e().Salidas, salidas);
    sesion->Demo1Click();
  }
}

// "Valores iniciales" puts back the start values the rig runs with too,
// also those the demo changed for the run alone.
TEST_F(Sesion, ValoresInicialesAlsoPutsBackWhatTheDemoChangedInTheRun) {
  ASSERT_TRUE(Reposo());
  sesion->Demo1Click();
  for (int ms = 0; e().PasoDemo < 40 && ms < 3'600'000; ms += 20) {
    if (ms % 40 == 0) sesion->Animador();
    if (ms % 100 == 0) sesion->TimerDemoTimer();
  }
  sesion->Demo1Click();
  ASSERT_EQ(e().VelocidadPorSalida[0], 4);
  ASSERT_EQ(e().VelocidadPorSalida[1], 60);
  sesion->ValoresIniciales();
  const enlace::Ajustes iniciales = enlace::Sesion::AjustesIniciales();
  for (std::size_t s = 0; s < 8; ++s) {
    EXPECT_EQ(e().VelocidadPorSalida[s], iniciales.velocidad_por_salida[s]) << "S" << s;
  }
  EXPECT_EQ(e().Opciones, iniciales.dibujo);
  EXPECT_EQ(sesion->AjustesUsuario(), iniciales);
}

TEST_F(Sesion, AtRestInManualModeTheCycleSleepsAndAnyCommandWakesIt) {
  sesion->TimerCiclo()->start();
  ASSERT_TRUE(Reposo());
  EXPECT_FALSE(sesion->TimerCiclo()->isActive());
  sesion->IrALugar(5);
  EXPECT_TRUE(sesion->TimerCiclo()->isActive());
  ASSERT_TRUE(Reposo());
  sesion->Demo1Click();
  EXPECT_TRUE(sesion->TimerCiclo()->isActive());
  Ciclos(50);
  EXPECT_FALSE(sesion->Dormido()) << "no sleep while the demo runs";
  sesion->Demo1Click();
}

// The record round trip: what a first session kept, the next one starts
// with; a value the store holds that is no valid value is left out.
TEST(SesionAjustes, WhatOneSessionKeepsTheNextStartsWith) {
  enlace::Ajustes cambiados = enlace::Sesion::AjustesIniciales();
  cambiados.plc.puerto = io::pscom4;
  cambiados.plc.espera = 350;
  cambiados.canal_salidas = "0010";
  cambiados.canal_entradas = 0x42;
  cambiados.nombres = {"XY", "", "C", "DD"};
  cambiados.dibujo.DibujarBase = false;
  cambiados.dibujo.ColorEmbolo = 0x123456;
  cambiados.sonido = true;
  cambiados.velocidad_general = 20;
  cambiados.velocidad_por_salida[3] = 44;
  cambiados.vista.ampliacion = 150;
  cambiados.vista.electrovalvulas = false;
  cambiados.modbus.protocolo = enlace::Protocolo::kModbusTcp;
  cambiados.modbus.puerto = 5555;

  enlace::TextosAjustes guardados;
  {
    auto almacen = std::make_unique<enlace::AlmacenEnMemoria>();
    auto* a = almacen.get();
    enlace::Dispositivos d;
    d.registros = std::make_unique<io::RegistrosSimulados>();
    enlace::Sesion s(std::move(d), std::move(almacen));
    s.PonerAjustes(cambiados);
    EXPECT_EQ(s.AjustesUsuario(), cambiados);
    guardados = a->Textos();
  }
  guardados["velocidad/salida5"] = "noventa";
  guardados["comunicaciones/canal_salidas"] = "12";
  auto almacen = std::make_unique<enlace::AlmacenEnMemoria>();
  almacen->Escribir(guardados);
  enlace::Dispositivos d;
  d.registros = std::make_unique<io::RegistrosSimulados>();
  enlace::Sesion s(std::move(d), std::move(almacen));
  enlace::Ajustes esperados = cambiados;
  esperados.canal_salidas = "0100";
  EXPECT_EQ(s.AjustesUsuario(), esperados);
  EXPECT_EQ(s.Estado().CanalEntradasPLC, 0x42);
  EXPECT_EQ(s.Estado().NombreActuador[0], "XY");
  EXPECT_EQ(s.Estado().VelocidadPorSalida[3], 44);
  EXPECT_FALSE(s.Estado().ModoSerie) << "no stored setting connects";
}

// A session whose PLC button reaches the emulator on COM2.
class SesionConPLC : public prueba::Enlace {
 protected:
  SesionConPLC() {
    enlace::Dispositivos d;
    d.registros = std::make_unique<io::RegistrosSimulados>();
    sesion = std::make_unique<enlace::Sesion>(std::move(d));
    sesion->TimerCiclo()->stop();
  }
  ~SesionConPLC() override { sesion.reset(); }

  // Clicks the PLC button, runs `durante` while the link is being set up,
  // counts the demo's ticks until it is, and waits for its end.
  std::optional<std::string> Conectar(const std::function<void()>& durante) {
    bool hecho = false;
    std::optional<std::string> error;
    sesion->BotonSerieClick([&](enlace::VistaModo, std::optional<std::string> e) {
      error = std::move(e);
      hecho = true;
    });
    EXPECT_TRUE(sesion->Conectando());
    durante();
    const QMetaObject::Connection contar = QObject::connect(
        sesion->TimerDemo(), &QTimer::timeout, [this] { tics += sesion->Conectando() ? 1 : 0; });
    EXPECT_TRUE(prueba::Esperar([&] { return hecho; })) << "the connection never ended";
    QObject::disconnect(contar);
    return error;
  }

  std::unique_ptr<enlace::Sesion> sesion;
  int tics = 0;
};

// "Demo" chosen while the PLC connects acts as if chosen once the
// connection ended: no tick changes the outputs meanwhile; a link that
// opened leaves the demo off, a failed one lets it run.
TEST_F(SesionConPLC, TheDemoChosenWhileThePLCConnectsWaitsForTheConnectionsEnd) {
  sim::EstadoMaqueta& rig = sesion->Estado();
  for (int i = 0; i < 1000 && !sesion->Dormido(); ++i) sesion->Animador();
  ASSERT_TRUE(sesion->Dormido());
  const int paso = rig.PasoDemo;
  const auto elegir_demo = [&] {
    sesion->Demo1Click();
    EXPECT_TRUE(sesion->DemoEnMarcha()) << "the item is ticked";
    EXPECT_FALSE(sesion->TimerDemo()->isActive()) << "no tick while the link is set up";
  };

  ASSERT_FALSE(Conectar(elegir_demo));
  ASSERT_TRUE(rig.ModoSerie);
  EXPECT_FALSE(sesion->DemoEnMarcha()) << "PLC mode stops the demo";
  EXPECT_EQ(rig.PasoDemo, paso);

  sesion->BotonManualClick();
  ASSERT_TRUE(prueba::Esperar([&] { return !sesion->Enlaces().PLC().Conectado(); }));
  const auto salidas = rig.Salidas;
  emulador->Falla(plc::FallaPLC::kSilencio);
  EXPECT_TRUE(Conectar(elegir_demo).has_value());
  emulador->Normal();
  EXPECT_TRUE(rig.ModoManual);
  EXPECT_FALSE(rig.ModoSerie);
  EXPECT_EQ(rig.PasoDemo, paso);
  EXPECT_EQ(rig.Salidas, salidas) << "the demo did not step during the connection";
  EXPECT_EQ(tics, 0);
  EXPECT_TRUE(sesion->TimerDemo()->isActive()) << "the demo runs once the connection failed";
  sesion->Demo1Click();
}

}  // namespace
