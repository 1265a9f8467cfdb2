// Forcing by hand on the simulated CQM1, as the program window does it:
// over the rig's Host Link line while the rig works with that PLC, in its
// memory otherwise; a detector forced by hand stays as forced while the
// rig moves, and taking the forcing off gives the rig its detectors back.
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "comun.h"
#include "link/sesion.h"
#include "modales.h"
#include "ui/boton.h"
#include "ui/escalera.h"
#include "ui/programa.h"
#include "ui_programa.h"

namespace {

using plc::Area;

// A follows D1 (A at 0): S1 while D1, so the program reacts to D1 alone.
const QString kSigueD1 = QStringLiteral("LD 000.01\nOUT 100.05\nEND(01)\n");

// The frames that begin with `trama` (each ends with its CR).
long Cuantas(const std::vector<std::string>& tramas, const std::string& trama) {
  return std::count_if(tramas.begin(), tramas.end(),
                       [&trama](const std::string& t) { return t.rfind(trama, 0) == 0; });
}

class Forzado : public prueba::Ventana {
 protected:
  void Conectar() {
    ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
    programa->Editor()->setPlainText(kSigueD1);
    ASSERT_TRUE(programa->CargarEnAutomata());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
    ASSERT_TRUE(f->Estado().ModoSerie);
  }
  enlace::ForzadosManuales& Forzados() { return f->Sesion().Forzados(); }
  enlace::CQM1Simulado& CQM1() { return f->Enlace().CQM1(); }
  bool Bit(int palabra, int bit) { return CQM1().Mirar().memoria.LeerBit(Area::kIR, palabra, bit); }
  // Runs the request and waits for its outcome.
  std::optional<std::string> Esperar(
      const std::function<void(enlace::ForzadosManuales::Fin)>& peticion) {
    bool hecho = false;
    std::optional<std::string> error;
    peticion([&](std::optional<std::string> e) {
      error = std::move(e);
      hecho = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return hecho; }, 5000));
    return error;
  }
  std::vector<std::string> Enviadas() {
    std::vector<io::EventoTrama> eventos;
    f->Enlace().Tramas().Sacar(eventos);
    std::vector<std::string> r;
    for (const auto& ev : eventos) {
      if (ev.tipo == io::EventoTrama::Tipo::kTrama && ev.sentido == io::Sentido::kEnviada) {
        r.push_back(ev.texto);
      }
    }
    return r;
  }
};

TEST_F(Forzado, ADetectorForcedOffOverTheLineStaysOffAndTheProgramReacts) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  // At rest at place 1, A is at 160: D0 on, D1 off. A to 0 turns D1 on.
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); })) << "D1 reached the PLC";
  Enviadas();

  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Forzar(0, 1, false, fin); }), std::nullopt);
  EXPECT_FALSE(Bit(0, 1));
  EXPECT_TRUE(Hasta([&] { return !Bit(100, 5); })) << "the program sees D1 off";
  EXPECT_EQ(Forzados().Forzado(0, 1), false);
  // The rig goes on writing its detectors, but not D1: A to 160 and back.
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return Bit(0, 0); }));
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return f->Estado().Detectores[1] && !Bit(0, 0); }));
  Ciclos(5);
  EXPECT_FALSE(Bit(0, 1)) << "D1 stays as forced by hand";
  const std::vector<std::string> enviadas = Enviadas();
  // D1's bit went over the line once, forced by hand; the rig's writes
  // passed it by.
  EXPECT_EQ(Cuantas(enviadas, "@00KRCIO 0000013D*"), 1);
  EXPECT_EQ(Cuantas(enviadas, "@00KSCIO 0000013C*"), 0);

  // Taken off: KC, and the rig's detectors are written again.
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Quitar(0, 1, fin); }), std::nullopt);
  EXPECT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); }));
  EXPECT_EQ(Forzados().Forzado(0, 1), std::nullopt);
  const std::vector<std::string> despues = Enviadas();
  EXPECT_EQ(Cuantas(despues, "@00KC48*"), 1);
}

// In the ladder the student's own forcing is told from the simulator's: the
// rig writes every detector as a forced bit, the student forced only D1.
TEST_F(Forzado, TheLadderMarksTheStudentsForcingApartFromTheSimulators) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
  programa->Editor()->setPlainText(QStringLiteral("LD 000.00\nAND 000.01\nOUT 100.05\nEND(01)\n"));
  ASSERT_TRUE(programa->CargarEnAutomata());
  ASSERT_TRUE(Hasta([&] { return !f->Conectando() && f->Estado().ModoSerie; }));
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Forzar(0, 1, true, fin); }), std::nullopt);
  auto* escalera = programa->findChild<ui::DiagramaEscalera*>();
  ASSERT_NE(escalera, nullptr);
  ASSERT_TRUE(Hasta([&] {
    escalera->Actualizar(CQM1().Mirar().memoria, true);
    const auto& el = escalera->Flujo().elementos;
    return el.size() >= 2 && el[0].forzado && el[1].forzado;
  }));
  const auto& elementos = escalera->Escalera().elementos;
  for (std::size_t i = 0; i < 2; ++i) {
    const plc::OperandoBit& b = elementos[i].ins.bit;
    EXPECT_EQ(escalera->ColorForzado(elementos[i]),
              b.bit == 1 ? ui::DiagramaEscalera::kColorForzado
                         : ui::DiagramaEscalera::kColorForzadoSimulador)
        << elementos[i].rotulo;
  }
  // Taken off by hand, D1 is the rig's again: grey.
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Quitar(0, 1, fin); }), std::nullopt);
  EXPECT_EQ(escalera->ColorForzado(elementos[1]), ui::DiagramaEscalera::kColorForzadoSimulador);
}

// The PLC button clicked again on the open link repeats the model, the test
// and the detector write; the link stays open and so does the forcing by
// hand, which that write passes by like every other.
TEST_F(Forzado, ADetectorForcedByHandStaysSoWhenThePLCButtonIsClickedAgain) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  f->Sesion().ConmutarValvula(0);  // A to 0: D1 on
  ASSERT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); })) << "D1 reached the PLC";
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Forzar(0, 1, false, fin); }), std::nullopt);
  ASSERT_FALSE(Bit(0, 1));
  Enviadas();

  f->BotonSerie->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
  ASSERT_TRUE(f->Estado().ModoSerie);
  Ciclos(5);
  EXPECT_EQ(Cuantas(Enviadas(), "@00KSCIO 0000013C*"), 0) << "D1 is not written over";
  EXPECT_FALSE(Bit(0, 1)) << "D1 stays as forced by hand";
  EXPECT_EQ(Forzados().Forzado(0, 1), false);
  EXPECT_TRUE(Hasta([&] { return !Bit(100, 5); })) << "and the program sees it so";
}

// PROGRAM and back, from the program window's buttons: the CQM1 cancels
// every forced bit on the way, those forced by hand too. The window no longer
// holds D1 forced, and the rig writes it again at its next change.
TEST_F(Forzado, ThroughProgramModeTheForcingByHandIsGoneAndTheRigWritesTheBitAgain) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  f->Sesion().ConmutarValvula(0);  // A to 0: D1 on
  ASSERT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); })) << "D1 reached the PLC";
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Forzar(0, 1, false, fin); }), std::nullopt);
  ASSERT_FALSE(Bit(0, 1));

  ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
  programa->Formulario().Program->click();
  programa->Formulario().Monitor->click();
  EXPECT_EQ(CQM1().Mirar().memoria.Forzados(Area::kIR, 0), 0) << "the CQM1's rule";
  Ciclos(1);
  EXPECT_EQ(Forzados().Forzado(0, 1), std::nullopt) << "no longer forced by hand";
  // A to 160 and back: D1 off, then on, and the PLC gets both.
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return !f->Estado().Detectores[1]; }));
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return f->Estado().Detectores[1]; }));
  EXPECT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); })) << "D1 reaches the PLC again";
}

TEST_F(Forzado, InRunThePLCRefusesAndTheMessageSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  CQM1().PonerModo(plc::ModoPLC::kRun);
  const auto error = Esperar([&](auto fin) { Forzados().Forzar(10, 4, true, fin); });
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("RUN"), std::string::npos) << *error;
  EXPECT_EQ(Forzados().Forzado(10, 4), std::nullopt);
}

// Without the rig the commands act in the PLC's memory, by the PLC's rules.
TEST_F(Forzado, WithoutTheRigItActsInThePLCsMemoryAndRunRefusesIt) {
  ASSERT_TRUE(CQM1().CargarTexto("LD 010.04\nOUT 100.06\nEND(01)\n", "t").programa);
  CQM1().PonerModo(plc::ModoPLC::kMonitor);
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Forzar(10, 4, true, fin); }), std::nullopt);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Bit(100, 6); }, 2000));
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().CambiarPalabra(20, 0x1234, fin); }), std::nullopt);
  EXPECT_EQ(CQM1().Mirar().memoria.Palabra(Area::kIR, 20), 0x1234);
  EXPECT_EQ(Esperar([&](auto fin) { Forzados().Quitar(10, 4, fin); }), std::nullopt);
  EXPECT_EQ(CQM1().Mirar().memoria.Forzados(Area::kIR, 10), 0) << "no longer forced";
  CQM1().PonerModo(plc::ModoPLC::kRun);
  const auto error = Esperar([&](auto fin) { Forzados().Forzar(10, 4, true, fin); });
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("MONITOR"), std::string::npos) << *error;
}

// With a real PLC on the line, forcing in the program window acts on the
// simulated CQM1's memory alone: the detectors the rig writes to the real
// PLC are not held back by it.
TEST(ForzadoConDispositivos, ForcingTheSimulatedCQM1LeavesTheRealPLCsDetectorsAlone) {
  prueba::Banco b;
  ASSERT_TRUE(b.Reposo());  // A at 160: D0 on, D1 off
  ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
  enlace::ForzadosManuales& forzados = b.f->Sesion().Forzados();
  ASSERT_FALSE(forzados.PorLaLinea());
  bool hecho = false;
  b.f->Enlace().CQM1().PonerModo(plc::ModoPLC::kMonitor);  // its MONITOR button
  std::optional<std::string> error = "";
  forzados.Forzar(0, 1, false, [&](std::optional<std::string> e) {
    error = std::move(e);
    hecho = true;
  });
  ASSERT_TRUE(hecho);
  ASSERT_EQ(error, std::nullopt) << "forced in the simulated CQM1's memory";
  ASSERT_EQ(forzados.Forzado(0, 1), false);
  b.emulador->BorrarRecibido();
  b.emulador->PonerPalabra(100, 0x0001);  // coil S0: A toward 0, D1 on
  EXPECT_TRUE(b.CiclosHasta([&] { return b.e.Posiciones[sim::A] == 0 && b.Reposo(); }));
  b.Sincronizar();
  EXPECT_NE(b.Recibido().find(prueba::Trama("@00KSCIO 000001", "3C")), std::string::npos)
      << "D1 reached the real PLC";
  EXPECT_EQ(b.emulador->Palabra(0) & 0x02, 0x02);
}

}  // namespace

namespace {

// The same from the program window, as a student does it: a right click on
// a contact of the ladder, «Forzar a 0» and «Quitar forzado»; a row of the
// word table, «Cambiar valor…».
class ForzadoVentana : public Forzado {
 protected:
  ui::VentanaPrograma* v = nullptr;
  void Abrir(const QString& programa) {
    v = ui::MostrarVentanaPrograma(*f);
    v->Editor()->setPlainText(programa);
    ASSERT_TRUE(v->CargarEnAutomata());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
  }
  void Elegir(QMenu* menu, const char* nombre) {
    ASSERT_NE(menu, nullptr);
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(nombre));
    ASSERT_NE(a, nullptr) << nombre;
    ASSERT_TRUE(a->isEnabled()) << nombre;
    a->trigger();
  }
};

TEST_F(ForzadoVentana, AContactForcedFromTheLadderDrivesTheProgramAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(Abrir(kSigueD1));
  f->Sesion().ConmutarValvula(0);
  ASSERT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); }));
  // Element 0 is the contact of 000.01 (D1).
  ASSERT_EQ(v->Diagrama()->Escalera().elementos[0].rotulo, "000.01");
  std::unique_ptr<QMenu> menu = v->MenuDeElemento(0);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("QuitarForzado"))->isEnabled());
  Elegir(menu.get(), "ForzarA0");
  EXPECT_TRUE(Hasta([&] { return !Bit(0, 1) && !Bit(100, 5); })) << "the program reacts";
  menu = v->MenuDeElemento(0);
  Elegir(menu.get(), "QuitarForzado");
  EXPECT_TRUE(Hasta([&] { return Bit(0, 1) && Bit(100, 5); })) << "the rig's D1 again";
  // A right click on the contact asks for the same menu.
  const QRect r = v->Diagrama()->RectElemento(0);
  EXPECT_EQ(v->Diagrama()->ElementoEn(r.center()), std::optional<std::size_t>(0));
}

TEST_F(ForzadoVentana, AWordsValueChangedFromTheTableAndRunsRefusalExplained) {
  ASSERT_NO_FATAL_FAILURE(Abrir(QStringLiteral("LD 020.00\nOUT 100.06\nEND(01)\n")));
  int fila = -1;
  for (int i = 0; i < v->Formulario().Palabras->rowCount(); ++i) {
    if (v->Formulario().Palabras->item(i, 0)->text() == QStringLiteral("020")) fila = i;
  }
  ASSERT_GE(fila, 0);
  auto pasos = prueba::Guion({prueba::Paso::En<QInputDialog>([](QInputDialog* d) {
    d->setTextValue(QStringLiteral("#0001"));
    d->accept();
  })});
  Elegir(v->MenuDePalabra(fila).get(), "CambiarValor");
  EXPECT_EQ(*pasos, 1);
  EXPECT_TRUE(Hasta([&] { return Bit(100, 6); }));

  // In RUN the PLC refuses, and the box says why and what to do (with the
  // rig back in manual mode, whose own refused writes would say it too).
  f->BotonManual->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Estado().ModoSerie; }, 5000));
  CQM1().PonerModo(plc::ModoPLC::kRun);
  QString texto;
  pasos = prueba::Guion({prueba::Paso::En<QMessageBox>([&texto](QMessageBox* caja) {
    texto = caja->text();
    caja->accept();
  })});
  Elegir(v->MenuDeElemento(0).get(), "ForzarA1");
  EXPECT_TRUE(QTest::qWaitFor([&] { return *pasos == 1; }, 5000));
  EXPECT_TRUE(texto.contains(QStringLiteral("RUN"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("MONITOR"))) << texto.toStdString();
}

}  // namespace
