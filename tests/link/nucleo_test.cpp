// The parts of the core the desktop and the web page share for the panel,
// the forcing by hand, the table of words, the simulated CQM1 read in
// memory and the demo's tick, used on their own as the page uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "link/ciclo.h"
#include "link/forzado.h"
#include "link/fuente_cqm1.h"
#include "link/historial.h"
#include "link/intercambio.h"
#include "link/mandos.h"
#include "link/palabras.h"
#include "plc/programa.h"
#include "sim/maqueta.h"

namespace {

using enlace::Mando;
using enlace::TipoMando;

// Presses and releases as a student does them, and the bit the PLC reads
// after each: a latching control keeps its state between clicks.
TEST(NucleoMandos, PressesGiveThePLCTheBitOfEachKind) {
  struct Caso {
    TipoMando tipo;
    std::vector<bool> pulsos;  // true a press, false a release
    std::vector<bool> bits;    // after each
  };
  const Caso casos[] = {
      {TipoMando::kPulsador, {true, false}, {true, false}},
      {TipoMando::kPulsadorNC, {true, false}, {false, true}},
      {TipoMando::kSeta, {true, false, true, false}, {false, false, true, true}},
      {TipoMando::kSelector, {true, false, true, false}, {true, true, false, false}},
  };
  for (const Caso& c : casos) {
    enlace::EstadoMandos panel({{c.tipo, 10, 6, "", "m"}});
    ASSERT_EQ(panel.BitsEntrada().size(), 1u);
    EXPECT_EQ(panel.BitsEntrada()[0].valor,
              c.tipo == TipoMando::kPulsadorNC || c.tipo == TipoMando::kSeta)
        << enlace::TextoTipo(c.tipo) << " at rest";
    for (std::size_t k = 0; k < c.pulsos.size(); ++k) {
      panel.Accionar(0, c.pulsos[k]);
      const enlace::BitMando b = panel.BitsEntrada()[0];
      EXPECT_EQ(b.palabra * 100 + b.bit, 1006);
      EXPECT_EQ(b.valor, c.bits[k]) << enlace::TextoTipo(c.tipo) << " step " << k;
    }
  }
  // A lamp is no input: nothing to press, no bit to give.
  enlace::EstadoMandos piloto({{TipoMando::kPiloto, 100, 10, "", "luz"}});
  EXPECT_FALSE(piloto.Accionar(0, true));
  EXPECT_TRUE(piloto.BitsEntrada().empty());
  // A new set starts released: the mushroom pulled out again.
  enlace::EstadoMandos panel;
  panel.Accionar(2, true);
  EXPECT_TRUE(panel.Accionado(2));
  panel.Poner(enlace::PanelInicial());
  EXPECT_FALSE(panel.Accionado(2));
}

TEST(NucleoMandos, KeysFindTheirControlAndLampsLightFromTheOutputWord) {
  enlace::EstadoMandos panel({{TipoMando::kPulsador, 10, 0, "F5", "marcha"},
                              {TipoMando::kSelector, 10, 3, "A", "auto"},
                              {TipoMando::kPiloto, 100, 10, "F6", "luz"}});
  EXPECT_EQ(panel.DeTecla("F5"), 0u);
  EXPECT_EQ(panel.DeTecla("f5"), 0u);
  EXPECT_EQ(panel.DeTecla("a"), 1u);             // the browser's name of the A key
  EXPECT_EQ(panel.DeTecla("F6"), std::nullopt);  // a lamp's key presses nothing
  EXPECT_EQ(panel.DeTecla(""), std::nullopt);
  const Mando luz{TipoMando::kPiloto, 100, 10, "", "luz"};
  EXPECT_TRUE(enlace::PilotoEncendido(luz, 100, 0x0400));
  EXPECT_FALSE(enlace::PilotoEncendido(luz, 100, 0x0200));
  EXPECT_FALSE(enlace::PilotoEncendido(luz, 101, 0x0400));  // not the output channel
  EXPECT_FALSE(enlace::PilotoEncendido(luz, 100, std::nullopt));
  EXPECT_FALSE(enlace::PilotoEncendido({TipoMando::kPulsador, 100, 10, "", ""}, 100, 0x0400));
  EXPECT_EQ(enlace::PalabraCanal("0100"), 100);
  EXPECT_EQ(enlace::PalabraCanal("abc"), std::nullopt);
}

TEST(NucleoMandos, APanelReadsBackFromItsTextAndAFormRowSaysWhatIsWrong) {
  const std::string texto = enlace::TextoPanel(enlace::PanelInicial());
  EXPECT_EQ(texto.substr(0, 58), "pulsador 010.00 F5 marcha | pulsador-nc 010.01 F6 paro | s");
  EXPECT_EQ(enlace::LeerPanel(texto), enlace::PanelInicial());
  EXPECT_EQ(enlace::LeerPanel("pulsador 010.00 F5 marcha | nada"), std::nullopt);
  std::string diecisiete;
  for (int k = 0; k < 17; ++k) diecisiete += (k ? " | " : "") + std::string("piloto 100.00 - x");
  EXPECT_EQ(enlace::LeerPanel(diecisiete), std::nullopt);

  const auto fila = enlace::LeerFilaMando(TipoMando::kSeta, "010.02", "F7", "para|da");
  ASSERT_TRUE(std::holds_alternative<Mando>(fila));
  EXPECT_EQ(std::get<Mando>(fila), (Mando{TipoMando::kSeta, 10, 2, "F7", "parada"}));
  EXPECT_EQ(std::get<Mando>(enlace::LeerFilaMando(TipoMando::kPulsador, "010.04", "", "")).tecla,
            "");
  const std::pair<std::array<std::string_view, 2>, std::string> errores[] = {
      {{"10.x", "F5"}, "«10.x» no es un bit; escribe el canal y el bit, por ejemplo 010.00"},
      {{"256.00", "F5"}, "«256.00» no es un bit; escribe el canal y el bit, por ejemplo 010.00"},
      {{"010 .00", "F5"}, "«010 .00» no es un bit; escribe el canal y el bit, por ejemplo 010.00"},
      {{"010.00", "F 5"}, "«F 5» no es una tecla; escribe por ejemplo F5, o déjalo vacío"},
  };
  for (const auto& [campos, mensaje] : errores) {
    const auto m = enlace::LeerFilaMando(TipoMando::kPulsador, campos[0], campos[1], "x");
    ASSERT_TRUE(std::holds_alternative<std::string>(m)) << campos[0];
    EXPECT_EQ(std::get<std::string>(m), mensaje);
  }
  EXPECT_EQ(enlace::RotuloMando({TipoMando::kPulsador, 10, 0, "F5", "marcha"}), "marcha (F5)");
  EXPECT_EQ(enlace::NombreDeTipo(TipoMando::kPulsadorNC), "Pulsador (NC)");
}

// Forcing in a CQM1's memory, as the PLC does it: a forced bit keeps its
// state whatever writes it; taking one off cancels every forcing and puts
// those by hand back; RUN refuses all of it.
// While a practice is open the panel has what it asks for: the student's
// paro (normally closed) works as the push button the practice presses,
// the bits the panel lacks come after the student's, and the settings'
// set stays as the student wired it. Closing releases what goes, and a
// practice's control gives the PLC nothing until it is used.
TEST(NucleoMandos, APracticesControlsJoinThePanelWhileItIsOpen) {
  const std::string texto =
      "[estimulos]\n1 s = pulsa 010.00\n7,3 s = pulsa 010.01\n8 s = pulsa 010.05\n"
      "9 s = enciende 010.06\n[comprobar]\ntiempo = 12 s\nsecuencia = A+\n";
  const sim::LecturaPractica l = sim::LeerPractica(texto);
  ASSERT_TRUE(l.practica) << l.error;
  enlace::EstadoMandos panel;
  const auto bit = [&](int palabra, int b) -> std::optional<bool> {
    for (const enlace::BitMando& m : panel.BitsEntrada()) {
      if (m.palabra == palabra && m.bit == b) return m.valor;
    }
    return std::nullopt;
  };
  EXPECT_EQ(bit(10, 1), true) << "paro, normally closed, before the practice";
  panel.Accionar(2, true);  // the mushroom pushed in: it stays so
  const std::uint64_t antes = panel.Revision();
  EXPECT_TRUE(panel.PonerPractica(enlace::MandosDePractica(*l.practica, texto)).empty());
  EXPECT_GT(panel.Revision(), antes);
  ASSERT_EQ(panel.Mandos().size(), 12u);
  const Mando paro = panel.Mandos()[1];
  EXPECT_EQ(paro, (Mando{TipoMando::kPulsador, 10, 1, "F6", "paro"}));
  EXPECT_EQ(panel.Mandos()[10], (Mando{TipoMando::kPulsador, 10, 5, "", "010.05"}));
  EXPECT_EQ(panel.Mandos()[11], (Mando{TipoMando::kSelector, 10, 6, "", "010.06"}));
  EXPECT_EQ(panel.Propios(), enlace::PanelInicial());
  EXPECT_TRUE(panel.Accionado(2)) << "the student's controls keep their state";
  // Paro now gives 1 while pressed, as the practice presses it.
  EXPECT_EQ(bit(10, 1), false);
  panel.Accionar(1, true);
  EXPECT_EQ(bit(10, 1), true);
  panel.Accionar(1, false);
  // The practice's own controls: nothing until used, then their bit.
  EXPECT_EQ(bit(10, 5), std::nullopt);
  EXPECT_EQ(bit(10, 6), std::nullopt);
  panel.Accionar(11, true);
  panel.Accionar(11, false);
  EXPECT_EQ(bit(10, 6), true) << "the selector stays in 1";
  // The same practice again changes nothing; another keeps what stays.
  const std::uint64_t abierta = panel.Revision();
  EXPECT_TRUE(panel.PonerPractica(enlace::MandosDePractica(*l.practica, texto)).empty());
  EXPECT_EQ(panel.Revision(), abierta);
  // Closed: the selector in 1 goes and is released (0 to the PLC); paro
  // is normally closed again.
  const std::vector<enlace::BitMando> soltados = panel.PonerPractica({});
  ASSERT_EQ(soltados.size(), 1u);
  EXPECT_EQ(soltados[0].palabra * 100 + soltados[0].bit, 1006);
  EXPECT_FALSE(soltados[0].valor);
  EXPECT_EQ(panel.Mandos(), enlace::PanelInicial());
  EXPECT_EQ(bit(10, 1), true);
  EXPECT_TRUE(panel.Accionado(2));
  // A full panel takes no more: the bit the student has is still rewired.
  std::vector<Mando> lleno;
  for (int b = 0; b < 16; ++b) lleno.push_back({TipoMando::kPulsadorNC, 12, b, "", "x"});
  panel.Poner(lleno);
  panel.PonerPractica(
      {{TipoMando::kPulsador, 12, 3, "", "012.03"}, {TipoMando::kPulsador, 10, 5, "", "010.05"}});
  ASSERT_EQ(panel.Mandos().size(), enlace::kMaximoMandos);
  EXPECT_EQ(panel.Mandos()[3].tipo, TipoMando::kPulsador);
}

// The time a click on a diagram's column stands for, as the window's
// diagram and the page's take it: on an edge within six pixels, else the
// time under the mouse; and what the cursors then read.
TEST(NucleoDiagrama, AClickPutsACursorOnTheNearestEdgeAndTheReadingSaysIt) {
  enlace::Traza t;
  t.empezada = true;
  t.cambios = {{1, 1000, 1, 0}, {2, 1040, 1, 1}, {3, 3000, 0, 2}};
  const enlace::EscalaDiagrama e{500, 10.0, 72};  // 0.5 s at column 72, 10 ms a column
  EXPECT_EQ(enlace::MsDeColumna(122, e), 1000);
  EXPECT_EQ(enlace::ColumnaDeMs(1000, e), 122);
  EXPECT_EQ(enlace::ColumnaDeMs(1009, e), 122);
  EXPECT_EQ(enlace::CursorEnColumna(t, 123, e), 1000) << "1010 ms: 1000 is the nearer edge";
  EXPECT_EQ(enlace::CursorEnColumna(t, 125, e), 1040) << "1030 ms: 1040 is";
  EXPECT_EQ(enlace::CursorEnColumna(t, 200, e), 1780) << "no edge within 60 ms";
  EXPECT_EQ(enlace::CursorEnColumna(t, 316, e), 3000) << "2940 ms: 60 ms short, six columns";
  EXPECT_EQ(enlace::CursorEnColumna(t, 315, e), 2930) << "seven columns short";
  EXPECT_EQ(enlace::LecturaCursores(1040, 3000),
            "Cursor 1: 1,040 s   Cursor 2: 3,000 s   Δ 1,960 s");
  EXPECT_EQ(enlace::LecturaCursores(std::nullopt, 12340), "Cursor 2: 12,340 s");
  EXPECT_EQ(enlace::LecturaCursores(std::nullopt, std::nullopt),
            "Clic izquierdo: cursor 1; clic derecho: cursor 2. La rueda acerca y aleja.");
  EXPECT_EQ(enlace::SegundosExactos(5), "0,005 s");
}

TEST(NucleoForzado, InMemoryByThePLCsRules) {
  plc::Memoria m;
  enlace::TablaForzados t;
  const plc::ModoPLC monitor = plc::ModoPLC::kMonitor;
  EXPECT_EQ(t.Forzar(m, monitor, 10, 0, true), std::nullopt);
  EXPECT_EQ(t.Forzar(m, monitor, 0, 3, false), std::nullopt);
  m.Forzar(plc::Area::kIR, 0, 1, true);  // a detector: forced, not by hand
  m.PonerPalabra(plc::Area::kIR, 10, 0);
  EXPECT_TRUE(m.LeerBit(plc::Area::kIR, 10, 0));
  EXPECT_EQ(t.Forzado(10, 0), true);
  EXPECT_EQ(t.Forzado(0, 3), false);
  EXPECT_EQ(t.Forzado(0, 1), std::nullopt);
  EXPECT_EQ(t.Mascara(0), 0x0008);

  EXPECT_EQ(t.Quitar(m, monitor, 10, 0), std::nullopt);
  EXPECT_EQ(t.Forzado(10, 0), std::nullopt);
  EXPECT_EQ(m.Forzados(plc::Area::kIR, 10), 0);
  EXPECT_EQ(m.Forzados(plc::Area::kIR, 0), 0x0008);  // by hand stays; the detector must come back

  // The value keeps forced bits as they are.
  m.Forzar(plc::Area::kIR, 0, 3, true);
  EXPECT_EQ(enlace::TablaForzados::CambiarPalabra(m, monitor, 0, 0x00F0), std::nullopt);
  EXPECT_EQ(m.Palabra(plc::Area::kIR, 0), 0x00F8);
  // The PLC cancelled its forcing (PROGRAM, a program loaded): no longer
  // by hand.
  m.CancelarForzados();
  t.Depurar(m);
  EXPECT_TRUE(t.Vacia());

  const std::string en_run = ": pásalo a MONITOR con el botón MONITOR y vuelve a probar.";
  EXPECT_EQ(t.Forzar(m, plc::ModoPLC::kRun, 10, 0, true),
            "En RUN el autómata no deja forzar bits" + en_run);
  EXPECT_EQ(t.Quitar(m, plc::ModoPLC::kRun, 10, 0),
            "En RUN el autómata no deja quitar el forzado" + en_run);
  EXPECT_EQ(enlace::TablaForzados::CambiarPalabra(m, plc::ModoPLC::kRun, 0, 1),
            "En RUN el autómata no deja cambiar valores" + en_run);
  EXPECT_EQ(m.Palabra(plc::Area::kIR, 0), 0x00F8);
  EXPECT_TRUE(t.Vacia());
  EXPECT_EQ(t.Forzar(m, plc::ModoPLC::kProgram, 10, 0, true), std::nullopt);
}

TEST(NucleoForzado, AWordValueIsUpToFourHexadecimalDigits) {
  const std::pair<const char*, int> bien[] = {
      {"#00FF", 0x00FF}, {"00ff", 0x00FF}, {" #12aB ", 0x12AB}, {"7", 7}, {"#FFFF", 0xFFFF}};
  for (const auto& [texto, valor] : bien) {
    const auto v = enlace::LeerValorPalabra(texto);
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(v)) << texto;
    EXPECT_EQ(std::get<std::uint16_t>(v), valor) << texto;
  }
  for (const char* texto : {"", "#", "12345", "#12G4", "-1", "1 2"}) {
    const auto v = enlace::LeerValorPalabra(texto);
    ASSERT_TRUE(std::holds_alternative<std::string>(v)) << texto;
    EXPECT_EQ(
        std::get<std::string>(v),
        "«" + std::string(texto) +
            "» no es un valor: escribe hasta cuatro cifras hexadecimales, por ejemplo #00FF.");
  }
}

TEST(NucleoForzado, OnlyIRBitsOfContactsAndOutputsAreForced) {
  const std::string texto = "LD 000.00\nAND HR 05.01\nOUT 100.01\nTIM 001 #0030\nEND(01)\n";
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  ASSERT_TRUE(leido.programa);
  const plc::Escalera e = plc::TrazarEscalera(*leido.programa, texto);
  std::vector<std::string> forzables, otros, sin_bit;
  for (const plc::Elemento& el : e.elementos) {
    const auto bit = enlace::BitDeElemento(el);
    if (!bit) {
      sin_bit.push_back(el.textos.empty() ? el.rotulo : el.textos[0]);
    } else {
      (enlace::SeFuerza(*bit) ? forzables : otros).push_back(el.rotulo);
    }
  }
  EXPECT_EQ(forzables, (std::vector<std::string>{"000.00", "100.01"}));
  EXPECT_EQ(otros, (std::vector<std::string>{"HR 05.01"}));
  EXPECT_FALSE(sin_bit.empty());  // the timer's box and the END
}

TEST(NucleoPalabras, TheTableNamesEachWordAndShowsItsValue) {
  const std::string texto =
      ";@ 000.00 arriba\n;@ 100.01 sube\nLD 000.00\nAND 010.02\nOUT 100.01\n"
      "LD HR 05.01\nOUT 200.00\nLD 000.01\nTIM 001 #0030\nEND(01)\n";
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  ASSERT_TRUE(leido.programa);
  std::vector<std::array<std::string, 3>> filas;
  for (const enlace::FilaPalabra& f : enlace::TablaPalabras(*leido.programa, texto)) {
    filas.push_back({f.nombre, f.uso, f.nombres});
  }
  EXPECT_EQ(filas, (std::vector<std::array<std::string, 3>>{
                       {"000", "entradas", "00 arriba"},
                       {"010", "entradas", ""},
                       {"100", "salidas", "01 sube"},
                       {"200", "trabajo", ""},
                       {"HR 05", "retención", ""},
                       {"TIM 001", "temporizador, consigna #0030", ""},
                   }));
  plc::Memoria m;
  m.PonerPalabra(plc::Area::kIR, 10, 0x0016);
  for (int bit = 0; bit < 4; ++bit) m.Forzar(plc::Area::kIR, 10, bit, ((0x6 >> bit) & 1) != 0);
  EXPECT_EQ(enlace::ValorPalabra(m, {plc::Area::kIR, 10}),
            "0000 0000 0001 0110   #0016   forzados 0000 0000 0000 1111");
  m.PonerPalabra(plc::Area::kHR, 5, 0xA00C);
  EXPECT_EQ(enlace::ValorPalabra(m, {plc::Area::kHR, 5}), "1010 0000 0000 1100   #A00C");
  m.PonerValorActual(1, 0x00AB);
  EXPECT_EQ(enlace::ValorPalabra(m, {plc::Area::kTC, 1}), "PV 00ab   fin 0");
  EXPECT_EQ(enlace::TextoHex(0x0A0F), "#0A0F");
}

// The page's source: outputs from the output channel's word, detectors and
// the panel into IR as forced bits in MONITOR only, a bit forced by hand
// left alone.
TEST(NucleoFuenteCQM1, ReadsAndWritesTheMemoryLeavingForcedByHandAlone) {
  plc::CQM1 cqm1;
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  enlace::TablaForzados forzados;
  enlace::FuenteCQM1Memoria fuente(cqm1, forzados);
  sim::EstadoMaqueta e;
  cqm1.Datos().PonerPalabra(plc::Area::kIR, 100, 0x0205);
  cqm1.Datos().PonerPalabra(plc::Area::kIR, 102, 0x0001);
  EXPECT_EQ(fuente.LeerSalidas(e), (enlace::Senales{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
  e.CanalSalidasPLC = "0102";
  EXPECT_EQ(fuente.LeerSalidas(e), (enlace::Senales{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  e.CanalSalidasPLC = "01x2";
  EXPECT_EQ(enlace::PalabraSalidasCQM1(e), 100);

  ASSERT_EQ(forzados.Forzar(cqm1.Datos(), cqm1.Modo(), 0, 2, false), std::nullopt);
  ASSERT_EQ(forzados.Forzar(cqm1.Datos(), cqm1.Modo(), 10, 1, false), std::nullopt);
  fuente.EscribirDetectores({1, 1, 1, 1, 0, 0, 0, 0});
  fuente.EscribirMandos({{10, 0, true}, {10, 1, true}});
  EXPECT_EQ(cqm1.Datos().Palabra(plc::Area::kIR, 0), 0x000B);
  EXPECT_EQ(cqm1.Datos().Forzados(plc::Area::kIR, 0), 0x00FF);
  EXPECT_EQ(cqm1.Datos().Palabra(plc::Area::kIR, 10), 0x0001);
  // RUN refuses forced bits: nothing written.
  cqm1.PonerModo(plc::ModoPLC::kRun);
  cqm1.Datos().CancelarForzados();
  fuente.EscribirDetectores({0, 0, 0, 0, 0, 0, 0, 0});
  fuente.EscribirMandos({{10, 0, false}});
  EXPECT_EQ(cqm1.Datos().Forzados(plc::Area::kIR, 0), 0);
  EXPECT_EQ(cqm1.Datos().Forzados(plc::Area::kIR, 10), 0);
  EXPECT_EQ(fuente.RotulosPaneles(e).titulo_entradas, "Entradas PLC");
}

// The Host Link client forces the detectors whatever mode the program
// window put the PLC in, and a CQM1 takes forced bits in PROGRAM (only RUN
// refuses them): a detector that changed while the program was stopped is
// in IR 000 when MONITOR starts it again, as on the desktop's line.
TEST(NucleoFuenteCQM1, InProgramTheDetectorsAndThePanelStillReachTheMemory) {
  plc::CQM1 cqm1;
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  enlace::TablaForzados forzados;
  enlace::FuenteCQM1Memoria fuente(cqm1, forzados);
  fuente.EscribirDetectores({1, 0, 0, 0, 0, 0, 0, 0});
  cqm1.PonerModo(plc::ModoPLC::kProgram);  // cancels every forced bit
  fuente.EscribirDetectores({0, 1, 0, 0, 0, 0, 0, 0});
  fuente.EscribirMandos({{10, 1, true}});
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  EXPECT_EQ(cqm1.Datos().Palabra(plc::Area::kIR, 0), 0x0002) << "D1 on, D0 off";
  EXPECT_EQ(cqm1.Datos().Palabra(plc::Area::kIR, 10), 0x0002);
}

// A line far slower than the rig: beyond the queue's bound the oldest
// detector states waiting go, the rest reach the device in the order the
// cycle handed them and the latest last, and only then are the outputs read.
TEST(NucleoIntercambio, BeyondItsBoundTheQueueDropsTheOldestAndWritesTheRestInOrder) {
  struct Registro : enlace::Dispositivo {
    std::vector<int> hechos;  // each state written as its number; -1 a read
    enlace::Senales LeerSalidas() override {
      hechos.push_back(-1);
      return {1};
    }
    void EscribirDetectores(const enlace::Detectores& d) override {
      int n = 0;
      for (std::size_t k = 0; k < 8; ++k) n |= d[k] ? 1 << k : 0;
      hechos.push_back(n);
    }
  } registro;
  enlace::ColaIntercambio cola(registro);
  constexpr int kPuestos = 300;
  static_assert(kPuestos > enlace::ColaIntercambio::kMaximoPendientes && kPuestos < 512);
  for (int n = 0; n < kPuestos; ++n) {
    enlace::Detectores d{};
    for (std::size_t k = 0; k < 8; ++k) d[k] = ((n % 256) >> k) & 1;
    cola.Poner(d);
  }
  EXPECT_EQ(cola.Pendientes(), enlace::ColaIntercambio::kMaximoPendientes);
  EXPECT_FALSE(cola.Imagen());
  cola.Sondeo();
  std::vector<int> esperados;
  for (int n = kPuestos - 256; n < kPuestos; ++n) esperados.push_back(n % 256);
  esperados.push_back(-1);
  EXPECT_EQ(registro.hechos, esperados);
  EXPECT_EQ(cola.Imagen(), (enlace::Senales{1}));
  EXPECT_EQ(cola.Pendientes(), 0u);
}

// The demo's tick: its own step of the rig, and the next demo step only
// once that step moved nothing. Ticked beside the cycle as both front ends
// tick it (about two cycles a tick), it walks through every step of the
// sequence and starts again.
TEST(NucleoDemo, TicksBesideTheCycleWalkTheWholeSequenceAndStartAgain) {
  sim::EstadoMaqueta e;
  enlace::FuenteManual manual;
  enlace::Ciclo ciclo(e);
  ciclo.PonerFuente(enlace::Ranura::kManual, &manual);
  int mayor = 0;
  bool vuelta = false;
  for (int k = 0; k < 40000 && !vuelta; ++k) {
    ciclo.Ejecutar();
    if (k % 5 != 0 && k % 5 != 2) continue;  // 40 ms cycles, 100 ms ticks
    const int antes = e.PasoDemo;
    enlace::TickDemo(e);
    if (e.PasoDemo < antes) vuelta = true;
    mayor = std::max(mayor, e.PasoDemo);
  }
  EXPECT_TRUE(vuelta);
  EXPECT_GE(mayor, sim::kPasosDemo);
}

}  // namespace
