// The whole CQM1 on a clock the test drives: when its scans run, what the
// operating mode does to the program, and its Host Link port beside them.
#include "plc/cqm1.h"

#include <gtest/gtest.h>

#include "cliente.h"

namespace {

plc::Programa Leer(const char* texto) {
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_TRUE(leido.programa) << (leido.errores.empty() ? "" : leido.errores.front());
  return *leido.programa;
}

// 000.00 copied to 100.00: a scan is seen by its effect on the output.
constexpr char kCopia[] = "LD 000.00\nOUT 100.00\nEND(01)\n";

TEST(CQM1, ScansRunOneEveryCycleFromTheStartAndNotWithoutAProgram) {
  plc::CQM1 cqm1(std::chrono::milliseconds(10));
  cqm1.Avanzar(100);
  EXPECT_EQ(cqm1.Ciclos(), 0u);
  EXPECT_EQ(cqm1.ProximoCiclo(), std::nullopt);
  cqm1.Cargar(Leer(kCopia));
  const struct {
    std::int64_t ms;
    std::uint64_t ciclos;
  } pasos[] = {{100, 1}, {105, 1}, {110, 2}, {135, 4}, {135, 4}, {170, 8}};
  for (const auto& p : pasos) {
    cqm1.Avanzar(p.ms);
    EXPECT_EQ(cqm1.Ciclos(), p.ciclos) << "at " << p.ms;
  }
  EXPECT_EQ(cqm1.ProximoCiclo(), 180);
  // A clock that jumped far goes on from the present, not scan by scan.
  cqm1.Avanzar(10'000'000);
  EXPECT_LE(cqm1.Ciclos(), 8u + plc::CQM1::kCiclosMaximosSeguidos + 1);
  EXPECT_EQ(cqm1.ProximoCiclo(), 10'000'010);
}

TEST(CQM1, ProgramModeStopsItAndTurnsTheOutputsOffAndRunStartsItAgain) {
  plc::CQM1 cqm1;
  cqm1.Cargar(Leer(kCopia));
  cqm1.Datos().PonerBit(plc::Area::kIR, 0, 0, true);
  cqm1.Avanzar(0);
  ASSERT_TRUE(cqm1.Datos().LeerBit(plc::Area::kIR, 100, 0));

  // Through the Host Link port, as the simulator changes the mode.
  ASSERT_TRUE(cqm1.Atender("@00SC0050*"));  // SC 00: PROGRAM
  EXPECT_EQ(cqm1.Modo(), plc::ModoPLC::kProgram);
  EXPECT_FALSE(cqm1.EnMarcha());
  EXPECT_FALSE(cqm1.Datos().LeerBit(plc::Area::kIR, 100, 0)) << "outputs off at once";
  const auto ciclos = cqm1.Ciclos();
  cqm1.Avanzar(100);
  EXPECT_EQ(cqm1.Ciclos(), ciclos) << "no scan in PROGRAM";

  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  cqm1.Avanzar(200);
  EXPECT_EQ(cqm1.Ciclos(), ciclos + 1) << "the first scan at once";
  EXPECT_TRUE(cqm1.Datos().LeerBit(plc::Area::kIR, 100, 0));
  EXPECT_EQ(cqm1.Atender("@00RR0100000140*"), "@00RR00000141*");
}

// The CQM1 manual: switching between PROGRAM and MONITOR cancels the
// forced bits unless the Forced Status Hold Bit (252.11) is ON, and it is
// OFF to begin with. Going from RUN to MONITOR keeps them.
TEST(CQM1, ForcedBitsGoBetweenProgramAndMonitorUnlessTheHoldBitIsOn) {
  plc::CQM1 cqm1;
  cqm1.Cargar(Leer(kCopia));
  const auto forzado = [&] { return cqm1.Datos().Forzados(plc::Area::kIR, 0) != 0; };
  cqm1.PonerModo(plc::ModoPLC::kMonitor);  // from RUN
  ASSERT_EQ(cqm1.Atender(Trama("@00KSCIO 000000")), "@00KS0058*");
  cqm1.PonerModo(plc::ModoPLC::kRun);
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  EXPECT_TRUE(forzado()) << "RUN and MONITOR keep them";
  ASSERT_TRUE(cqm1.Atender("@00SC0050*"));  // PROGRAM
  EXPECT_FALSE(forzado()) << "cancelled on the way to PROGRAM";
  cqm1.PonerModo(plc::ModoPLC::kMonitor);
  ASSERT_EQ(cqm1.Atender(Trama("@00WR00000000")), Trama("@00WR00"));
  cqm1.Avanzar(0);
  EXPECT_FALSE(cqm1.Datos().LeerBit(plc::Area::kIR, 100, 0)) << "a write reaches 000.00 again";

  ASSERT_EQ(cqm1.Atender(Trama("@00KSCIO 025211")), "@00KS0058*");  // the hold bit, forced ON
  ASSERT_EQ(cqm1.Atender(Trama("@00KSCIO 000000")), "@00KS0058*");
  for (const auto modo : {plc::ModoPLC::kProgram, plc::ModoPLC::kMonitor}) {
    cqm1.PonerModo(modo);
    EXPECT_TRUE(forzado());
  }
  cqm1.Avanzar(100);
  EXPECT_TRUE(cqm1.Datos().LeerBit(plc::Area::kIR, 100, 0));
}

}  // namespace
