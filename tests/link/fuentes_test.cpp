// The device sources on the exchange thread: the outputs read from the
// PLC's channel or the board's inputs, the detectors written to them in
// order, device errors handed to the cycle as values, and a cycle that
// never waits for the line. The PLC is the emulator on a pseudo-terminal,
// the board a simulated register file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "comun.h"
#include "link/inves.h"
#include "link/plc.h"

namespace {

using prueba::SinLecturas;
using prueba::Trama;
using sim::cl3DLight;
using Imagen = std::array<bool, 10>;

constexpr Imagen kSalidasIniciales{0, 1, 0, 1, 1, 0, 1, 0, 0, 0};  // S1, S3, S4, S6

class ModoPLC : public prueba::Enlace {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ConectarPLC()); }
  // The exchange half of one cycle, after a read that saw the PLC as it is.
  enlace::ResultadoCiclo Salidas() {
    Leer(PLC());
    enlace::ResultadoCiclo r;
    r.salidas_cambiadas = enlace->CicloMaqueta().ActualizarSalidas(r);
    return r;
  }
  // Runs `trabajo` with the PLC component on the exchange thread, and waits.
  void EnElHilo(std::function<void(io::TCurPLC&)> trabajo) {
    bool hecho = false;
    enlace->PLC().Encargar(std::move(trabajo), [&](std::optional<std::string> error) {
      EXPECT_FALSE(error) << *error;
      hecho = true;
    });
    ASSERT_TRUE(prueba::Esperar([&] { return hecho; }));
  }
};

// What a word of channel 0100 makes of the start outputs.
struct CasoPalabra {
  std::uint16_t palabra;
  bool cambia;
  Imagen salidas;
  const char* que;
};

const CasoPalabra kPalabras[] = {
    {0x0101, true, {1, 0, 0, 1, 1, 0, 1, 0, 1, 0}, "valve 1 to S0, valves 2-4 keep, S8 on"},
    {0xFD01, true, {1, 0, 0, 1, 1, 0, 1, 0, 1, 0}, "bits 10-15 ignored"},
    {0xFC00, false, kSalidasIniciales, "bits 10-15 alone are no change"},
    {0x0200, true, {0, 1, 0, 1, 1, 0, 1, 0, 0, 1}, "the feeder alone"},
    {0x00AA, true, {0, 1, 0, 1, 0, 1, 0, 1, 0, 0}, "every odd coil"},
    {0x0155, true, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, "every even coil and the hand"},
    {0x03FF, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "both coils of every valve"},
};

TEST_F(ModoPLC, EachWordOfTheOutputChannelDrivesTheOutputsOnce) {
  for (const CasoPalabra& caso : kPalabras) {
    SCOPED_TRACE(caso.que);
    e.Salidas = kSalidasIniciales;
    e.SalidasLeidas = {};
    emulador->PonerPalabra(100, caso.palabra);
    emulador->BorrarRecibido();

    const enlace::ResultadoCiclo r = Salidas();
    EXPECT_EQ(r.salidas_cambiadas, caso.cambia);
    EXPECT_EQ(e.Salidas, caso.salidas);
    EXPECT_EQ(SinLecturas(Recibido()), "") << "nothing but reads of channel 0100";
    EXPECT_NE(Recibido(), "");
    if (!caso.cambia) continue;
    // The captions show the signals as read, not the outputs the valves keep.
    ASSERT_TRUE(r.colores_salidas);
    for (std::size_t k = 0; k < 10; ++k) {
      const bool leida = (caso.palabra >> k) & 1;
      EXPECT_EQ(e.SalidasLeidas[k], leida) << k;
      EXPECT_EQ((*r.colores_salidas)[k], leida ? sim::clRed : cl3DLight) << k;
    }
  }
}

TEST_F(ModoPLC, EveryReadIsTheFrameOfToday) {
  emulador->BorrarRecibido();
  Leer(PLC());
  const std::string lectura = Trama("@00RR01000001", "40");
  const std::string recibido = Recibido();
  ASSERT_GE(recibido.size(), lectura.size());
  for (std::size_t i = 0; i + lectura.size() <= recibido.size(); i += lectura.size()) {
    EXPECT_EQ(recibido.substr(i, lectura.size()), lectura) << "at byte " << i;
  }
}

TEST_F(ModoPLC, ACoilPulsedForOneReadFlipsTheValveForGood) {
  emulador->PonerPalabra(100, 0x0001);
  ASSERT_TRUE(Salidas().salidas_cambiadas);
  emulador->PonerPalabra(100, 0x0000);
  const enlace::ResultadoCiclo r = Salidas();
  EXPECT_TRUE(r.salidas_cambiadas) << "the image changed back";
  EXPECT_TRUE(e.Salidas[0]);
  EXPECT_FALSE(e.Salidas[1]);
  EXPECT_EQ((*r.colores_salidas)[0], cl3DLight);
  EXPECT_EQ(r.rotulos_valvulas[0], "A+");
  EXPECT_FALSE(Salidas().salidas_cambiadas);
  EXPECT_TRUE(e.Salidas[0]);
}

TEST_F(ModoPLC, TheChannelReadIsTheOneTypedInTheDialog) {
  sim::PonerCanalSalidasPLC(e, "0010");
  emulador->PonerPalabra(10, 0x0100);
  Salidas();  // the source learns the channel from the state
  emulador->BorrarRecibido();
  EXPECT_TRUE(Salidas().salidas_cambiadas);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_EQ(SinLecturas(Recibido(), "0010"), "");
  EXPECT_NE(Recibido(), "");
}

// With two mode flags set every source is read and the later one wins:
// manual, then board, then PLC; the captions take the colour of the last
// of manual (yellow), PLC (red) and board (aqua).
struct CasoFuentes {
  bool manual, inves, serie;
  char gana;  // 'M', 'I' or 'P'
  sim::Color color;
};

TEST_F(ModoPLC, WithTwoFlagsSetTheLaterSourceWins) {
  const Imagen manual{0, 1, 0, 1, 1, 0, 1, 0, 0, 0};
  const io::EntradasInves placa{1, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // inputs 1 and 9
  const Imagen deLaPlaca{1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const Imagen delPLC{0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  registros->PonerEntradas(placa);
  emulador->PonerPalabra(100, 0x0204);  // S2 and S9
  Placa().Activar();
  Leer(Placa());
  Leer(PLC());

  const CasoFuentes casos[] = {
      {true, false, true, 'P', sim::clRed},     {false, true, true, 'P', sim::clAqua},
      {true, true, false, 'I', sim::clAqua},    {true, true, true, 'P', sim::clAqua},
      {true, false, false, 'M', sim::clYellow},
  };
  for (const CasoFuentes& caso : casos) {
    SCOPED_TRACE(testing::Message()
                 << "manual " << caso.manual << " inves " << caso.inves << " serie " << caso.serie);
    e.ModoManual = caso.manual;
    e.ModoInves = caso.inves;
    e.ModoSerie = caso.serie;
    e.Salidas = manual;
    e.SalidasLeidas.fill(true);  // differs from every source

    enlace::ResultadoCiclo r;
    ASSERT_TRUE(enlace->CicloMaqueta().ActualizarSalidas(r));
    const Imagen esperada = caso.gana == 'P' ? delPLC : caso.gana == 'I' ? deLaPlaca : manual;
    EXPECT_EQ(e.SalidasLeidas, esperada);
    const std::size_t encendida = caso.gana == 'P' ? 9 : caso.gana == 'I' ? 8 : 1;
    ASSERT_TRUE(r.colores_salidas);
    EXPECT_EQ((*r.colores_salidas)[encendida], caso.color);
    EXPECT_EQ((*r.colores_salidas)[7], cl3DLight);
  }
}

TEST_F(ModoPLC, DetectorsForcedBitByBitIntoChannelZeroInOrder) {
  const enlace::Detectores d{0, 1, 0, 1, 1, 0, 1, 0};  // D1, D3, D4, D6
  PLC().EscribirDetectores(d);
  Escritos(PLC());
  const std::string esperado = Trama("@00KRCIO 000000", "3C") + Trama("@00KSCIO 000001", "3C") +
                               Trama("@00KRCIO 000002", "3E") + Trama("@00KSCIO 000003", "3E") +
                               Trama("@00KSCIO 000004", "39") + Trama("@00KRCIO 000005", "39") +
                               Trama("@00KSCIO 000006", "3B") + Trama("@00KRCIO 000007", "3B");
  EXPECT_EQ(SinLecturas(Recibido()), esperado);
  EXPECT_EQ(emulador->Palabra(0), 0x5A);
  EXPECT_EQ(emulador->Forzados(0), 0xFF) << "bits 8 to 15 are not touched";
}

TEST_F(ModoPLC, EveryDetectorStateReachesThePLCInOrder) {
  // The PLC answers late, so the states pile up while the line is busy.
  e.CanalEntradasPLC = 0x10;
  Salidas();
  emulador->Falla(plc::FallaPLC::kRetardo, 20);
  emulador->BorrarRecibido();
  const std::vector<enlace::Detectores> estados = {{1, 0, 0, 0, 0, 0, 0, 0},
                                                   {1, 1, 0, 0, 0, 0, 0, 0},
                                                   {0, 1, 0, 0, 0, 0, 0, 0},
                                                   {0, 0, 0, 0, 0, 0, 0, 1},
                                                   {0, 0, 0, 0, 0, 0, 0, 0}};
  for (const auto& d : estados) PLC().EscribirDetectores(d);
  Escritos(PLC());
  EXPECT_EQ(SinLecturas(Recibido(), "0100"),
            Trama("@00WR00100001", "45") + Trama("@00WR00100003", "47") +
                Trama("@00WR00100002", "46") + Trama("@00WR00100080", "4C") +
                Trama("@00WR00100000", "44"));
  EXPECT_EQ(emulador->Palabra(10), 0);
}

TEST_F(ModoPLC, AnyOtherChannelGetsOneWordWrite) {
  const struct {
    enlace::Detectores detectores;
    std::string trama;
    std::uint16_t palabra;
  } casos[] = {
      {{1, 0, 1, 0, 0, 0, 0, 0}, Trama("@00WR00100005", "41"), 0x0005},
      {{}, Trama("@00WR00100000", "44"), 0x0000},
  };
  e.CanalEntradasPLC = 0x10;  // typed as 0010
  Salidas();
  emulador->PonerPalabra(10, 0xFF00);
  for (const auto& caso : casos) {
    emulador->BorrarRecibido();
    PLC().EscribirDetectores(caso.detectores);
    Escritos(PLC());
    EXPECT_EQ(SinLecturas(Recibido()), caso.trama);
    EXPECT_EQ(emulador->Palabra(10), caso.palabra) << "bits 8 to 15 written as 0";
  }
}

TEST_F(ModoPLC, OutsideMonitorModeNoDetectorIsWrittenButTheLampsFollow) {
  for (io::TModoPLC modo : {io::mpRun, io::mpProgram}) {
    for (int canal : {0, 0x10}) {
      SCOPED_TRACE(testing::Message() << "mode " << modo << " channel " << canal);
      EnElHilo([modo](io::TCurPLC& plc) { plc.SetModoPLC(modo); });
      e.CanalEntradasPLC = canal;
      Salidas();
      emulador->BorrarRecibido();
      e.Salidas.fill(false);
      e.Posiciones = {0, 0, 80, 80};  // D1, D3, D5, D7: a change
      enlace::ResultadoCiclo r = Ciclo();
      ASSERT_TRUE(r.detectores_cambiados);
      EXPECT_EQ(r.lamparas[1], sim::clLime);
      Escritos(PLC());
      EXPECT_EQ(SinLecturas(Recibido()), "");
      e.Posiciones = {40, 40, 40, 40};
      r = Ciclo();
      EXPECT_EQ(r.lamparas[1], cl3DLight);
      Escritos(PLC());
      EXPECT_EQ(SinLecturas(Recibido()), "");
    }
  }
}

TEST_F(ModoPLC, TheCycleSendsDetectorsOnlyWhenTheyChanged) {
  e.CanalEntradasPLC = 0x10;
  e.Salidas.fill(false);
  e.Posiciones = {160, 40, 40, 40};  // D0 alone
  Salidas();
  emulador->BorrarRecibido();
  ASSERT_TRUE(Ciclo().detectores_cambiados);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Ciclo().detectores_cambiados);
  Escritos(PLC());
  EXPECT_EQ(SinLecturas(Recibido()), Trama("@00WR00100001", "45"));
}

TEST_F(ModoPLC, AFailedReadReachesTheCycleOnceAndLeavesImageAndOutputsAlone) {
  emulador->PonerPalabra(100, 0x0001);
  ASSERT_TRUE(Salidas().salidas_cambiadas);
  const auto leidas = e.SalidasLeidas;
  const auto salidas = e.Salidas;
  emulador->Falla(plc::FallaPLC::kFcsErroneo);
  emulador->PonerPalabra(100, 0x0002);
  enlace::ResultadoCiclo r;
  ASSERT_TRUE(prueba::Esperar([&] {
    r = Ciclo();
    return r.error.has_value();
  })) << "the wrong FCS went unnoticed";
  EXPECT_EQ(*r.error, "Error en la comunicación");
  EXPECT_FALSE(r.salidas_cambiadas);
  EXPECT_FALSE(r.detectores_cambiados) << "the cycle stops at the error";
  EXPECT_EQ(e.SalidasLeidas, leidas);
  EXPECT_EQ(e.Salidas, salidas);
  EXPECT_FALSE(Ciclo().error) << "handed out once";
}

// A PLC that answers after half a second: each read holds the exchange
// thread that long.
class PLCLento : public prueba::Enlace {
 protected:
  void SetUp() override {
    enlace->PLC().SetEspera(5000);
    ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  }
};

TEST_F(PLCLento, TheCycleNeverWaitsForTheLine) {
  emulador->Falla(plc::FallaPLC::kRetardo, 500);
  emulador->BorrarRecibido();
  const std::string lectura = Trama("@00RR01000001", "40");
  // Once the emulator has the request, the thread waits for the reply.
  ASSERT_TRUE(emulador->EsperarRecibido(lectura.size(), 2000));
  const long long lecturas = PLC().Lecturas();
  e.Salidas = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  e.VelocidadGeneral = 1;
  for (int i = 0; i < 20; ++i) Ciclo();
  EXPECT_EQ(e.Posiciones[sim::A], 20) << "twenty steps";
  EXPECT_EQ(PLC().Lecturas(), lecturas) << "all of them while the read was under way";
  emulador->Normal();
}

// --- The controller board -------------------------------------------------

class ModoInves : public prueba::Enlace {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ConectarInves()); }
  void Entradas(std::initializer_list<int> altas) {
    io::EntradasInves entradas{};
    for (int n : altas) entradas[static_cast<std::size_t>(n - 1)] = 1;
    registros->PonerEntradas(entradas);
    Leer(Placa());
  }
  enlace::ResultadoCiclo Salidas() {
    enlace::ResultadoCiclo r;
    r.salidas_cambiadas = enlace->CicloMaqueta().ActualizarSalidas(r);
    return r;
  }
  // The writes to the data register: only the outputs write there.
  std::vector<std::uint8_t> Datos() const {
    std::vector<std::uint8_t> datos;
    for (const io::EscrituraRegistro& w : registros->Escrituras()) {
      if (w.direccion == 0x378) datos.push_back(w.valor);
    }
    return datos;
  }
};

TEST_F(ModoInves, InputsNineAndTenDriveHandAndFeederAndDropInTheSameCycle) {
  Entradas({9, 10});
  enlace::ResultadoCiclo r = Salidas();
  ASSERT_TRUE(r.salidas_cambiadas);
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  EXPECT_EQ((*r.colores_salidas)[8], sim::clAqua);
  EXPECT_EQ((*r.colores_salidas)[0], cl3DLight);

  Entradas({10});
  r = Salidas();
  ASSERT_TRUE(r.salidas_cambiadas);
  EXPECT_FALSE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  EXPECT_EQ((*r.colores_salidas)[8], cl3DLight);
  EXPECT_FALSE(Salidas().salidas_cambiadas);
}

TEST_F(ModoInves, ADetectorChangeRewritesAllEightOutputsAndLeavesNineAndTen) {
  bool hecho = false;
  enlace->Inves().Encargar([](io::TInves& inves) { inves.ActivarSalida(9); },
                           [&](std::optional<std::string>) { hecho = true; });
  ASSERT_TRUE(prueba::Esperar([&] { return hecho; }));
  Placa().EscribirDetectores({0, 1, 0, 1, 0, 0, 0, 0});
  Escritos(Placa());
  registros->BorrarEscrituras();

  Placa().EscribirDetectores({0, 1, 0, 1, 0, 1, 0, 0});  // D5 alone changes
  Escritos(Placa());
  // Each output call puts the whole pattern on the data register; the
  // pattern grows output by output.
  std::vector<std::uint8_t> esperado;
  for (int k = 1; k <= 8; ++k) {
    const std::uint8_t patron = k < 6 ? 0x0A : 0x2A;
    esperado.insert(esperado.end(), {patron, patron});
  }
  EXPECT_EQ(Datos(), esperado);

  int n = 0;
  while (!Ciclo().reposo && ++n < 50) {
  }
  Escritos(Placa());
  registros->BorrarEscrituras();
  for (int i = 0; i < 3; ++i) Ciclo();
  Leer(Placa());
  EXPECT_TRUE(Datos().empty()) << "nothing while the detectors are steady";
}

}  // namespace

namespace {

// In board mode a detector changes, and at once a PLC connection fails and
// board mode comes back: the board gets that state all the same. The
// exchange thread is held meanwhile, so that the state is still waiting
// when the connection detaches the board.
TEST_F(ModoInves, ADetectorStateWaitingWhenAConnectionFailsReachesTheBoard) {
  Placa().EscribirDetectores({0, 1, 0, 1, 0, 0, 0, 0});
  Escritos(Placa());
  registros->BorrarEscrituras();

  std::promise<void> soltar;
  std::shared_future<void> suelto = soltar.get_future().share();
  enlace->Hilo().Encargar([suelto] { suelto.wait(); });
  Placa().EscribirDetectores({0, 1, 0, 1, 0, 1, 0, 0});  // D5 comes on
  emulador->Falla(plc::FallaPLC::kSilencio);
  enlace->PLC().SetEspera(50);
  bool hecho = false;
  std::optional<std::string> error;
  enlace->ModosConexion().BotonSerieClick([&](enlace::VistaModo, std::optional<std::string> fallo) {
    error = std::move(fallo);
    hecho = true;
  });
  soltar.set_value();
  ASSERT_TRUE(prueba::Esperar([&] { return hecho; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("No existe Conexión\rConecta primero\rCOM2 (", 0), 0u) << *error;
  EXPECT_NE(error->find("no contestó en 50 ms"), std::string::npos) << *error;
  EXPECT_TRUE(e.ModoInves) << "board mode comes back";
  Escritos(Placa());
  ASSERT_FALSE(Datos().empty()) << "the waiting state was written";
  EXPECT_EQ(Datos().back(), 0x2A) << "D1, D3 and D5 on the board's outputs 2, 4 and 6";
}

}  // namespace
