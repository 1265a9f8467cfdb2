// The connection modes with no window at all: what each mode button asks
// the controls to show, and a whole PLC session driven from the cycle
// alone, as a program without a window would run it.
#include "link/modos.h"

#include <gtest/gtest.h>

#include "comun.h"

namespace {

using prueba::Trama;

class Modos : public prueba::Enlace {
 protected:
  enlace::Modos& M() { return enlace->ModosConexion(); }
  // Runs cycles, letting the exchange thread read between them, until
  // `condicion` holds.
  bool CiclosHasta(const std::function<bool()>& condicion) {
    return prueba::Esperar([&] {
      Ciclo();
      return condicion();
    });
  }
};

TEST_F(Modos, EachButtonAsksForItsModesView) {
  const enlace::VistaModo inves = M().BotoninvesClick();
  EXPECT_EQ(inves.modelo, "Modelo: Investronica");
  EXPECT_EQ(inves.estado, "Estado: Conexión en LPT1");
  EXPECT_EQ(inves.puerto, "LPT1     ");
  EXPECT_EQ(inves.puerto_activo, true);
  EXPECT_EQ(inves.demo, false);
  ASSERT_TRUE(inves.rotulos);
  EXPECT_EQ(inves.rotulos->titulo_entradas, "Salidas Inves");
  EXPECT_TRUE(e.ModoInves);
  EXPECT_FALSE(e.ModoManual);

  e.SalidasLeidas.fill(true);
  const enlace::VistaModo manual = M().BotonManualClick();
  EXPECT_EQ(manual.modelo, "Modelo: Simulador");
  EXPECT_EQ(manual.estado, "Estado: Manual");
  EXPECT_EQ(manual.puerto, "Nula    ");
  EXPECT_EQ(manual.puerto_activo, false);
  EXPECT_EQ(manual.demo, true);
  EXPECT_FALSE(manual.manual_pulsado);
  ASSERT_TRUE(manual.rotulos);
  EXPECT_EQ(manual.rotulos->titulo_entradas, "Detectores");
  EXPECT_EQ(e.SalidasLeidas, enlace::Senales{}) << "the next cycle refreshes the panel";
  EXPECT_TRUE(M().FallaEnCiclo().manual_pulsado);
}

TEST_F(Modos, AWindowlessSessionWithThePLC) {
  e.Posiciones = {160, 80, 80, 80};  // place 1
  Ciclo();
  bool hecho = false;
  const enlace::VistaModo inicio =
      M().BotonSerieClick([&](enlace::VistaModo v, std::optional<std::string> error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(v.modelo, "Modelo: CQM1/CPM1");
        EXPECT_EQ(v.estado, "Estado: comunicación correcta");
        hecho = true;
      });
  EXPECT_EQ(inicio.puerto, "COM2      ");
  EXPECT_TRUE(M().Conectando());
  ASSERT_TRUE(prueba::Esperar([&] { return hecho; }));
  EXPECT_FALSE(M().Conectando());
  EXPECT_EQ(esperas, (std::vector<int>{200, 200, 100, 200}));
  EXPECT_EQ(emulador->Palabra(0), 0xA5) << "the rig's detectors sent on connecting";

  emulador->PonerPalabra(100, 0x0001);  // coil S0: A toward 0
  ASSERT_TRUE(CiclosHasta([&] { return emulador->Palabra(0) == 0xA6; }))
      << "D1 reaches the PLC once A is at 0";
  EXPECT_EQ(e.Posiciones[sim::A], 0);

  emulador->BorrarRecibido();
  M().BotonManualClick();
  ASSERT_TRUE(prueba::Esperar([&] { return !enlace->PLC().Conectado(); }));
  EXPECT_NE(Recibido().find(Trama("@00KC", "48")), std::string::npos) << "forced bits cancelled";
  EXPECT_EQ(emulador->Forzados(0), 0);
  EXPECT_TRUE(e.ModoManual);
}

TEST_F(Modos, LeavingTheProgramClosesTheLinkAndSetsTheBoardIdle) {
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  M().BotoninvesClick();  // closes the PLC link on the way
  M().BotonSerieClick({});
  ASSERT_TRUE(prueba::Esperar([&] { return !M().Conectando(); }));
  // The board mode ended with the connection; enter it again beside the link.
  e.ModoInves = true;
  registros->BorrarEscrituras();
  emulador->BorrarRecibido();
  M().CerrarAlSalir();
  EXPECT_FALSE(enlace->PLC().Conectado()) << "done when CerrarAlSalir returns";
  EXPECT_NE(Recibido().find(Trama("@00KC", "48")), std::string::npos);
  const auto escrituras = registros->Escrituras();
  ASSERT_FALSE(escrituras.empty()) << "the board's idle sequence";
  EXPECT_EQ(escrituras.back().direccion, 0x37A);
}

}  // namespace

namespace {

// A PLC that does not take the link: the fixed message, then the port, its
// line and what came back, as the frame monitor would have shown it.
TEST_F(Modos, AConnectionThatFailsSaysThePortTheLineAndTheCause) {
  const struct {
    plc::FallaPLC falla;
    const char* causa;
  } casos[] = {
      {plc::FallaPLC::kSilencio, "el autómata no contestó en 100 ms"},
      {plc::FallaPLC::kFcsErroneo, "la respuesta llegó con el FCS mal"},
      {plc::FallaPLC::kBasura, "lo que llegó no es una respuesta del autómata"},
  };
  enlace->PLC().SetEspera(100);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.causa);
    emulador->Falla(c.falla);
    std::optional<std::string> error;
    bool hecho = false;
    M().BotonSerieClick([&](enlace::VistaModo, std::optional<std::string> fallo) {
      error = std::move(fallo);
      hecho = true;
    });
    ASSERT_TRUE(prueba::Esperar([&] { return hecho; }));
    ASSERT_TRUE(error);
    const std::string inicio = "No existe Conexión\rConecta primero\rCOM2 (" +
                               emulador->RutaEsclavo() + "), 9600 baudios 7E2: ";
    EXPECT_EQ(error->rfind(inicio, 0), 0u) << *error;
    EXPECT_NE(error->find(c.causa), std::string::npos) << *error;
    EXPECT_FALSE(e.ModoSerie);
    emulador->Normal();
  }
}

}  // namespace
