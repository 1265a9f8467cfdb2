// A student's program drives the real window: the emulator runs the whole
// working cycle of examples/plc on a pseudo-terminal, the window is
// connected to it with the PLC button and its cycle runs on its own timer,
// as when practising without a PLC.
#include <QLabel>
#include <QTest>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "comun.h"
#include "sim/maqueta.h"
#include "tests/apoyo/demo.h"
#include "io/fichero_programa.h"

namespace {

using prueba::ConDispositivos;
using prueba::Lugares;
using prueba::Piezas;
using prueba::PiezasDeLaDemo;

const std::string kEjemplos = MAQUETA_EJEMPLOS;

// The longest a whole cycle may take. The program's own timers hold the
// hand for 36 × 0.5 s; the rig and the line add a few cycles per move.
constexpr auto kPlazo = std::chrono::seconds(150);

// The program's bits that tell where it is (see the example's comments).
struct Marcha {
  std::uint16_t fases, grupos, grupos2;  // words 020, 030 and 031
  bool Grupo(int n) const { return n <= 16 ? (grupos >> (n - 1) & 1) : (grupos2 >> (n - 17) & 1); }
  bool AbriendoLaMano() const { return (fases & 0x0008) != 0; }  // phase 4
};

// The rig as the window has it.
struct Maqueta {
  Piezas piezas{};
  bool manoEnLugar1 = false;
  bool piezaEnMano = false;
  bool manoCerrada = false;
};

TEST_F(ConDispositivos, TheWholeCycleExampleDrivesTheWindowThroughACycle) {
  const PiezasDeLaDemo demo = prueba::CorrerLaDemo();
  plc::ProgramaLeido leido = io::LeerFicheroPrograma(kEjemplos + "/ciclo_completo.txt");
  ASSERT_EQ(leido.errores, std::vector<std::string>());
  ASSERT_TRUE(leido.programa);
  emulador->CargarPrograma(std::move(*leido.programa), "ciclo_completo.txt");

  prueba::Cajas cajas(*f, 0);
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  ASSERT_EQ(emulador->Modo(), plc::ModoPLC::kMonitor) << "the program runs in MONITOR";
  f->TimerCiclo->start();

  // The rig is sampled while the hand opens at the end of group 9 (every
  // piece handed out) and of group 18 (back at place 1), until group 1
  // starts again. The hand stays open there for half a second, so the last
  // sample shows the rig at rest after the move.
  Maqueta trasReparto, alFinal;
  bool ultimoGrupo = false, vuelta = false, tieneReparto = false, tieneFinal = false;
  const auto inicio = std::chrono::steady_clock::now();
  while (!vuelta && std::chrono::steady_clock::now() - inicio < kPlazo &&
         cajas.Textos().isEmpty()) {
    QTest::qWait(5);
    const Marcha m{emulador->Palabra(20), emulador->Palabra(30), emulador->Palabra(31)};
    const Maqueta ahora{e.PiezaEn, e.ManoEn[1], e.PiezaEnMano, e.Salidas[8]};
    if (m.Grupo(9) && m.AbriendoLaMano()) {
      trasReparto = ahora;
      tieneReparto = true;
    }
    if (m.Grupo(18)) {
      ultimoGrupo = true;
      if (m.AbriendoLaMano()) {
        alFinal = ahora;
        tieneFinal = true;
      }
    }
    vuelta = ultimoGrupo && m.Grupo(1);
  }
  const auto duracion = std::chrono::steady_clock::now() - inicio;
  f->TimerCiclo->stop();
  ASSERT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
  ASSERT_TRUE(vuelta) << "no whole cycle in "
                      << std::chrono::duration_cast<std::chrono::seconds>(duracion).count() << " s";
  RecordProperty(
      "segundos",
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(duracion).count()));
  ASSERT_TRUE(tieneReparto && tieneFinal);

  EXPECT_EQ(Lugares(trasReparto.piezas), Lugares(demo.tras_reparto));
  EXPECT_EQ(Lugares(trasReparto.piezas), "1 2 3 4 5 6 7 8 9 10 ");
  EXPECT_FALSE(trasReparto.manoCerrada);
  EXPECT_EQ(Lugares(alFinal.piezas), Lugares(demo.tras_recogida));
  EXPECT_EQ(Lugares(alFinal.piezas), "1 2 ");
  EXPECT_TRUE(alFinal.manoEnLugar1);
  EXPECT_FALSE(alFinal.piezaEnMano);
  EXPECT_FALSE(alFinal.manoCerrada);
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_TRUE(f->CurPLC1.Conectado());
}

}  // namespace
