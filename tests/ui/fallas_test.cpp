// The PLC path under every fault the emulator can inject, and over long
// runs: what the user sees, what state the rig is left in, and that
// descriptors do not pile up. How long the window waits and how memory
// grows are measured by the benchmarks.
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "comun.h"
#include "ui/boton.h"

namespace {

using prueba::Banco;

// Per-character time-out of the link in these tests: half the program's, so
// that the failures are quick, and still far above a round trip on a
// pseudo-terminal of a busy machine.
constexpr int kEsperaMs = 100;

struct CasoFalla {
  const char* nombre;
  std::function<void(Banco&)> provocar;
  const char* mensaje;  // as the error box shows it
};

void Fallar(Banco& b, plc::FallaPLC falla, int parametro = 0) {
  b.emulador->Falla(falla, parametro);
}

const CasoFalla kFallas[] = {
    {"silent", [](Banco& b) { Fallar(b, plc::FallaPLC::kSilencio); }, "El PLC no contesta."},
    {"late reply", [](Banco& b) { Fallar(b, plc::FallaPLC::kRetardo, 4 * kEsperaMs); },
     "El PLC no contesta."},
    {"wrong FCS", [](Banco& b) { Fallar(b, plc::FallaPLC::kFcsErroneo); },
     "Error en la comunicación."},
    {"wrong unit", [](Banco& b) { Fallar(b, plc::FallaPLC::kUnidadErronea); }, "Error de Trama."},
    {"no carriage return", [](Banco& b) { Fallar(b, plc::FallaPLC::kSinRetorno); },
     "El PLC no contesta."},
    {"garbage", [](Banco& b) { Fallar(b, plc::FallaPLC::kBasura); }, "Error de Trama."},
    // The line goes, as when a USB adapter is unplugged.
    {"emulator gone", [](Banco& b) { b.emulador.reset(); },
     "Se perdió la conexión con el puerto serie (¿se desconectó el adaptador?)."},
};

TEST(FallasPLC, EachFaultGivesOneBoxAClosedLinkAndAManualRig) {
  for (const CasoFalla& caso : kFallas) {
    SCOPED_TRACE(caso.nombre);
    Banco b;
    b.f->CurPLC1.SetEspera(kEsperaMs);
    ASSERT_TRUE(b.Reposo());
    ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
    b.emulador->PonerPalabra(100, 0x0001);
    b.Ciclos(3);  // the PLC drives the rig
    ASSERT_NE(b.e.Posiciones[sim::A], 160);

    prueba::Cajas cajas(*b.f, 50);
    caso.provocar(b);
    b.f->TimerCiclo->start();
    ASSERT_TRUE(cajas.EsperarCierre(5000)) << "no error box";
    QTest::qWait(6 * ui::kPeriodoCicloMs);  // the manual rig goes on meanwhile
    b.EsperarHilo();

    EXPECT_EQ(cajas.Textos(), QStringList{QString::fromUtf8(caso.mensaje)});
    EXPECT_EQ(cajas.CiclosConCaja(), 0) << "no cycle while the box is open";
    EXPECT_FALSE(b.f->CurPLC1.Conectado());
    EXPECT_TRUE(b.e.ModoManual);
    EXPECT_FALSE(b.e.ModoSerie);
    EXPECT_FALSE(b.e.ModoInves);
    EXPECT_TRUE(b.f->BotonManual->isChecked());
    EXPECT_EQ(b.f->Label31->text(), "Estado: Manual");
    EXPECT_EQ(b.e.Posiciones[sim::A], 160) << "ira1 brought A back, by hand";
    b.f->TimerCiclo->stop();
  }
}

int DescriptoresAbiertos() {
  namespace fs = std::filesystem;
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(FallasPLC, TwoHundredConnectionsLeaveNoDescriptorOpen) {
  Banco b;
  prueba::Cajas cajas(*b.f, 0);
  auto conectarYSalir = [&] {
    b.f->BotonSerieClick();
    if (!b.EsperarConexion()) return false;
    b.f->TimerCiclo->stop();
    const bool conectado = b.f->CurPLC1.Conectado();
    b.f->BotonManualClick();
    b.EsperarHilo();
    // The emulator learns that a client left from the pseudo-terminal's
    // events; a new one opening within microseconds could be taken for the
    // old one, which no user's hand can do.
    QTest::qWait(20);
    return conectado && !b.f->CurPLC1.Conectado();
  };
  ASSERT_TRUE(conectarYSalir());
  const int antes = DescriptoresAbiertos();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(conectarYSalir()) << "connection " << i << ": "
                                  << cajas.Textos().join(" | ").toStdString();
  }
  EXPECT_EQ(DescriptoresAbiertos(), antes);
  EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
}

// Ten thousand cycles with the PLC moving the rig now and then: the link
// stays up and the exchange keeps pace. LeakSanitizer judges the memory in
// the sanitized run; the resident size over a long run is a benchmark.
TEST(FallasPLC, ALongPLCRunKeepsTheLinkUp) {
  constexpr int kCiclos = 10000;
  constexpr int kCiclosPorCarrera = 500;
  Banco b;
  ASSERT_TRUE(b.Reposo());
  ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
  int carreras = 0;
  for (int i = 0; i < kCiclos; ++i) {
    if (i % kCiclosPorCarrera == 0) {
      b.emulador->BorrarRecibido();  // the emulator keeps every byte for the tests
      b.emulador->PonerPalabra(100, (i / kCiclosPorCarrera) % 2 == 0 ? 0x0001 : 0x0002);
      b.Sincronizar();
      ++carreras;
    }
    b.f->Animador();
  }
  b.Ciclos(1);
  EXPECT_TRUE(b.f->CurPLC1.Conectado());
  EXPECT_TRUE(b.e.ModoSerie);
  EXPECT_EQ(b.e.Posiciones[sim::A], carreras % 2 == 1 ? 0 : 160) << "the last stroke ended";
}

}  // namespace
