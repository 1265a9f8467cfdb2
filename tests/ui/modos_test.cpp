// The three ways of driving the rig, end to end: the window's mode buttons
// and cycle against the PLC emulator on a pseudo-terminal and the simulated
// controller board.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <string>

#include "comun.h"
#include "io/Curplc.h"
#include "ui/boton.h"

namespace {

using prueba::ConDispositivos;
using prueba::SinLecturas;
using prueba::Trama;
using prueba::Veces;
using Salidas = std::array<bool, 10>;

const std::string kLectura = Trama("@00RR01000001", "40");

// The board's idle sequence, on the control register.
const std::array<io::EscrituraRegistro, 5> kReposo = {
    {{0x37A, 0x0D}, {0x37A, 0x09}, {0x37A, 0x00}, {0x37A, 0x04}, {0x37A, 0x0C}}};

// How many times the board's idle sequence was written.
int Reposos(const io::RegistrosSimulados& registros) {
  const auto w = registros.Escrituras();
  int n = 0;
  for (std::size_t i = 0; i + kReposo.size() <= w.size(); ++i) {
    n += std::equal(kReposo.begin(), kReposo.end(), w.begin() + static_cast<long>(i));
  }
  return n;
}

// What was written to the data register (outputs 1 to 8): the reads of the
// inputs write only the control register.
std::vector<int> Datos(const io::RegistrosSimulados& registros) {
  std::vector<int> datos;
  for (const auto& w : registros.Escrituras()) {
    if (w.direccion == 0x378) datos.push_back(w.valor);
  }
  return datos;
}

// The valve outputs of place 1; S8 and S9 as given.
Salidas Lugar1(bool s8, bool s9) {
  return {0, 1, 0, 1, 1, 0, 1, 0, s8, s9};
}

TEST_F(ConDispositivos, BotonSerieOpensTheLinkAndSendsTheRigsDetectors) {
  ASSERT_TRUE(Reposo());  // place 1: D0, D2, D5, D7
  f->Demo1Click();
  ASSERT_TRUE(f->TimerDemo->isActive());
  f->TimerCiclo->start();
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  // While the steps run on the exchange thread the window goes on, with no
  // cycle and with the PLC and board buttons and the communication controls
  // disabled; the manual button takes a click for the connection's end.
  EXPECT_TRUE(f->Conectando());
  EXPECT_FALSE(f->TimerCiclo->isActive()) << "no cycle while connecting";
  EXPECT_TRUE(f->BotonManual->isEnabled());
  EXPECT_FALSE(f->BotonSerie->isEnabled());
  EXPECT_FALSE(f->Botoninves->isEnabled());
  EXPECT_FALSE(f->Configuracin1->isEnabled());
  EXPECT_EQ(f->SpeedButton7->text(), "COM2      ") << "the port shows at once";
  ASSERT_TRUE(EsperarConexion());
  EXPECT_TRUE(f->TimerCiclo->isActive()) << "attached again";
  EXPECT_TRUE(f->BotonManual->isEnabled());
  EXPECT_TRUE(f->Configuracin1->isEnabled());
  f->TimerCiclo->stop();

  const std::string esperado = "@**\r" + Trama("@00SC02", "52") + Trama("@00MM", "40") +
                               Trama("@00TS0000123456789abcdef", "71") +
                               Trama("@00KSCIO 000000", "3D") + Trama("@00KRCIO 000001", "3D") +
                               Trama("@00KSCIO 000002", "3F") + Trama("@00KRCIO 000003", "3F") +
                               Trama("@00KRCIO 000004", "38") + Trama("@00KSCIO 000005", "38") +
                               Trama("@00KRCIO 000006", "3A") + Trama("@00KSCIO 000007", "3A");
  EXPECT_EQ(Recibido().substr(0, esperado.size()), esperado);
  EXPECT_EQ(SinLecturas(Recibido()), esperado) << "then only reads";
  EXPECT_EQ(emulador->Palabra(0), 0xA5);
  EXPECT_EQ(emulador->Modo(), plc::ModoPLC::kMonitor);
  EXPECT_EQ(esperas, (std::vector<int>{200, 200, 100, 200}));

  EXPECT_TRUE(e.ModoSerie);
  EXPECT_FALSE(e.ModoManual);
  EXPECT_FALSE(e.ModoInves);
  EXPECT_TRUE(f->BotonSerie->isChecked());
  EXPECT_EQ(f->Label21->text(), "Modelo: CQM1/CPM1");
  EXPECT_EQ(f->Label31->text(), QString::fromUtf8("Estado: comunicación correcta"));
  EXPECT_EQ(f->SpeedButton7->text(), "COM2      ");
  EXPECT_TRUE(f->SpeedButton7->isEnabled());
  EXPECT_FALSE(f->Demo1->isEnabled());
  EXPECT_FALSE(f->TimerDemo->isActive());
  EXPECT_EQ(f->Label9->text(), "Entradas PLC");
  EXPECT_EQ(f->Label24->text(), "(Por el Canal 0000)");
  EXPECT_EQ(f->Label11->text(), "0100.00");
  EXPECT_EQ(f->Label10->text(), "0100.09");
}

TEST_F(ConDispositivos, EveryCycleReadsTheOutputChannelAndTheIdleRigWritesNothing) {
  ASSERT_TRUE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  emulador->BorrarRecibido();
  Ciclos(5);
  EXPECT_GE(Veces(Recibido(), kLectura), 5u) << "the exchange thread keeps reading";
  EXPECT_EQ(SinLecturas(Recibido()), "") << "and writes nothing";
}

TEST_F(ConDispositivos, ThePLCRunsActuatorAAndSeesItsDetectors) {
  ASSERT_TRUE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());

  emulador->PonerPalabra(100, 0x0001);  // coil S0: A toward 0
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0 && Reposo(); }));
  EXPECT_TRUE(e.Detectores[1]);
  EXPECT_EQ(emulador->Palabra(0) & 0x03, 0x02) << "D1 on, D0 off in the PLC";
  EXPECT_EQ(ui::ColorFondo(f->Label11), sim::clRed);
  EXPECT_EQ(f->Shape2->Color(), sim::clLime);

  emulador->PonerPalabra(100, 0x0002);  // coil S1: A back to 160
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 160 && Reposo(); }));
  EXPECT_EQ(emulador->Palabra(0) & 0x03, 0x01) << "D0 arrived";
  EXPECT_EQ(f->Shape1->Color(), sim::clLime);
}

// Opens the communications dialog from the menu, lets `accion` fill it and
// waits until what it applied reached the PLC.
void Configurar(ui::TForm1& f, std::function<void(ui::TForm3*)> accion) {
  prueba::CuandoHaya<ui::TForm3>([accion](ui::TForm3* d) {
    accion(d);
    d->BitBtn1->click();
  });
  f.Configuracin1->trigger();
  f.Enlace().Hilo().Vaciar();
  QCoreApplication::processEvents();
}

TEST_F(ConDispositivos, AnotherInputChannelGetsOneWordWritePerChange) {
  ASSERT_TRUE(Reposo());
  Configurar(*f, [](ui::TForm3* d) {
    d->MaskEdit2->clear();
    QTest::keyClicks(d->MaskEdit2, "0010");
  });
  ASSERT_EQ(e.CanalEntradasPLC, 0x10);
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  EXPECT_EQ(Veces(Recibido(), Trama("@00WR001000A5", "30")), 1u) << "all eight on connecting";
  EXPECT_EQ(f->Label24->text(), "(Por el Canal 0010)");

  emulador->PonerPalabra(100, 0x0001);
  Ciclos(1);  // reads the coil; A starts in the next cycle
  emulador->BorrarRecibido();
  Ciclos(1);  // A leaves 160: D0 goes off
  Sincronizar();
  EXPECT_EQ(SinLecturas(Recibido()), Trama("@00WR001000A4", "31"));
  EXPECT_EQ(emulador->Palabra(10), 0x00A4);
  EXPECT_EQ(emulador->Forzados(0), 0) << "nothing forced";
}

TEST_F(ConDispositivos, InRunModeNoDetectorIsWritten) {
  ASSERT_TRUE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  Configurar(*f, [](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();
    d->RadioGroup3->Elemento(0)->click();
  });
  EXPECT_EQ(emulador->Modo(), plc::ModoPLC::kRun);
  emulador->BorrarRecibido();
  emulador->PonerPalabra(100, 0x0001);
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0 && Reposo(); }));
  const std::string recibido = Recibido();
  EXPECT_GT(Veces(recibido, kLectura), 0u);
  EXPECT_EQ(recibido.size(), Veces(recibido, kLectura) * kLectura.size()) << "reads only";
  EXPECT_EQ(f->Shape2->Color(), sim::clLime) << "the lamps follow all the same";
}

TEST_F(ConDispositivos, BotonManualClosesTheLinkAndCancelsForcedBits) {
  const struct {
    const char* canal;
    bool forzado;
  } casos[] = {{"0010", false}, {"0000", true}};  // forcing is remembered for good
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.canal);
    Configurar(*f, [&](ui::TForm3* d) {
      d->MaskEdit2->clear();
      QTest::keyClicks(d->MaskEdit2, caso.canal);
    });
    ASSERT_NO_FATAL_FAILURE(ConectarPLC());
    e.Salidas = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
    emulador->BorrarRecibido();

    Pulsar(f->BotonManual);
    EXPECT_FALSE(f->CurPLC1.Conectado());
    EXPECT_EQ(Recibido().find("KC") != std::string::npos, caso.forzado);
    EXPECT_EQ(emulador->Forzados(0), 0);
    EXPECT_TRUE(e.ModoManual);
    EXPECT_FALSE(e.ModoSerie);
    EXPECT_EQ(e.Salidas, Lugar1(true, true)) << "ira1; hand and feeder untouched";
    EXPECT_EQ(f->Label21->text(), "Modelo: Simulador");
    EXPECT_EQ(f->Label31->text(), "Estado: Manual");
    EXPECT_FALSE(f->SpeedButton7->isEnabled());
    EXPECT_TRUE(f->Demo1->isEnabled());
  }
}

TEST_F(ConDispositivos, BotonSerieWithNoPLCKeepsThePreviousMode) {
  ::setenv("MAQUETA_COM2", "/nonexistent/maqueta-test-port", 1);
  const struct {
    ui::BotonRapido* ui::TForm1::*boton;
    bool manual, inves;
    const char* titulo;
    const char* modelo;
  } casos[] = {
      {&ui::TForm1::BotonManual, true, false, "Detectores", "Modelo: Simulador"},
      {&ui::TForm1::Botoninves, false, true, "Salidas Inves", "Modelo: Investronica"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.titulo);
    Pulsar((*f).*caso.boton);
    registros->BorrarEscrituras();
    esperas.clear();
    prueba::Cajas cajas(*f, 0);
    Pulsar(f->BotonSerie);

    EXPECT_EQ(cajas.Textos(),
              QStringList{QString::fromUtf8(
                  "No se pudo abrir el puerto serie /nonexistent/maqueta-test-port: el puerto no "
                  "existe.\n¿Está conectado el adaptador? Elige el puerto o el adaptador en "
                  "Comunicaciones → Configuración → Puerto Serie.")})
        << "the port does not open, and the box says why";
    EXPECT_FALSE(f->CurPLC1.Conectado());
    EXPECT_EQ(e.ModoManual, caso.manual);
    EXPECT_EQ(e.ModoInves, caso.inves);
    EXPECT_FALSE(e.ModoSerie);
    EXPECT_EQ(f->Label9->text(), caso.titulo);
    EXPECT_EQ(f->Label21->text(), caso.modelo);
    EXPECT_EQ(f->SpeedButton7->text(), "COM2      ");
    EXPECT_TRUE(f->SpeedButton7->isEnabled());
    EXPECT_TRUE(f->BotonSerie->isChecked());
    EXPECT_TRUE(f->TimerCiclo->isActive()) << "the cycle is attached again";
    EXPECT_TRUE(Datos(*registros).empty()) << "the board is not touched";
    EXPECT_EQ(Reposos(*registros), 0);
    f->TimerCiclo->stop();
  }
}

TEST_F(ConDispositivos, BotonSerieOnAnOpenLinkRepeatsModelTestAndDetectors) {
  ASSERT_TRUE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  const std::string primera = SinLecturas(Recibido());
  emulador->BorrarRecibido();
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  const std::string apertura = "@**\r" + Trama("@00SC02", "52");
  ASSERT_EQ(primera.rfind(apertura, 0), 0u);
  EXPECT_EQ(SinLecturas(Recibido()), primera.substr(apertura.size())) << "no new opening";
}

TEST_F(ConDispositivos, APLCThatFallsSilentAfterOpeningLeavesBothFlagsAndDrivesTheRig) {
  ASSERT_TRUE(Reposo());
  f->CurPLC1.SetEspera(100);
  alEsperar = [&](int ms) {
    if (ms == 100) emulador->Falla(plc::FallaPLC::kSilencio);  // before the model query
  };
  prueba::Cajas cajas(*f, 0);
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  f->Enlace().Hilo().Vaciar();
  // The steps have ended on the exchange thread; the PLC answers again
  // before the window takes their end, when the reads begin.
  alEsperar = nullptr;
  emulador->Normal();
  emulador->PonerPalabra(100, 0x0001);
  ASSERT_TRUE(EsperarConexion());
  f->TimerCiclo->stop();
  EXPECT_EQ(cajas.Textos(), QStringList{"El PLC no contesta."});
  EXPECT_TRUE(f->CurPLC1.Conectado());
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_TRUE(e.ModoManual) << "the steps after the failing one are skipped";
  EXPECT_TRUE(f->Demo1->isEnabled());
  EXPECT_EQ(f->Label9->text(), "Detectores") << "the captions of the previous mode stay";

  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0; })) << "the PLC drives";
  Pulsar(f->BotonManual);
  EXPECT_FALSE(f->CurPLC1.Conectado());
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_TRUE(e.ModoManual);
}

TEST_F(ConDispositivos, AnUnansweredDialogTestShowsItsErrorAndKeepsTheLink) {
  f->CurPLC1.SetEspera(100);
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  emulador->Falla(plc::FallaPLC::kSilencio);
  QString caption;
  QStringList mensajes;
  prueba::CuandoHaya<ui::TForm3>([&](ui::TForm3* d) {
    prueba::Cajas cajas(*f, 0);
    Pulsar(d->Button2);
    mensajes = cajas.Textos();
    caption = d->Button2->text();
    d->BitBtn2->click();
  });
  Pulsar(f->SpeedButton7);
  EXPECT_EQ(mensajes, QStringList{"El PLC no contesta."});
  EXPECT_EQ(caption, "Modelo de PLC");
  EXPECT_EQ(f->Label31->text(), QString::fromUtf8("Estado: comunicación correcta"));
  EXPECT_TRUE(f->CurPLC1.Conectado()) << "the dialog's tests do not close the link";
  EXPECT_TRUE(e.ModoSerie);
}

// --- The controller board -------------------------------------------------

class ConPlaca : public ConDispositivos {
 protected:
  int Reposos() const { return ::Reposos(*registros); }
  std::vector<int> Datos() const { return ::Datos(*registros); }
  void Entradas(std::initializer_list<int> altas) {
    io::EntradasInves entradas{};
    for (int n : altas) entradas[static_cast<std::size_t>(n - 1)] = 1;
    registros->PonerEntradas(entradas);
  }
};

TEST_F(ConPlaca, EnteringTouchesNothingAndInputsNineAndTenDriveHandAndFeeder) {
  ASSERT_TRUE(Reposo());
  registros->BorrarEscrituras();
  Pulsar(f->Botoninves);
  Sincronizar();
  EXPECT_TRUE(Datos().empty()) << "no detector is written";
  for (const auto& w : registros->Escrituras()) {
    EXPECT_TRUE(w.valor == 0x04 || w.valor == 0x05) << "only the reads' group choice";
  }
  EXPECT_TRUE(e.ModoInves);
  EXPECT_FALSE(e.ModoManual);
  EXPECT_EQ(f->Label21->text(), "Modelo: Investronica");
  EXPECT_EQ(f->SpeedButton7->text(), "LPT1     ");

  Entradas({9, 10});
  Ciclos(1);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  EXPECT_EQ(ui::ColorFondo(f->Label19), sim::clAqua);
  Entradas({10});
  Ciclos(1);
  EXPECT_FALSE(e.Salidas[8]) << "in the same cycle";
  EXPECT_TRUE(e.Salidas[9]);
}

TEST_F(ConPlaca, ADetectorChangeRewritesAllEightOutputs) {
  ASSERT_TRUE(Reposo());
  Pulsar(f->Botoninves);
  Entradas({1});  // S0: A toward 0
  Ciclos(1);
  registros->BorrarEscrituras();
  Ciclos(1);  // A leaves 160: D0 goes off, D2, D5 and D7 stay
  Sincronizar();
  const std::vector<int> datos = Datos();
  ASSERT_EQ(datos.size(), 16u) << "every output call writes the data register twice";
  EXPECT_EQ(datos.back(), 0xA4);
  ASSERT_TRUE(Reposo());
  Sincronizar();
  registros->BorrarEscrituras();
  Ciclos(2);
  Sincronizar();
  EXPECT_TRUE(Datos().empty()) << "nothing while the detectors are steady";
}

TEST_F(ConPlaca, SwitchingBetweenTheTwoDevicesLeavesTheOtherOneProperly) {
  // Board to PLC: the board is set idle once the PLC has answered.
  Pulsar(f->Botoninves);
  Entradas({1, 3, 9});
  Ciclos(1);
  Sincronizar();
  registros->BorrarEscrituras();
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  EXPECT_EQ(Reposos(), 1) << "the idle sequence";
  EXPECT_TRUE(Datos().empty());
  EXPECT_NE(Recibido().find("TS"), std::string::npos);
  EXPECT_FALSE(e.ModoInves);
  EXPECT_EQ(e.Salidas, Lugar1(true, false));

  // PLC to board: the link is closed and the board left alone.
  e.Salidas[0] = true;
  e.Salidas[1] = false;
  registros->BorrarEscrituras();
  Pulsar(f->Botoninves);
  EXPECT_FALSE(f->CurPLC1.Conectado());
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_TRUE(e.ModoInves);
  EXPECT_EQ(Reposos(), 0);
  EXPECT_TRUE(Datos().empty());
  EXPECT_EQ(e.Salidas, Lugar1(true, false)) << "ira1";
}

TEST_F(ConPlaca, LeavingSetsTheBoardIdleAndGoesToPlaceOne) {
  Pulsar(f->Botoninves);
  Entradas({1, 3, 9});
  Ciclos(1);
  ASSERT_TRUE(e.Salidas[0] && e.Salidas[2] && e.Salidas[8]);
  registros->BorrarEscrituras();
  Pulsar(f->BotonManual);
  const std::vector<io::EscrituraRegistro> reposo(kReposo.begin(), kReposo.end());
  const auto escrituras = registros->Escrituras();
  ASSERT_GE(escrituras.size(), reposo.size());
  EXPECT_EQ(std::vector<io::EscrituraRegistro>(escrituras.end() - 5, escrituras.end()), reposo)
      << "the idle sequence comes last";
  EXPECT_EQ(Reposos(), 1);
  EXPECT_FALSE(e.ModoInves);
  EXPECT_TRUE(e.ModoManual);
  EXPECT_EQ(e.Salidas, Lugar1(true, false));
}

// --- A practice's faults, met through the devices -------------------------

// The faults sit where the real ones would: a dead sensor's input never
// reaches the controller, and two crossed output wires make one output move
// what the other should. The rig itself moves as the valves make it.
sim::Averias SensorMuertoYSalidasCruzadas() {
  sim::Averias a;
  a.Detector[0] = sim::fdSiempreApagado;  // D0: A at 160
  a.CruceSalidas = {0, 1};                // S0 and S1
  return a;
}

TEST_F(ConDispositivos, APracticesFaultsAreWhatThePLCMeets) {
  f->PonerAverias(SensorMuertoYSalidasCruzadas());
  ASSERT_TRUE(Reposo());
  ASSERT_EQ(e.Posiciones[sim::A], 0) << "on the way to place 1, S1 took A to 0";
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());

  emulador->PonerPalabra(100, 0x0001);  // coil S0, wired to S1's valve side
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 160 && Reposo(); }));
  EXPECT_TRUE(e.Detectores[0]);
  EXPECT_EQ(emulador->Palabra(0) & 0x03, 0x00) << "D0 never reaches the PLC";
  EXPECT_NE(f->Shape1->Color(), sim::clLime) << "nor its lamp";

  emulador->PonerPalabra(100, 0x0002);  // coil S1, wired to S0's
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0 && Reposo(); }));
  EXPECT_EQ(emulador->Palabra(0) & 0x03, 0x02) << "D1 arrives";
}

TEST_F(ConPlaca, APracticesFaultsAreWhatTheBoardMeets) {
  f->PonerAverias(SensorMuertoYSalidasCruzadas());
  ASSERT_TRUE(Reposo());
  ASSERT_EQ(e.Posiciones[sim::A], 0);
  Pulsar(f->Botoninves);
  registros->BorrarEscrituras();

  Entradas({1});  // S0, wired to S1's valve side
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 160 && Reposo(); }));
  EXPECT_TRUE(e.Detectores[0]);
  Entradas({2});  // S1, wired to S0's
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0 && Reposo(); }));
  Sincronizar();

  const std::vector<int> datos = Datos();
  ASSERT_FALSE(datos.empty());
  for (int d : datos) EXPECT_EQ(d & 0x01, 0) << "D0 never reaches the board";
  EXPECT_EQ(datos.back() & 0x03, 0x02) << "D1 arrives";
}

// The eight forced-bit frames that put detector state `d` into channel 0,
// bit 00 first.
std::string Forzados(const std::array<bool, 8>& d) {
  std::string tramas;
  for (int k = 0; k < 8; ++k) {
    const std::string texto =
        std::string(d[static_cast<std::size_t>(k)] ? "@00KSCIO 00000" : "@00KRCIO 00000") +
        static_cast<char>('0' + k);
    tramas += Trama(texto, io::CalcularFCS(texto));
  }
  return tramas;
}

// A student who never opens the operator panel: the line carries what it
// always carried. The opening, the model, the test and the eight detectors;
// then reads of channel 0100 and, at each change of the detectors, the
// eight of them in order; closing, the cancel of the forced bits.
TEST_F(ConDispositivos, AWholeSessionWithoutThePanelCarriesOnlyTheOriginalFrames) {
  ASSERT_TRUE(Reposo());
  const std::array<bool, 8> inicio = e.Detectores;
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  std::vector<std::array<bool, 8>> estados{inicio};
  emulador->PonerPalabra(100, 0x0001);  // coil S0: A toward 0
  for (int i = 0, quietos = 0; i < 400 && quietos < 5; ++i) {
    Ciclos(1);
    if (e.Detectores != estados.back()) estados.push_back(e.Detectores);
    quietos = e.Posiciones[sim::A] == 0 ? quietos + 1 : 0;
  }
  ASSERT_EQ(e.Posiciones[sim::A], 0);
  ASSERT_GT(estados.size(), 2u) << "D0 went off, then D1 came on";
  Sincronizar();
  const std::string antes_de_cerrar = Recibido();
  Pulsar(f->BotonManual);

  std::string esperado = "@**\r" + Trama("@00SC02", "52") + Trama("@00MM", "40") +
                         Trama("@00TS0000123456789abcdef", "71");
  for (const std::array<bool, 8>& d : estados) esperado += Forzados(d);
  EXPECT_EQ(SinLecturas(antes_de_cerrar), esperado);
  EXPECT_EQ(Recibido().substr(antes_de_cerrar.size()), Trama("@00KC", "48"))
      << "closing sends the cancel and nothing else";
  EXPECT_EQ(emulador->Forzados(0), 0);
  EXPECT_EQ(emulador->Forzados(10), 0) << "the panel's word is never touched";
  EXPECT_EQ(emulador->Palabra(10), 0);
}

}  // namespace
