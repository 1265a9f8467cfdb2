// The exchange with the two devices: the outputs read from the PLC's
// channel or the board's inputs, the detectors written to them, and the
// captions of each mode. The PLC is the emulator on a pseudo-terminal, the
// board a simulated register file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "comun.h"

namespace {

using enlace::ColorFondo;
using prueba::Trama;
using sim::cl3DLight;
using Salidas = std::array<bool, 10>;

constexpr Salidas kSalidasIniciales{0, 1, 0, 1, 1, 0, 1, 0, 0, 0};  // S1, S3, S4, S6
const std::string kLecturaCanal0100 = Trama("@00RR01000001", "40");

class ModoPLC : public prueba::ConPLC {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Conectar());
    e.ModoManual = false;
    e.ModoSerie = true;
  }
};

// What a word of channel 0100 makes of the start outputs.
struct CasoPalabra {
  std::uint16_t palabra;
  bool cambia;
  Salidas salidas;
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
    emulador.PonerPalabra(100, caso.palabra);
    emulador.BorrarRecibido();

    EXPECT_EQ(intercambio->ActualizarSalidas(), caso.cambia);
    EXPECT_EQ(e.Salidas, caso.salidas);
    EXPECT_EQ(Recibido(), kLecturaCanal0100) << "one read of channel 0100";
    if (!caso.cambia) continue;
    // The captions show the signals as read, not the outputs the valves keep.
    for (std::size_t k = 0; k < 10; ++k) {
      const bool leida = (caso.palabra >> k) & 1;
      EXPECT_EQ(e.SalidasLeidas[k], leida) << k;
      EXPECT_EQ(ColorFondo(c.RotulosSalidas[k]), leida ? sim::clRed : cl3DLight) << k;
    }
  }
}

TEST_F(ModoPLC, ACoilPulsedForOneCycleFlipsTheValveForGood) {
  emulador.PonerPalabra(100, 0x0001);
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  emulador.PonerPalabra(100, 0x0000);
  EXPECT_TRUE(intercambio->ActualizarSalidas()) << "the image changed back";
  EXPECT_TRUE(e.Salidas[0]);
  EXPECT_FALSE(e.Salidas[1]);
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[0]), cl3DLight);
  EXPECT_EQ(Valvula(0), "A+");
  EXPECT_FALSE(intercambio->ActualizarSalidas());
  EXPECT_TRUE(e.Salidas[0]);
}

TEST_F(ModoPLC, TheChannelReadIsTheOneTypedInTheDialog) {
  sim::PonerCanalSalidasPLC(e, "0010");
  emulador.PonerPalabra(10, 0x0100);
  EXPECT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_EQ(Recibido(), Trama("@00RR00100001", "40"));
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
  const Salidas manual{0, 1, 0, 1, 1, 0, 1, 0, 0, 0};
  const io::EntradasInves placa{1, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // inputs 1 and 9
  const std::uint16_t palabra = 0x0204;                         // S2 and S9
  const Salidas deLaPlaca{1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const Salidas delPLC{0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  registros->PonerEntradas(placa);
  emulador.PonerPalabra(100, palabra);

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
    emulador.BorrarRecibido();

    ASSERT_TRUE(intercambio->ActualizarSalidas());
    const Salidas esperada = caso.gana == 'P' ? delPLC : caso.gana == 'I' ? deLaPlaca : manual;
    EXPECT_EQ(e.SalidasLeidas, esperada);
    EXPECT_EQ(Recibido().empty(), !caso.serie) << "the PLC is read only in PLC mode";
    const std::size_t encendida = caso.gana == 'P' ? 9 : caso.gana == 'I' ? 8 : 1;
    EXPECT_EQ(ColorFondo(c.RotulosSalidas[encendida]), caso.color);
    EXPECT_EQ(ColorFondo(c.RotulosSalidas[7]), cl3DLight);
  }
}

TEST_F(ModoPLC, DetectorsForcedBitByBitIntoChannelZeroInOrder) {
  e.Detectores = {0, 1, 0, 1, 1, 0, 1, 0};  // D1, D3, D4, D6
  intercambio->EscribirDetectoresPLC();
  const std::string esperado = Trama("@00KRCIO 000000", "3C") + Trama("@00KSCIO 000001", "3C") +
                               Trama("@00KRCIO 000002", "3E") + Trama("@00KSCIO 000003", "3E") +
                               Trama("@00KSCIO 000004", "39") + Trama("@00KRCIO 000005", "39") +
                               Trama("@00KSCIO 000006", "3B") + Trama("@00KRCIO 000007", "3B");
  EXPECT_EQ(Recibido(), esperado);
  EXPECT_EQ(emulador.Palabra(0), 0x5A);
  EXPECT_EQ(emulador.Forzados(0), 0xFF) << "bits 8 to 15 are not touched";
  EXPECT_TRUE(plc.Forzado());
}

TEST_F(ModoPLC, AnyOtherChannelGetsOneWordWrite) {
  const struct {
    std::array<bool, 8> detectores;
    std::string trama;
    std::uint16_t palabra;
  } casos[] = {
      {{1, 0, 1, 0, 0, 0, 0, 0}, Trama("@00WR00100005", "41"), 0x0005},
      {{}, Trama("@00WR00100000", "44"), 0x0000},
  };
  e.CanalEntradasPLC = 0x10;  // typed as 0010
  emulador.PonerPalabra(10, 0xFF00);
  for (const auto& caso : casos) {
    emulador.BorrarRecibido();
    e.Detectores = caso.detectores;
    intercambio->EscribirDetectoresPLC();
    EXPECT_EQ(Recibido(), caso.trama);
    EXPECT_EQ(emulador.Palabra(10), caso.palabra) << "bits 8 to 15 written as 0";
  }
  EXPECT_FALSE(plc.Forzado());
}

TEST_F(ModoPLC, OutsideMonitorModeNoDetectorIsWrittenButTheLampsFollow) {
  for (io::TModoPLC modo : {io::mpRun, io::mpProgram}) {
    for (int canal : {0, 0x10}) {
      SCOPED_TRACE(testing::Message() << "mode " << modo << " channel " << canal);
      plc.SetModoPLC(modo);
      e.CanalEntradasPLC = canal;
      e.Detectores = {1, 1, 0, 0, 0, 0, 0, 0};
      emulador.BorrarRecibido();
      intercambio->PublicarDetectores(true);
      EXPECT_EQ(Recibido(), "");
      EXPECT_EQ(c.Lamparas[1]->Color(), sim::clLime);
      e.Detectores = {};
      intercambio->PublicarDetectores(true);
      EXPECT_EQ(c.Lamparas[1]->Color(), cl3DLight);
    }
  }
  EXPECT_EQ(emulador.Forzados(0), 0);
}

TEST_F(ModoPLC, DetectorsGoOutOnlyWhenTheyChanged) {
  e.CanalEntradasPLC = 0x10;
  e.Detectores = {1, 0, 0, 0, 0, 0, 0, 0};
  intercambio->PublicarDetectores(false);
  EXPECT_EQ(Recibido(), "");
  intercambio->PublicarDetectores(true);
  EXPECT_EQ(Recibido(), Trama("@00WR00100001", "45"));
}

TEST_F(ModoPLC, AFailedReadLeavesImageAndOutputsAsTheyWere) {
  emulador.PonerPalabra(100, 0x0001);
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  const auto leidas = e.SalidasLeidas;
  const auto salidas = e.Salidas;
  emulador.Falla(plc::FallaPLC::kFcsErroneo);
  emulador.PonerPalabra(100, 0x0002);
  try {
    intercambio->ActualizarSalidas();
    ADD_FAILURE() << "the wrong FCS went unnoticed";
  } catch (const io::ErrorMaqueta& error) {
    EXPECT_STREQ(error.what(), "Error en la comunicación");
  }
  EXPECT_EQ(e.SalidasLeidas, leidas);
  EXPECT_EQ(e.Salidas, salidas);
}

// --- Captions -------------------------------------------------------------

using Intercambio = prueba::Intercambio;

std::vector<QString> Textos(const auto& rotulos) {
  std::vector<QString> textos;
  for (const QLabel* r : rotulos) textos.push_back(r->text());
  return textos;
}

std::vector<QString> Numerados(const QString& patron, int desde, int cuantos) {
  std::vector<QString> textos;
  for (int k = desde; k < desde + cuantos; ++k) textos.push_back(patron.arg(k));
  return textos;
}

TEST_F(Intercambio, PLCCaptionsNameTheChannelsAsTyped) {
  const struct {
    std::int32_t entradas;
    const char* salidas;
    const char* canalEntradas;
  } casos[] = {{0, "0100", "0000"}, {0x10, "0010", "0010"}, {0x255, "0255", "0255"}};
  e.ModoManual = false;
  e.ModoSerie = true;
  for (const auto& caso : casos) {
    e.CanalEntradasPLC = caso.entradas;
    sim::PonerCanalSalidasPLC(e, caso.salidas);
    intercambio->RotulosModo();
    const QString entradas = QString::fromLatin1(caso.canalEntradas);
    EXPECT_EQ(c.Label9->text(), "Entradas PLC");
    EXPECT_EQ(c.Label24->text(), "(Por el Canal " + entradas + ")");
    EXPECT_EQ(Textos(c.RotulosEntradas), Numerados(entradas + ".0%1", 0, 8));
    EXPECT_EQ(c.Label20->text(), "Salidas PLC");
    EXPECT_EQ(c.Label23->text(), QString::fromUtf8("(A Electroválvulas)"));
    EXPECT_EQ(Textos(c.RotulosSalidas), Numerados(QString(caso.salidas) + ".0%1", 0, 10));
  }
}

TEST_F(Intercambio, BoardCaptionsNumberTheBoardsTerminals) {
  e.ModoManual = false;
  e.ModoInves = true;
  intercambio->RotulosModo();
  EXPECT_EQ(c.Label9->text(), "Salidas Inves");
  EXPECT_EQ(c.Label24->text(), "(Detectores)");
  EXPECT_EQ(Textos(c.RotulosEntradas), Numerados("Salida %1", 1, 8));
  EXPECT_EQ(c.Label20->text(), "Entradas Inves");
  EXPECT_EQ(c.Label23->text(), QString::fromUtf8("(A Electroválvulas)"));
  EXPECT_EQ(Textos(c.RotulosSalidas), Numerados("Entrada %1", 1, 10));
}

TEST_F(Intercambio, WithTwoFlagsSetTheLastCaptionSetStays) {
  const struct {
    bool manual, inves;
    const char* titulo;
  } casos[] = {{true, false, "Detectores"}, {false, true, "Salidas Inves"}};
  for (const auto& caso : casos) {
    e.ModoSerie = true;
    e.ModoManual = caso.manual;
    e.ModoInves = caso.inves;
    intercambio->RotulosModo();
    EXPECT_EQ(c.Label9->text(), caso.titulo);
    EXPECT_NE(c.RotulosSalidas[0]->text(), "0100.00");
  }
}

// --- The controller board -------------------------------------------------

class ModoInves : public prueba::Intercambio {
 protected:
  ModoInves() {
    e.ModoManual = false;
    e.ModoInves = true;
  }
  void Entradas(std::initializer_list<int> altas) {
    io::EntradasInves entradas{};
    for (int n : altas) entradas[static_cast<std::size_t>(n - 1)] = 1;
    registros->PonerEntradas(entradas);
  }
};

TEST_F(ModoInves, InputsNineAndTenDriveHandAndFeederAndDropInTheSameCycle) {
  Entradas({9, 10});
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_TRUE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[8]), sim::clAqua);
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[0]), cl3DLight);

  Entradas({10});
  ASSERT_TRUE(intercambio->ActualizarSalidas());
  EXPECT_FALSE(e.Salidas[8]);
  EXPECT_TRUE(e.Salidas[9]);
  EXPECT_EQ(ColorFondo(c.RotulosSalidas[8]), cl3DLight);
  EXPECT_FALSE(intercambio->ActualizarSalidas());
}

TEST_F(ModoInves, ADetectorChangeRewritesAllEightOutputsAndLeavesNineAndTen) {
  inves.ActivarSalida(9);
  e.Detectores = {0, 1, 0, 1, 0, 0, 0, 0};
  intercambio->PublicarDetectores(true);
  registros->BorrarRegistro();

  e.Detectores[5] = true;  // D5 alone changes
  intercambio->PublicarDetectores(true);
  // Each output call puts the whole pattern on the data register and leaves
  // the control register idle (04); the pattern grows output by output.
  std::vector<io::EscrituraRegistro> esperado;
  for (int k = 1; k <= 8; ++k) {
    const std::uint8_t patron = k < 6 ? 0x0A : 0x2A;
    for (int vez = 0; vez < 2; ++vez) {
      esperado.push_back({0x378, patron});
      esperado.push_back({0x37A, 0x04});
    }
  }
  EXPECT_EQ(registros->Escrituras(), esperado);
  EXPECT_EQ(inves.EstadoSalidas(9), 1);
  EXPECT_EQ(inves.EstadoSalidas(10), 0);

  registros->BorrarRegistro();
  intercambio->PublicarDetectores(false);
  EXPECT_TRUE(registros->Escrituras().empty()) << "nothing while the detectors are steady";
}

}  // namespace
