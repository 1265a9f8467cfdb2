// The mode buttons in the cases the user meets less often: another COM
// port, a PLC whose test exchange comes back wrong, the manual button in
// manual mode, and the way from board mode to PLC mode.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "comun.h"
#include "io/Curplc.h"
#include "ui/boton.h"

namespace {

using prueba::Banco;
using prueba::ConDispositivos;
using prueba::Trama;
using Salidas = std::array<bool, 10>;

const std::string kPrueba = Trama("@00TS0000123456789abcdef", "71");
const std::string kModelo = Trama("@00MM", "40");

// Sets an environment variable for the life of the object.
class Entorno {
 public:
  Entorno(const char* nombre, const std::string& valor)
      : nombre_(nombre), anterior_(qgetenv(nombre).toStdString()) {
    ::setenv(nombre, valor.c_str(), 1);
  }
  ~Entorno() { ::setenv(nombre_, anterior_.c_str(), 1); }

 private:
  const char* nombre_;
  std::string anterior_;
};

TEST_F(ConDispositivos, BotonSerieOpensThePortChosenInTheDialog) {
  Entorno com3("MAQUETA_COM3", emulador->RutaEsclavo());
  Entorno com2("MAQUETA_COM2", "/nonexistent/maqueta-test-port");
  prueba::CuandoHaya<ui::TForm3>([](ui::TForm3* d) {
    d->RadioGroup1->Elemento(1)->click();  // "Configuración"
    d->RadioGroup2->Elemento(2)->click();  // COM 3
    d->BitBtn1->click();
  });
  f->Configuracin1->trigger();
  ASSERT_EQ(f->CurPLC1.PuertoSerie(), io::psCom3);

  prueba::Cajas cajas(*f, 0);
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  EXPECT_EQ(f->SpeedButton7->text(), "COM3      ") << "at once";
  ASSERT_TRUE(EsperarConexion());
  f->TimerCiclo->stop();
  EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
  EXPECT_TRUE(f->CurPLC1.Conectado());
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_EQ(f->SpeedButton7->text(), "COM3      ");
  EXPECT_EQ(Recibido().rfind("@**\r" + Trama("@00SC02", "52"), 0), 0u) << "COM3 is the emulator";
}

// The PLC's echo of the test exchange comes back changed: a reply that
// passes every check of the frame, but is not the text sent. The emulator
// holds its own reply back meanwhile, so the changed one comes first.
TEST_F(ConDispositivos, AWrongTestEchoEntersPLCModeWithSinComunicacion) {
  ASSERT_TRUE(Reposo());
  f->Demo1Click();
  // Room for the changed echo to come well before the PLC's own.
  constexpr int kEsperaMs = 500, kRetardoMs = 400;
  f->CurPLC1.SetEspera(kEsperaMs);
  const std::string cuerpo = "@00TS0000123456789abcdeX";
  const std::string eco = cuerpo + io::CalcularFCS(cuerpo) + "*\r";
  std::jthread inyector;
  int esperasVistas = 0;
  alEsperar = [&](int) {
    if (++esperasVistas != 4) return;  // the wait before the test exchange
    emulador->Falla(plc::FallaPLC::kRetardo, kRetardoMs);
    const std::size_t antes = emulador->Recibido().size();
    inyector = std::jthread([this, antes, eco] {
      if (!emulador->EsperarRecibido(antes + kPrueba.size(), 5000)) return;
      emulador->EnviarCrudo(eco);
      // Once the next command came the PLC answers at once again; a reply
      // already held back still comes within the time-out.
      emulador->EsperarRecibido(antes + kPrueba.size() + 1, 5000);
      emulador->Normal();
    });
  };
  prueba::Cajas cajas(*f, 0);
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  ASSERT_TRUE(EsperarConexion());
  f->TimerCiclo->stop();
  alEsperar = nullptr;
  if (inyector.joinable()) inyector.join();

  EXPECT_TRUE(cajas.Textos().isEmpty()) << "no error: " << cajas.Textos().join(" | ").toStdString();
  EXPECT_EQ(f->Label31->text(), QString::fromUtf8("Sin comunicación"));
  EXPECT_EQ(f->Label21->text(), "Modelo: CQM1/CPM1");
  EXPECT_NE(Recibido().find(kPrueba), std::string::npos);
  EXPECT_TRUE(f->CurPLC1.Conectado());
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_FALSE(e.ModoManual) << "PLC mode is entered";
  EXPECT_TRUE(f->BotonSerie->isChecked());
  EXPECT_FALSE(f->Demo1->isEnabled());
  EXPECT_FALSE(f->TimerDemo->isActive());
  EXPECT_EQ(f->Label9->text(), "Entradas PLC");
  EXPECT_EQ(emulador->Forzados(0), 0xFF) << "the detectors were written after the test";
  EXPECT_EQ(emulador->Palabra(0) & 0xFF, 0xA5);

  emulador->PonerPalabra(100, 0x0001);
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0; })) << "the PLC drives";
}

// Clicking the manual button again in manual mode, at the start and after
// each device was left.
TEST(BotonManual, InManualModeTouchesNeitherTheOutputsNorADevice) {
  const struct {
    const char* caso;
    std::function<void(Banco&)> antes;
  } casos[] = {
      {"at the start", [](Banco&) {}},
      {"after the PLC",
       [](Banco& b) {
         ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
         b.Pulsar(b.f->BotonManual);
       }},
      {"after the board",
       [](Banco& b) {
         b.Pulsar(b.f->Botoninves);
         b.Ciclos(2);
         b.Pulsar(b.f->BotonManual);
       }},
  };
  // Outputs no preset gives.
  const Salidas salidas = {true, false, false, true, true, true, false, false, true, true};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    Banco b;
    caso.antes(b);
    ASSERT_TRUE(b.e.ModoManual);
    b.EsperarHilo();
    b.registros->BorrarEscrituras();
    b.emulador->BorrarRecibido();
    b.e.Salidas = salidas;

    b.Pulsar(b.f->BotonManual);
    EXPECT_EQ(b.e.Salidas, salidas);
    EXPECT_TRUE(b.registros->Accesos().empty());
    EXPECT_EQ(b.Recibido(), "");
    EXPECT_TRUE(b.e.ModoManual);
    EXPECT_FALSE(b.f->CurPLC1.Conectado());
    EXPECT_EQ(b.f->Label31->text(), "Estado: Manual");
  }
}

TEST_F(ConDispositivos, BoardModeStopsAndDisablesTheDemoAndManualModeEnablesIt) {
  f->Demo1->trigger();
  ASSERT_TRUE(f->TimerDemo->isActive());
  Pulsar(f->Botoninves);
  EXPECT_FALSE(f->Demo1->isEnabled());
  EXPECT_FALSE(f->TimerDemo->isActive());
  Pulsar(f->BotonManual);
  EXPECT_TRUE(f->Demo1->isEnabled());
  EXPECT_FALSE(f->TimerDemo->isActive()) << "a demo stopped by a mode stays stopped";
  f->Demo1->trigger();
  EXPECT_TRUE(f->TimerDemo->isActive()) << "and starts again from the menu";
  f->TimerDemo->stop();
}

// From board mode to PLC mode the board is set idle once the PLC answered
// the model query and the test exchange, never before: a PLC that falls
// silent before the test leaves the board as it was.
TEST(DePlacaAPLC, TheBoardIsSetIdleOnlyAfterTheModelAndTheTest) {
  for (bool calla : {false, true}) {
    SCOPED_TRACE(calla ? "the PLC falls silent before the test" : "the PLC answers");
    // What the PLC had received each time the idle sequence began.
    std::mutex mutex;
    std::vector<std::string> alReposo;
    int esperasVistas = 0;
    Banco b;
    b.alEscribir = [&](const io::EscrituraRegistro& w) {
      if (w.direccion != 0x37A || w.valor != 0x0D) return;
      std::lock_guard<std::mutex> cerrojo(mutex);
      alReposo.push_back(b.emulador->Recibido());
    };
    b.f->CurPLC1.SetEspera(100);
    b.Pulsar(b.f->Botoninves);
    b.Ciclos(2);
    if (calla) {
      b.alEsperar = [&](int) {
        if (++esperasVistas == 4) b.emulador->Falla(plc::FallaPLC::kSilencio);
      };
    }
    prueba::Cajas cajas(*b.f, 0);
    QTest::mouseClick(b.f->BotonSerie, Qt::LeftButton);
    ASSERT_TRUE(b.EsperarConexion());
    b.f->TimerCiclo->stop();
    b.alEsperar = nullptr;
    b.emulador->Normal();
    b.EsperarHilo();

    std::lock_guard<std::mutex> cerrojo(mutex);
    if (calla) {
      EXPECT_EQ(cajas.Textos(), QStringList{"El PLC no contesta."});
      EXPECT_TRUE(alReposo.empty()) << "the board was set idle";
      EXPECT_TRUE(b.e.ModoInves) << "board mode stays";
      EXPECT_TRUE(b.e.ModoSerie);
      EXPECT_FALSE(b.f->Demo1->isEnabled());
      continue;
    }
    EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
    ASSERT_EQ(alReposo.size(), 1u) << "the board is set idle once";
    const std::string& antes = alReposo.front();
    const std::size_t modelo = antes.find(kModelo);
    const std::size_t prueba = antes.find(kPrueba);
    EXPECT_NE(modelo, std::string::npos) << "after the model query";
    EXPECT_NE(prueba, std::string::npos) << "after the test exchange";
    EXPECT_LT(modelo, prueba);
    EXPECT_FALSE(b.e.ModoInves);
    EXPECT_FALSE(b.f->Demo1->isEnabled());
  }
}

// A click on the manual button while the PLC connects is carried out when
// the connection's steps end, whether they ended well or with the PLC
// silent: the rig is then in manual mode and the link closed.
TEST(BotonManual, AClickWhileThePLCConnectsIsCarriedOutWhenTheConnectionEnds) {
  for (const bool calla : {false, true}) {
    SCOPED_TRACE(calla ? "the PLC falls silent after the model query" : "the PLC answers");
    Banco b;
    ASSERT_TRUE(b.Reposo());
    std::mutex mutex;
    std::condition_variable cambio;
    bool parado = false, seguir = false;
    int esperasVistas = 0;
    // The exchange thread stops at the connection's first wait until the
    // test has clicked.
    b.alEsperar = [&](int) {
      ++esperasVistas;
      if (calla && esperasVistas == 2) b.emulador->Falla(plc::FallaPLC::kSilencio);
      if (esperasVistas != 1) return;
      std::unique_lock<std::mutex> cerrojo(mutex);
      parado = true;
      cambio.notify_all();
      cambio.wait_for(cerrojo, std::chrono::seconds(10), [&] { return seguir; });
    };
    prueba::Cajas cajas(*b.f, 0);
    QTest::mouseClick(b.f->BotonSerie, Qt::LeftButton);
    {
      std::unique_lock<std::mutex> cerrojo(mutex);
      ASSERT_TRUE(cambio.wait_for(cerrojo, std::chrono::seconds(10), [&] { return parado; }));
    }
    ASSERT_TRUE(b.f->Conectando());
    QTest::mouseClick(b.f->BotonManual, Qt::LeftButton);
    EXPECT_TRUE(b.f->Conectando()) << "the click waits";
    EXPECT_FALSE(b.e.ModoManual && b.f->CurPLC1.Conectado());
    {
      std::lock_guard<std::mutex> cerrojo(mutex);
      seguir = true;
    }
    cambio.notify_all();
    ASSERT_TRUE(b.EsperarConexion());
    b.f->TimerCiclo->stop();
    b.alEsperar = nullptr;
    b.emulador->Normal();
    b.EsperarHilo();

    EXPECT_NE(b.Recibido().find(kModelo), std::string::npos) << "the connection ran its steps";
    EXPECT_EQ(cajas.Textos(), calla ? QStringList{"El PLC no contesta."} : QStringList{});
    EXPECT_TRUE(b.e.ModoManual);
    EXPECT_FALSE(b.e.ModoSerie);
    EXPECT_FALSE(b.f->CurPLC1.Conectado()) << "the link is closed";
    EXPECT_TRUE(b.f->BotonManual->isChecked());
    EXPECT_TRUE(b.f->Demo1->isEnabled());
    EXPECT_EQ(b.f->Label21->text(), "Modelo: Simulador");
    EXPECT_EQ(b.f->Label31->text(), "Estado: Manual");
    EXPECT_EQ(b.f->SpeedButton7->text(), "Nula    ");
  }
}

// A line that sends back whatever it is sent (a loopback plug on the
// port): a pseudo-terminal whose other end writes every byte back.
class LineaEco {
 public:
  LineaEco() {
    maestro_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(maestro_, 0);
    ::grantpt(maestro_);
    ::unlockpt(maestro_);
    ruta_ = ::ptsname(maestro_);
    termios t{};
    ::tcgetattr(maestro_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(maestro_, TCSANOW, &t);
    hilo_ = std::thread([this] {
      char c[64];
      while (!parar_) {
        pollfd p{maestro_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(maestro_, c, sizeof c);
        if (n > 0) (void)!::write(maestro_, c, static_cast<std::size_t>(n));
      }
    });
  }
  ~LineaEco() {
    parar_ = true;
    hilo_.join();
    ::close(maestro_);
  }
  const std::string& Ruta() const { return ruta_; }

 private:
  int maestro_ = -1;
  std::string ruta_;
  std::atomic<bool> parar_{false};
  std::thread hilo_;
};

// Connecting over a loopback plug: the mode command comes back as it went,
// which the box says as what it is, and the rig stays in manual mode.
TEST(BotonSerie, OverALineThatEchoesTheBoxSaysSoAndTheRigStaysManual) {
  Banco b;
  LineaEco eco;
  ::setenv("MAQUETA_COM2", eco.Ruta().c_str(), 1);
  prueba::Cajas cajas(*b.f, 0);
  b.Pulsar(b.f->BotonSerie);
  ASSERT_TRUE(b.EsperarConexion());
  b.f->TimerCiclo->stop();
  ASSERT_EQ(cajas.Textos().size(), 1);
  const QString caja = cajas.Textos().front();
  EXPECT_TRUE(caja.contains(QString::fromUtf8("La línea devuelve lo que se envía: @00SC0252*")))
      << caja.toStdString();
  EXPECT_TRUE(caja.contains(QString::fromUtf8("Quita el conector de prueba")))
      << caja.toStdString();
  EXPECT_FALSE(b.f->CurPLC1.Conectado());
  EXPECT_FALSE(b.e.ModoSerie);
  EXPECT_TRUE(b.e.ModoManual);
}

}  // namespace
