// The device settings a freshly created main window starts with, and that
// they reach the line: a PLC slower than the components' own defaults
// allow still connects.
#include <QLabel>
#include <QTest>
#include <string>

#include "comun.h"

namespace {

using prueba::ConDispositivos;
using prueba::Ventana;

TEST_F(Ventana, StartsWithTheStoredLinkAndBoardSettings) {
  const enlace::EnlacePLC& plc = f->CurPLC1;
  int datos = 0, estado = 0, control = 0;
  f->Inves1.Encargar([&](io::TInves& inves) {
    datos = inves.PuertoDatos();
    estado = inves.PuertoEstado();
    control = inves.PuertoControl();
  });
  f->Enlace().Hilo().Vaciar();

  const struct {
    const char* ajuste;
    int valor, esperado;
  } casos[] = {
      {"CurPLC1.Paridad", plc.Paridad(), io::tpPar},
      {"CurPLC1.NBits", plc.NBits(), io::nb7},
      {"CurPLC1.NBitsStop", plc.NBitsStop(), io::bs2},
      {"CurPLC1.PuertoSerie", plc.PuertoSerie(), io::psCom2},
      {"CurPLC1.Velocidad", plc.Velocidad(), io::vp9600},
      {"CurPLC1.Espera", plc.Espera(), 200},
      {"CurPLC1.ModoPLC", plc.ModoPLC(), io::mpMonitor},
      {"Inves1.PuertoDatos", datos, 0x378},
      {"Inves1.PuertoEstado", estado, 0x379},
      {"Inves1.PuertoControl", control, 0x37A},
  };
  for (const auto& c : casos) EXPECT_EQ(c.valor, c.esperado) << c.ajuste;
  EXPECT_EQ(f->Inves1.BaseHexLPT1(), "378");
  EXPECT_FALSE(plc.Conectado());
}

// A PLC that answers 150 ms after each command: within the 200 ms the
// window starts with, beyond the component's own 100.
TEST_F(ConDispositivos, APLCAnsweringAfter150msConnectsWithTheStartTimeOut) {
  ASSERT_TRUE(Reposo());
  emulador->Falla(plc::FallaPLC::kRetardo, 150);
  prueba::Cajas cajas(*f, 0);
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  const auto duracion = std::chrono::steady_clock::now() - inicio;

  EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
  EXPECT_EQ(f->Label21->text(), "Modelo: CQM1/CPM1");
  EXPECT_EQ(f->Label31->text(), QString::fromUtf8("Estado: comunicación correcta"));
  EXPECT_EQ(emulador->Forzados(0), 0xFF) << "all eight detectors reached the PLC";
  EXPECT_EQ(emulador->Palabra(0) & 0xFF, 0xA5);
  // SC, MM, TS and the eight forced bits, each answered late.
  EXPECT_GE(duracion, std::chrono::milliseconds(11 * 150)) << "the replies were late";

  emulador->PonerPalabra(100, 0x0001);  // the late PLC drives the rig
  EXPECT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] < 160; }));
  EXPECT_TRUE(cajas.Textos().isEmpty()) << cajas.Textos().join(" | ").toStdString();
}

}  // namespace
