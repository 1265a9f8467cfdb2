// Practising without a PLC, end to end: the whole-cycle example runs in
// the CQM1 simulated inside the window, with its program window open, and
// drives the rig through a complete cycle; the same program then runs in
// the emulator on a pseudo-terminal, and the frames of both runs are
// compared: what a student sees in the frame monitor is what a real line
// carries.
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "comun.h"
#include "io/fichero_programa.h"
#include "ui/escalera.h"
#include "ui/programa.h"
#include "ui_programa.h"

namespace {

const std::string kEjemplos = MAQUETA_EJEMPLOS;
const std::string kCiclo = kEjemplos + "/ciclo_completo.txt";

// The longest a whole cycle may take (see ciclo_plc_test.cpp).
constexpr auto kPlazo = std::chrono::seconds(150);

// The program's group bits: words 030 and 031 (see the example).
bool Grupo(std::uint16_t grupos, std::uint16_t grupos2, int n) {
  return n <= 16 ? (grupos >> (n - 1) & 1) : (grupos2 >> (n - 17) & 1);
}

struct Recorrido {
  std::vector<io::EventoTrama> conexion;  // every frame of the connection's steps
  std::vector<std::string> detectores;    // the commands that wrote detectors, in order
  std::vector<std::string> otras;         // the other commands of the cycle, once each
  std::vector<std::string> fallos;
  bool vuelta = false;
  std::size_t perdidos = 0;
};

// The frames of `f` while its cycle runs until the program is back in
// group 1 after group 18; `palabra` reads the PLC's memory.
Recorrido Correr(ui::TForm1& f, const std::function<std::uint16_t(int)>& palabra) {
  Recorrido r;
  std::vector<io::EventoTrama> eventos;
  r.perdidos += f.Enlace().Tramas().Sacar(eventos);
  // The connection's steps end where the reads of the outputs begin.
  std::size_t k = 0;
  for (; k < eventos.size(); ++k) {
    const io::EventoTrama& ev = eventos[k];
    if (ev.tipo != io::EventoTrama::Tipo::kTrama) continue;
    if (ev.sentido == io::Sentido::kEnviada && ev.texto.rfind("@00RR", 0) == 0) break;
    r.conexion.push_back(ev);
  }
  eventos.erase(eventos.begin(), eventos.begin() + static_cast<std::ptrdiff_t>(k));
  f.TimerCiclo->start();
  bool ultimo = false;
  const auto inicio = std::chrono::steady_clock::now();
  while (!r.vuelta && std::chrono::steady_clock::now() - inicio < kPlazo) {
    QTest::qWait(20);
    r.perdidos += f.Enlace().Tramas().Sacar(eventos);
    const std::uint16_t g = palabra(30), g2 = palabra(31);
    ultimo = ultimo || Grupo(g, g2, 18);
    r.vuelta = ultimo && Grupo(g, g2, 1);
  }
  f.TimerCiclo->stop();
  r.perdidos += f.Enlace().Tramas().Sacar(eventos);
  for (const io::EventoTrama& ev : eventos) {
    if (ev.tipo == io::EventoTrama::Tipo::kFallo) r.fallos.push_back(ev.texto);
    if (ev.tipo != io::EventoTrama::Tipo::kTrama || ev.sentido != io::Sentido::kEnviada) continue;
    const std::string cabecera = ev.texto.substr(0, std::min<std::size_t>(5, ev.texto.size()));
    if (cabecera == "@00WR" || cabecera == "@00KS" || cabecera == "@00KR") {
      r.detectores.push_back(ev.texto);
    } else if (std::find(r.otras.begin(), r.otras.end(), ev.texto) == r.otras.end()) {
      r.otras.push_back(ev.texto);
    }
  }
  return r;
}

std::vector<std::string> Textos(const std::vector<io::EventoTrama>& eventos) {
  std::vector<std::string> t;
  for (const io::EventoTrama& ev : eventos) {
    t.push_back((ev.sentido == io::Sentido::kEnviada ? "→ " : "← ") + ev.texto);
  }
  return t;
}

TEST(CQM1Simulado, TheWholeCycleRunsInTheWindowWithTheFramesOfTheEmulatorsLine) {
  // In the window: the simulated CQM1 with the example, the PLC button,
  // and the program window showing the live ladder meanwhile.
  Recorrido simulado;
  {
    auto f = std::make_unique<ui::TForm1>();
    f->TimerCiclo->stop();
    f->PonerPitido([] {});
    enlace::Ajustes a = f->Sesion().AjustesUsuario();
    a.modbus.protocolo = enlace::Protocolo::kCQM1Simulado;
    a.cqm1.programa = kCiclo;
    f->ConectarConAjustes(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
    f->TimerCiclo->stop();
    ASSERT_TRUE(f->Estado().ModoSerie) << "the PLC button did not connect";
    ui::VentanaPrograma* v = ui::MostrarVentanaPrograma(*f);
    ASSERT_EQ(v->Diagrama()->Escalera().redes.size(), 59u) << "the ladder of the example";
    enlace::CQM1Simulado& cqm1 = f->Enlace().CQM1();
    EXPECT_EQ(cqm1.Modo(), plc::ModoPLC::kMonitor);
    simulado =
        Correr(*f, [&cqm1](int w) { return cqm1.Mirar().memoria.Palabra(plc::Area::kIR, w); });
    // The ladder followed: the window refreshed it from the PLC meanwhile.
    const plc::Flujo& flujo = v->Diagrama()->Flujo();
    EXPECT_FALSE(flujo.senales.empty());
    EXPECT_EQ(v->Formulario().Monitor->isChecked(), true);
    EXPECT_TRUE(f->CurPLC1.Conectado());
  }
  ASSERT_TRUE(simulado.vuelta) << "no whole cycle in the simulated CQM1";
  EXPECT_EQ(simulado.fallos, std::vector<std::string>());

  // The same program in the emulator, on a pseudo-terminal.
  Recorrido emulado;
  {
    prueba::Banco banco;
    plc::ProgramaLeido leido = io::LeerFicheroPrograma(kCiclo);
    ASSERT_TRUE(leido.programa);
    banco.emulador->CargarPrograma(std::move(*leido.programa), "ciclo_completo.txt");
    ASSERT_NO_FATAL_FAILURE(banco.ConectarPLC());
    emulado = Correr(*banco.f, [&banco](int w) { return banco.emulador->Palabra(w); });
  }
  ASSERT_TRUE(emulado.vuelta) << "no whole cycle in the emulator";

  EXPECT_EQ(simulado.perdidos, 0u);
  EXPECT_EQ(emulado.perdidos, 0u);
  // The connection, frame by frame, both ways.
  EXPECT_EQ(Textos(simulado.conexion), Textos(emulado.conexion));
  // Then the detectors the rig wrote, each state in order, and the same
  // other commands.
  EXPECT_GT(simulado.detectores.size(), 100u);
  EXPECT_EQ(simulado.detectores, emulado.detectores);
  EXPECT_EQ(simulado.otras, emulado.otras);
}

}  // namespace
