// "Prácticas" in the window: a practice's statement, and «Comprobar», which
// grades the simulated CQM1's program with the command line's grader and
// replays the run on a diagram of its own, leaving the session as it was.
#include "ui/practicas.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "comun.h"
#include "link/correccion.h"
#include "link/cqm1.h"
#include "link/enlace.h"
#include "link/sesion.h"
#include "plc/cqm1.h"
#include "sim/escenario.h"
#include "ui/diagrama.h"

namespace {

using prueba::Ventana;

const std::string kPracticas = MAQUETA_EJEMPLOS_PRACTICAS "/";

sim::Practica Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  const sim::LecturaPractica l = sim::LeerPractica(texto.str());
  EXPECT_TRUE(l.practica) << ruta << ": " << l.error;
  return l.practica.value_or(sim::Practica{});
}

TEST_F(Ventana, APracticeShowsItsStatementAndSaysWhereABadFileIsWrong) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("practica.ini");
  std::ofstream(ruta.toStdString()) << "[practica]\ntitulo = Sale A\n[enunciado]\nPulsa la "
                                       "válvula de A.\n[inicio]\ncilindros = A- B- C- D-\n"
                                       "[comprobar]\ntiempo = 0,4 s\nsecuencia = A+\n";
  ui::VentanaPractica v(f->Sesion(), f.get());
  ASSERT_EQ(v.Cargar(ruta), std::nullopt);
  EXPECT_EQ(v.Titulo->text(), "Sale A");
  EXPECT_EQ(v.Enunciado->toPlainText(), QString::fromUtf8("Pulsa la válvula de A."));

  // No program in the simulated CQM1: nothing to grade, and it says so.
  v.Comprobar();
  EXPECT_FALSE(v.Resultado());
  EXPECT_TRUE(v.Veredicto->text().contains(QString::fromUtf8("no tiene programa")))
      << v.Veredicto->text().toStdString();

  // A practice that contradicts itself says so when it opens.
  const QString rara = dir.filePath("rara.ini");
  std::ofstream(rara.toStdString())
      << "[estimulos]\n9 s = pulsa 010.00\n[comprobar]\ntiempo = 5 s\n";
  ASSERT_EQ(v.Cargar(rara), std::nullopt);
  EXPECT_EQ(v.Veredicto->text(),
            QString::fromUtf8("Avisos de la práctica:\n  Línea 2: el estímulo de los 9,00 s llega "
                              "cuando la práctica ya ha acabado (dura 5,00 s): no cuenta."));

  const QString mala = dir.filePath("mala.ini");
  std::ofstream(mala.toStdString()) << "[comprobar]\ntiempo = nunca\n";
  const std::optional<QString> error = v.Cargar(mala);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains(QString::fromUtf8("Línea 2: «nunca» no es un tiempo")))
      << error->toStdString();
}

// One judge: for every shipped practice, its solution and its typical
// wrong program get in the window exactly the verdict, the reason and the
// time of the command line, whatever the session did before (the program
// ran, counted, was left mid-cycle; the window's speed was changed).
TEST_F(Ventana, ComprobarDaElVeredictoDeLaLineaDeOrdenesSinTocarLaSesion) {
  const char* practicas[] = {"1-ida-y-vuelta", "2-a-mas-b-mas", "3-marcha-paro", "4-contador",
                             "5-reparto",      "6-averia-d1",   "7-prensa"};
  // The session's own faults, as a sealed exam leaves them hidden.
  const sim::LecturaEscenario ocultas = sim::LeerEscenario("detector.D3 = siempre-apagado\n");
  ASSERT_TRUE(ocultas.averias) << ocultas.error;
  f->Sesion().PonerAverias(*ocultas.averias);
  ui::VentanaPractica v(f->Sesion(), f.get());
  enlace::CQM1Simulado& cqm1 = f->Sesion().Enlaces().CQM1();
  for (const char* nombre : practicas) {
    const std::string base = kPracticas + nombre;
    ASSERT_EQ(v.Cargar(QString::fromStdString(base + ".ini")), std::nullopt) << nombre;
    const sim::Practica p = Leer(base + ".ini");
    for (const char* cual : {".solucion.txt", ".mal.txt"}) {
      ASSERT_TRUE(cqm1.CargarFichero(base + cual).programa) << nombre << cual;
      // The session's PLC runs the program a while: its counters and work
      // bits are no longer those of a fresh start.
      cqm1.Con([](plc::CQM1& c, std::int64_t) {
        c.Datos().PonerBit(plc::Area::kIR, 10, 0, true);
        c.Datos().PonerPalabra(plc::Area::kIR, 200, 0xFFFF);
      });
      Ciclos(5);
      cqm1.Con(
          [](plc::CQM1& c, std::int64_t) { c.Datos().PonerBit(plc::Area::kIR, 10, 0, false); });
      const sim::EstadoMaqueta antes = e;
      v.Comprobar();
      ASSERT_TRUE(v.Resultado()) << nombre << cual;
      const sim::Veredicto linea = enlace::CorregirFichero(p, base + cual);
      EXPECT_EQ(v.Resultado()->motivo, linea.motivo) << nombre << cual;
      EXPECT_EQ(v.Resultado()->ms, linea.ms) << nombre << cual;
      EXPECT_EQ(*v.Resultado(), linea) << nombre << cual;
      EXPECT_EQ(v.Resultado()->correcta, std::string(cual) == ".solucion.txt") << nombre << cual;
      // The session is as it was: its rig, its faults, its PLC's inputs
      // (no practice button left pressed).
      EXPECT_EQ(e.Posiciones, antes.Posiciones) << nombre << cual;
      EXPECT_EQ(e.Averias, *ocultas.averias) << nombre << cual;
      std::uint16_t palabra = 0xFFFF;
      cqm1.Con(
          [&](plc::CQM1& c, std::int64_t) { palabra = c.Datos().Palabra(plc::Area::kIR, 10); });
      EXPECT_EQ(palabra, 0) << nombre << cual;
    }
  }
}

// The run on the check's diagram: its record from 0, the practice's
// presses as tracks, the verdict marked between the two cursors.
TEST_F(Ventana, LaComprobacionSeVeEnSuDiagramaConLosPulsadoresYLaMarca) {
  const std::string base = kPracticas + "1-ida-y-vuelta";
  ui::VentanaPractica v(f->Sesion(), f.get());
  ASSERT_EQ(v.Cargar(QString::fromStdString(base + ".ini")), std::nullopt);
  ASSERT_TRUE(f->Sesion().Enlaces().CQM1().CargarFichero(base + ".mal.txt").programa);
  v.Comprobar();
  ASSERT_TRUE(v.Resultado());
  EXPECT_EQ(v.Veredicto->text(),
            QString::fromUtf8("Incorrecta a los 1,09 s: S0 y S1 encendidas a la vez: las dos "
                              "bobinas de la válvula de A"));
  ui::DiagramaSenales* d = v.Diagrama();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Vista().cursor1, 0);
  EXPECT_EQ(d->Vista().cursor2, 1090);
  EXPECT_TRUE(d->Pausado());
  EXPECT_TRUE(d->BotonPausa->isHidden()) << "a finished check has nothing to resume";
  ASSERT_EQ(d->Vista().estimulos.size(), 1u);
  EXPECT_EQ(d->Vista().estimulos[0].nombre, "010.00");
  EXPECT_EQ(d->Vista().estimulos[0].encendida,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{1000, 1500}, {3000, 3500}}));
  ASSERT_EQ(d->Vista().marcas.size(), 1u);
  EXPECT_EQ(d->Vista().marcas[0].ms, 1090);
  EXPECT_FALSE(d->Vista().marcas[0].cumplida);
  // With points, each check where it broke or was met.
  const std::string prensa = kPracticas + "7-prensa";
  ASSERT_EQ(v.Cargar(QString::fromStdString(prensa + ".ini")), std::nullopt);
  ASSERT_TRUE(f->Sesion().Enlaces().CQM1().CargarFichero(prensa + ".solucion.txt").programa);
  v.Comprobar();
  ASSERT_NE(v.Diagrama(), nullptr);
  {
    const std::vector<ui::MarcaDiagrama>& m = v.Diagrama()->Vista().marcas;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].ms, 2000);
    EXPECT_EQ(m[0].texto, QString::fromUtf8("a los 2,00 s: bien"));
    EXPECT_TRUE(m[0].cumplida);
    EXPECT_EQ(m[1].ms, 9000);
    EXPECT_EQ(m[1].texto, "Correcta");
  }
  ASSERT_TRUE(f->Sesion().Enlaces().CQM1().CargarFichero(prensa + ".mal.txt").programa);
  v.Comprobar();
  {
    const std::vector<ui::MarcaDiagrama>& m = v.Diagrama()->Vista().marcas;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FALSE(m[0].cumplida);
    EXPECT_TRUE(m[0].texto.startsWith(QString::fromUtf8("ciclo 1, paso 2 (A-): empezó a los")));
    EXPECT_EQ(m[1].ms, 2000);
    EXPECT_FALSE(m[1].cumplida);
    EXPECT_TRUE(v.Veredicto->text().contains(QString::fromUtf8("no cumplida, 0 de 3 puntos")));
  }
  ASSERT_TRUE(f->Sesion().Enlaces().CQM1().CargarFichero(base + ".mal.txt").programa);
  ASSERT_EQ(v.Cargar(QString::fromStdString(base + ".ini")), std::nullopt);
  v.Comprobar();
  d = v.Diagrama();

  // The record is the grader's: A went out at the press.
  const enlace::Traza t = d->Traza();
  EXPECT_LE(t.msFinal, 1090);
  bool salio = false;
  for (const enlace::Cambio& c : t.cambios) {
    if (c.senal == enlace::kS0 && c.valor == 1) salio = c.ms >= 1000;
  }
  EXPECT_TRUE(salio);
}

}  // namespace
