// The PLC path under every fault the emulator can inject, and over long
// runs: what the user sees, what state the rig is left in, how long the
// window is blocked, and that descriptors and memory do not pile up.
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "comun.h"
#include "ui/boton.h"

namespace {

using prueba::Banco;
using Reloj = std::chrono::steady_clock;

// Per-character time-out of the link in these tests: half the program's, so
// that the failures are quick, and still far above a round trip on a
// pseudo-terminal of a busy machine.
constexpr int kEsperaMs = 100;
// What a loaded machine may add to the time-outs a failure costs.
constexpr int kHolguraMs = 250;

struct CasoFalla {
  const char* nombre;
  std::function<void(Banco&)> provocar;
  const char* mensaje;  // as the error box shows it
  // Time-outs of Espera the failing cycle may wait out: the read that fails
  // and the cancel of the forced bits when the link is closed. The emulator
  // puts a whole reply on the line at once (or nothing), so each
  // transaction waits out one time-out at most.
  int esperas;
};

void Fallar(Banco& b, plc::FallaPLC falla, int parametro = 0) {
  b.emulador->Falla(falla, parametro);
}

const CasoFalla kFallas[] = {
    {"silent", [](Banco& b) { Fallar(b, plc::FallaPLC::kSilencio); }, "El PLC no contesta.", 2},
    {"late reply", [](Banco& b) { Fallar(b, plc::FallaPLC::kRetardo, 4 * kEsperaMs); },
     "El PLC no contesta.", 2},
    {"wrong FCS", [](Banco& b) { Fallar(b, plc::FallaPLC::kFcsErroneo); },
     "Error en la comunicación.", 0},
    {"wrong unit", [](Banco& b) { Fallar(b, plc::FallaPLC::kUnidadErronea); }, "Error de Trama.",
     0},
    {"no carriage return", [](Banco& b) { Fallar(b, plc::FallaPLC::kSinRetorno); },
     "El PLC no contesta.", 2},
    {"garbage", [](Banco& b) { Fallar(b, plc::FallaPLC::kBasura); }, "Error de Trama.", 0},
    {"emulator gone", [](Banco& b) { b.emulador.reset(); }, "No se pudo enviar.", 0},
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
    const auto inicio = Reloj::now();
    b.f->TimerCiclo->start();
    ASSERT_TRUE(cajas.EsperarCierre(5000)) << "no error box";
    QTest::qWait(150);  // the manual rig goes on meanwhile

    EXPECT_EQ(cajas.Textos(), QStringList{QString::fromUtf8(caso.mensaje)});
    EXPECT_EQ(cajas.CiclosConCaja(), 0) << "no cycle while the box is open";
    const auto bloqueo =
        std::chrono::duration_cast<std::chrono::milliseconds>(cajas.Primera() - inicio).count();
    EXPECT_LE(bloqueo, ui::kPeriodoCicloMs + caso.esperas * kEsperaMs + kHolguraMs);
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
  auto conectarYSalir = [&] {
    b.f->BotonSerieClick();
    b.f->TimerCiclo->stop();
    const bool conectado = b.f->CurPLC1.Conectado();
    b.f->BotonManualClick();
    return conectado && !b.f->CurPLC1.Conectado();
  };
  ASSERT_TRUE(conectarYSalir());
  const int antes = DescriptoresAbiertos();
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(conectarYSalir()) << "connection " << i;
  EXPECT_EQ(DescriptoresAbiertos(), antes);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kConAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kConAsan = true;
#else
constexpr bool kConAsan = false;
#endif
#else
constexpr bool kConAsan = false;
#endif

long MemoriaResidenteKb() {
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.rfind("VmRSS:", 0) == 0) return std::stol(linea.substr(6));
  }
  return -1;
}

// A hundred thousand PLC cycles with the rig moving now and then: one read
// per cycle and the forced detector bits at every change. AddressSanitizer
// keeps freed memory in quarantine, so there the resident size says nothing:
// its leak check at exit judges a shorter run instead.
TEST(FallasPLC, AHundredThousandCyclesLeaveMemoryFlat) {
  constexpr int kCiclos = kConAsan ? 10000 : 100000;
  constexpr int kCiclosPorCarrera = 500;
  constexpr long kToleranciaKb = 512;
  Banco b;
  ASSERT_TRUE(b.Reposo());
  ASSERT_NO_FATAL_FAILURE(b.ConectarPLC());
  auto correr = [&](int ciclos) {
    for (int i = 0; i < ciclos; ++i) {
      if (i % kCiclosPorCarrera == 0) {
        b.emulador->BorrarRecibido();  // the emulator keeps every byte for the tests
        b.emulador->PonerPalabra(100, (i / kCiclosPorCarrera) % 2 == 0 ? 0x0001 : 0x0002);
      }
      b.f->Animador();
    }
  };
  correr(4 * kCiclosPorCarrera);  // warm-up: every path has run, caches are full
  const long antes = MemoriaResidenteKb();
  correr(kCiclos);
  const long despues = MemoriaResidenteKb();
  ASSERT_GT(antes, 0);
  if (!kConAsan) {
    EXPECT_LE(despues - antes, kToleranciaKb) << "before " << antes << " kB, after " << despues;
  }
  EXPECT_TRUE(b.f->CurPLC1.Conectado());
  EXPECT_TRUE(b.e.ModoSerie);
}

}  // namespace
