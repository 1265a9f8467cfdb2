// A CQM1 as a whole: its memory, the user's program and its scan, its Host
// Link port and its operating mode, on a clock the caller drives. The
// emulator serves it on a line; the simulator talks to it through a line of
// its own in the same process; the practice grader reads and writes its
// memory between scans.
//
//   plc::CQM1 cqm1;
//   cqm1.Cargar(*plc::LeerPrograma(texto).programa);
//   cqm1.Avanzar(1000);                       // the scans of the first second
//   auto respuesta = cqm1.Atender("@00RR0100000140*");
//
// The program runs in RUN and MONITOR, one scan every `ciclo` ms: read the
// inputs as they are, execute, write the outputs. PROGRAM mode stops it and
// turns the output words off; going back to RUN or MONITOR starts it again
// as a CQM1 does. A switch between PROGRAM and MONITOR cancels the forced
// bits, unless the Forced Status Hold Bit (252.11) is ON.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plc/automata.h"
#include "plc/hostlink_plc.h"
#include "plc/programa.h"

namespace plc {

class CQM1 {
 public:
  // Scans caught up by one Avanzar at the most: a clock that jumped (a
  // PLC nobody talked to for minutes) goes on from the present instead.
  static constexpr int kCiclosMaximosSeguidos = 1000;

  explicit CQM1(std::chrono::milliseconds ciclo = std::chrono::milliseconds(10));

  // Replaces the program; it starts afresh at the next scan.
  void Cargar(Programa programa);
  bool TienePrograma() const { return automata_.TienePrograma(); }
  const Automata& Programa() const { return automata_; }

  ModoPLC Modo() const { return plc_.Modo(); }
  void PonerModo(ModoPLC modo);
  // A program is loaded and the mode lets it run.
  bool EnMarcha() const { return TienePrograma() && Modo() != ModoPLC::kProgram; }

  std::chrono::milliseconds Ciclo() const { return ciclo_; }
  void PonerCiclo(std::chrono::milliseconds ciclo);
  // Runs every scan due up to `ms`, milliseconds on the caller's clock.
  void Avanzar(std::int64_t ms);
  // When the next scan is due; nothing while no program runs.
  std::optional<std::int64_t> ProximoCiclo() const;
  // Scans run since the start.
  std::uint64_t Ciclos() const { return ciclos_; }

  // One Host Link command line, served now (see PLCHostLink::Atender); a
  // mode change it brings takes effect at once.
  std::optional<std::string> Atender(std::string_view linea);

  PLCHostLink& HostLink() { return plc_; }
  Memoria& Datos() { return plc_.Datos(); }
  const Memoria& Datos() const { return plc_.Datos(); }

 private:
  void SincronizarModo();

  std::chrono::milliseconds ciclo_;
  PLCHostLink plc_;
  Automata automata_{plc_.Datos()};
  ModoPLC modo_visto_ = ModoPLC::kRun;
  bool en_marcha_ = false;
  std::int64_t proximo_ = 0;
  std::uint64_t ciclos_ = 0;
};

}  // namespace plc
