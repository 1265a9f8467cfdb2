// Quitting the program in each mode: the window is destroyed, and what it
// leaves the devices in is what the next user of the PLC or the board
// finds.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <string>

#include "comun.h"
#include "io/Curplc.h"
#include "ui/boton.h"

namespace {

using prueba::Banco;
using prueba::Trama;

const std::string kCancelar = Trama("@00KC", io::CalcularFCS("@00KC"));

// The board's idle sequence, on the control register.
const std::vector<io::EscrituraRegistro> kReposo = {
    {0x37A, 0x0D}, {0x37A, 0x09}, {0x37A, 0x00}, {0x37A, 0x04}, {0x37A, 0x0C}};

// Whether another program can open the PLC's line and talk to the PLC: the
// window holds it exclusively while it is open.
bool OtroClientePuedeAbrir() {
  io::TCurPLC otro;
  otro.Abrir();
  return otro.Conectado();
}

void Configurar(ui::TForm1& f, const char* canal) {
  prueba::CuandoHaya<ui::TForm3>([canal](ui::TForm3* d) {
    d->MaskEdit2->clear();
    QTest::keyClicks(d->MaskEdit2, canal);
    d->BitBtn1->click();
  });
  f.Configuracin1->trigger();
}

TEST(Salir, InPLCModeClosesTheLinkCancellingForcedBits) {
  const struct {
    const char* canal;
    bool forzado;  // channel 0 gets the detectors as forced bits
  } casos[] = {{"0000", true}, {"0010", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.canal);
    Banco b;
    ASSERT_TRUE(b.Reposo());
    Configurar(*b.f, caso.canal);
    ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
    ASSERT_EQ(b.emulador->Forzados(0) != 0, caso.forzado);
    ASSERT_FALSE(OtroClientePuedeAbrir()) << "the window holds the line";
    b.Ciclos(2);
    b.Sincronizar();  // every detector written
    b.emulador->BorrarRecibido();
    b.registros->BorrarEscrituras();

    b.f.reset();
    const std::string recibido = prueba::SinLecturas(b.Recibido());
    EXPECT_EQ(recibido, caso.forzado ? kCancelar : "");
    EXPECT_EQ(b.emulador->Forzados(0), 0);
    EXPECT_EQ(b.emulador->Modo(), plc::ModoPLC::kMonitor);
    EXPECT_TRUE(b.registros->Accesos().empty()) << "the board is not touched";
    EXPECT_TRUE(OtroClientePuedeAbrir()) << "the line was released";
  }
}

TEST(Salir, InBoardModeSetsTheBoardIdleLast) {
  Banco b;
  b.Pulsar(b.f->Botoninves);
  io::EntradasInves entradas{};
  entradas[0] = entradas[2] = entradas[8] = 1;
  b.registros->PonerEntradas(entradas);
  b.Ciclos(3);
  b.Sincronizar();
  ASSERT_TRUE(b.e.Salidas[0] && b.e.Salidas[8]) << "the board drives the rig";
  b.registros->BorrarEscrituras();
  b.emulador->BorrarRecibido();

  b.f.reset();
  const auto escrituras = b.registros->Escrituras();
  ASSERT_GE(escrituras.size(), kReposo.size());
  EXPECT_EQ(std::vector<io::EscrituraRegistro>(escrituras.end() - 5, escrituras.end()), kReposo)
      << "the idle sequence comes last";
  std::size_t reposos = 0;
  for (std::size_t i = 0; i + kReposo.size() <= escrituras.size(); ++i) {
    reposos +=
        std::equal(kReposo.begin(), kReposo.end(), escrituras.begin() + static_cast<long>(i));
  }
  EXPECT_EQ(reposos, 1u);
  EXPECT_EQ(b.Recibido(), "") << "the PLC is not touched";
}

// Manual mode, also after both devices were used and left.
TEST(Salir, InManualModeTouchesNoDevice) {
  for (bool usados : {false, true}) {
    SCOPED_TRACE(usados ? "after the PLC and the board" : "from the start");
    Banco b;
    if (usados) {
      ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
      b.Pulsar(b.f->Botoninves);
      b.Ciclos(2);
      b.Pulsar(b.f->BotonManual);
      ASSERT_TRUE(b.e.ModoManual);
    }
    b.EsperarHilo();
    b.registros->BorrarEscrituras();
    b.emulador->BorrarRecibido();

    b.f.reset();
    EXPECT_TRUE(b.registros->Accesos().empty());
    EXPECT_EQ(b.Recibido(), "");
    EXPECT_TRUE(OtroClientePuedeAbrir());
  }
}

}  // namespace
