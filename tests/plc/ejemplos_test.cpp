// The example programs of examples/plc driving the rig model, joined as
// the simulator joins them in PLC mode but without a line: each step is one
// cycle of the rig (motion and pieces, the outputs taken from the output
// word 100, the detectors derived and written into input word 000) and one
// 10 ms scan of the program.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "plc/automata.h"
#include "sim/maqueta.h"
#include "tests/apoyo/demo.h"
#include "io/fichero_programa.h"

namespace {

using plc::Area;
using prueba::Lugares;
using prueba::Piezas;
using prueba::PiezasDeLaDemo;

const std::string kEjemplos = MAQUETA_EJEMPLOS;

class MaquetaConAutomata {
 public:
  explicit MaquetaConAutomata(const std::string& fichero) {
    plc::ProgramaLeido leido = io::LeerFicheroPrograma(kEjemplos + "/" + fichero);
    EXPECT_EQ(leido.errores, std::vector<std::string>());
    if (leido.programa) automata_.Cargar(std::move(*leido.programa));
  }

  void Paso() {
    sim::PasoSimulacion(e);
    TomarSalidas(m.Palabra(Area::kIR, 100));
    sim::ActualizarDetectores(e);
    std::uint16_t detectores = 0;
    for (int k = 0; k < 8; ++k) detectores |= static_cast<std::uint16_t>(e.Detectores[k]) << k;
    m.PonerPalabra(Area::kIR, 0, (m.Palabra(Area::kIR, 0) & 0xFF00) | detectores);
    automata_.Ciclo(ms);
    ms += 10;
  }
  bool Bit(int palabra, int bit) const { return m.LeerBit(Area::kIR, palabra, bit); }
  // A push button on input word 010, held for 100 ms.
  void Pulsar(int bit) {
    m.PonerBit(Area::kIR, 10, bit, true);
    for (int i = 0; i < 10; ++i) Paso();
    m.PonerBit(Area::kIR, 10, bit, false);
  }

  sim::EstadoMaqueta e;
  plc::Memoria m;
  std::int64_t ms = 0;

 private:
  // How the rig takes a fresh image of the PLC's output word: only a change
  // acts; a valve coil that is on sets its output and clears the other one,
  // a valve with neither coil on keeps its outputs; the hand and the feeder
  // follow their bits.
  void TomarSalidas(std::uint16_t palabra) {
    std::array<bool, 10> imagen{};
    for (int k = 0; k < 10; ++k) imagen[k] = (palabra >> k & 1) != 0;
    if (imagen == e.SalidasLeidas) return;
    e.SalidasLeidas = imagen;
    for (int v = 0; v < 4; ++v) {
      const bool a = imagen[2 * v];
      const bool b = imagen[2 * v + 1];
      if (a) e.Salidas[2 * v] = true;
      if (b) e.Salidas[2 * v + 1] = true;
      if (!a && b) e.Salidas[2 * v] = false;
      if (!b && a) e.Salidas[2 * v + 1] = false;
    }
    e.Salidas[8] = imagen[8];
    e.Salidas[9] = imagen[9];
  }

  plc::Automata automata_{m};
};

TEST(Ejemplos, TodosSeCargan) {
  int ficheros = 0;
  for (const auto& f : std::filesystem::directory_iterator(kEjemplos)) {
    SCOPED_TRACE(f.path().string());
    const plc::ProgramaLeido leido = io::LeerFicheroPrograma(f.path().string());
    EXPECT_EQ(leido.errores, std::vector<std::string>());
    EXPECT_EQ(leido.avisos, std::vector<plc::Aviso>());
    ++ficheros;
  }
  EXPECT_GE(ficheros, 3);
}

// The whole working cycle as a PLC program does the demo's job: it carries
// a piece from the feeder to each of nine places, brings them back to place
// 1, visits place 2 and starts again, the pieces where the demo puts them.
TEST(Ejemplos, CicloCompletoHaceLoQueLaDemo) {
  const PiezasDeLaDemo demo = prueba::CorrerLaDemo();
  MaquetaConAutomata r("ciclo_completo.txt");
  bool recogiendo = false, ultimo_grupo = false, vuelta = false;
  Piezas tras_reparto{};
  int pasos = 0;
  for (; pasos < 20000 && !vuelta; ++pasos) {
    r.Paso();
    if (!recogiendo && r.Bit(30, 9)) {  // group 10: the pieces are all out
      recogiendo = true;
      tras_reparto = r.e.PiezaEn;
    }
    ultimo_grupo = ultimo_grupo || r.Bit(31, 1);
    vuelta = ultimo_grupo && r.Bit(30, 0);  // group 1 again
  }
  ASSERT_TRUE(vuelta) << "no whole cycle in " << pasos * 10 << " ms";
  EXPECT_EQ(Lugares(tras_reparto), Lugares(demo.tras_reparto));
  EXPECT_EQ(Lugares(tras_reparto), "1 2 3 4 5 6 7 8 9 10 ");
  EXPECT_EQ(Lugares(r.e.PiezaEn), Lugares(demo.tras_recogida));
  EXPECT_EQ(Lugares(r.e.PiezaEn), "1 2 ");
  EXPECT_TRUE(r.e.ManoEn[1]);
  EXPECT_FALSE(r.e.PiezaEnMano);
  EXPECT_FALSE(r.e.Salidas[8]);
  EXPECT_LT(pasos * 10, 60000) << "a cycle takes well under a minute";

  // The second round starts from place 1 and hands out the pieces again.
  for (int i = 0; i < 3000 && !r.Bit(30, 1); ++i) r.Paso();
  EXPECT_TRUE(r.Bit(30, 1)) << "group 2 of the second round";
  EXPECT_TRUE(r.e.PiezaEn[10]);
}

TEST(Ejemplos, ContadorDePiezasParaEnLaQuinta) {
  MaquetaConAutomata r("contador_piezas.txt");
  int dejadas = 0;
  const auto hasta_parar = [&] {
    bool antes = false;
    for (int i = 0; i < 20000 && !r.m.LeerBit(Area::kTC, 2, 0); ++i) {
      r.Paso();
      const bool dejada = r.Bit(200, 4);
      if (dejada && !antes) ++dejadas;
      antes = dejada;
    }
    for (int i = 0; i < 300; ++i) r.Paso();  // three seconds more: nothing moves
  };
  hasta_parar();
  EXPECT_EQ(dejadas, 5);
  EXPECT_TRUE(r.e.ManoEn[2]);
  EXPECT_TRUE(r.e.PiezaEn[2]);
  EXPECT_FALSE(r.e.PiezaEnMano);
  EXPECT_EQ(r.m.Palabra(Area::kIR, 200) & 0x000F, 0) << "no phase on: stopped";

  r.Pulsar(0);  // the button: count again from 5
  EXPECT_FALSE(r.m.LeerBit(Area::kTC, 2, 0));
  hasta_parar();
  EXPECT_EQ(dejadas, 10);
}

TEST(Ejemplos, MarchaYParoDeAConTemporizador) {
  MaquetaConAutomata r("marcha_paro_a.txt");
  // The times at which A arrives at 160 over 20 s, after the rig's own
  // first strokes from its start positions.
  std::vector<std::int64_t> en_160;
  bool d0 = false;
  for (int i = 0; i < 2000; ++i) {
    r.Paso();
    if (r.e.Detectores[0] && !d0 && r.ms > 1000) en_160.push_back(r.ms);
    d0 = r.e.Detectores[0];
  }
  ASSERT_GE(en_160.size(), 4u);
  for (std::size_t i = 1; i < en_160.size(); ++i) {
    // Out, 2 s, in (a few cycles), 2 s, out: a round of just over 4 s.
    const std::int64_t vuelta = en_160[i] - en_160[i - 1];
    EXPECT_GE(vuelta, 4000);
    EXPECT_LT(vuelta, 4300);
  }
  // The stop: A goes back to 0 and stays there.
  r.Pulsar(1);
  for (int i = 0; i < 300; ++i) r.Paso();
  EXPECT_TRUE(r.e.Detectores[1]);
  for (int i = 0; i < 500; ++i) {
    r.Paso();
    ASSERT_TRUE(r.e.Detectores[1]) << "A stays in while stopped";
  }
  // The start: out again after its 2 s inside.
  r.Pulsar(0);
  for (int i = 0; i < 300 && !r.e.Detectores[0]; ++i) r.Paso();
  EXPECT_TRUE(r.e.Detectores[0]);
}

// A goes out as many times as DM 0010 says, 0.5 s at each end, counted in
// DM 0000 by @INC(38); the start button counts again.
TEST(Ejemplos, CarrerasDeAContadasEnDM) {
  MaquetaConAutomata r("carreras_a.txt");
  int salidas = 0;
  bool d0 = false;
  const auto correr = [&](int pasos) {
    for (int i = 0; i < pasos; ++i) {
      r.Paso();
      if (r.e.Detectores[0] && !d0) ++salidas;
      d0 = r.e.Detectores[0];
    }
  };
  correr(6000);  // a minute: far more than five strokes take
  EXPECT_EQ(r.m.Palabra(Area::kDM, 10), 0x0005);
  EXPECT_EQ(r.m.Palabra(Area::kDM, 0), 0x0005);
  EXPECT_EQ(salidas, 5);
  EXPECT_TRUE(r.e.Detectores[1]) << "A stays in when the strokes are done";

  r.Pulsar(0);
  // While the button is held A may be out once already.
  EXPECT_LE(r.m.Palabra(Area::kDM, 0), 0x0001) << "counted again from zero";
  correr(6000);
  EXPECT_EQ(r.m.Palabra(Area::kDM, 0), 0x0005);
  EXPECT_EQ(salidas, 10);
  EXPECT_TRUE(r.e.Detectores[1]);
}

}  // namespace
