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
  bool Hasta(const std::function<bool()>& condicion) {
    for (int i = 0; i < 200; ++i) {
      if (condicion()) return true;
      Ciclos(1);
      QTest::qWait(5);
    }
    return condicion();
  }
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
