// Leaving PLC mode and connecting again at once, over and over: every
// connection to the emulator opens. Error boxes are watched and closed, so
// a failed connection fails the test instead of holding it.
#include <QLabel>
#include <QTest>
#include <string>

#include "comun.h"
#include "io/Curplc.h"

namespace {

TEST(Reconexion, EveryConnectionRightAfterLeavingPLCModeOpens) {
  constexpr int kVeces = 1000;
  prueba::Banco b;
  prueba::Cajas cajas(*b.f, 0);
  std::vector<int> fallidas;
  for (int i = 0; i < kVeces && fallidas.size() < 5; ++i) {
    b.f->BotonSerieClick();
    ASSERT_TRUE(b.EsperarConexion()) << "connection " << i << " never ended";
    b.f->TimerCiclo->stop();
    if (!b.f->CurPLC1.Conectado()) fallidas.push_back(i);
    b.f->BotonManualClick();
    b.EsperarHilo();
  }
  EXPECT_EQ(fallidas, std::vector<int>{}) << "the connections that did not open";
  EXPECT_EQ(cajas.Textos().size(), fallidas.size());

  // And the emulator still answers a client of its own.
  io::TCurPLC otro;
  otro.Abrir();
  EXPECT_TRUE(otro.Conectado());
}

}  // namespace
