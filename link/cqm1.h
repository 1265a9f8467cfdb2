// The CQM1 simulated inside the program: a plc::CQM1 running the student's
// program on the steady clock, reached through a serial line of its own
// (LineaCQM1) that carries the same Host Link frames as a cable to a real
// CQM1, so that the PLC button, the frame monitor and every message behave
// as with the real PLC. The program window reads its memory and loads
// programs on the window's thread while the line is used on the exchange
// thread; one lock keeps them apart, and whoever takes it first runs the
// scans due by then.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/linea_serie.h"
#include "plc/cqm1.h"
#include "plc/programa.h"

namespace enlace {

// What the communications dialog chooses for the simulated CQM1.
struct AjustesCQM1 {
  std::string programa;      // the mnemonic file the PLC button loads
  bool ritmo_linea = false;  // every character takes its time, as on the cable
  bool operator==(const AjustesCQM1&) const = default;
};

class CQM1Simulado {
 public:
  using Reloj = std::chrono::steady_clock;

  CQM1Simulado();

  // Window's thread.
  const AjustesCQM1& Ajustes() const { return ajustes_; }
  // Whether the line paces its characters: what the line reads when it
  // opens, on the exchange thread.
  bool RitmoLinea() const { return ritmo_linea_.load(); }
  // A new file chosen here is what the next PLC button loads, even over a
  // program loaded from the program window.
  void PonerAjustes(const AjustesCQM1& ajustes);

  // Reads a program and, when it has no error, loads it: it starts afresh
  // at the next scan, as on a switch from PROGRAM to RUN. With errors the
  // program running goes on. The reader's errors and warnings come back.
  plc::ProgramaLeido CargarTexto(const std::string& texto, const std::string& nombre);
  plc::ProgramaLeido CargarFichero(const std::string& ruta);
  // The name of the program loaded ("" for none).
  std::string Nombre() const;
  // The read of the program loaded, with the reader's warnings (nothing
  // before one is): what a practice's check grades.
  std::optional<plc::ProgramaLeido> Cargado() const;
  bool TienePrograma() const;
  // Whether the PLC button, with `fichero` chosen in the settings, keeps
  // the program the PLC has: the one of that file, or the one the program
  // window loaded since the file was chosen (the text being edited is the
  // program).
  bool ConservaPrograma(const std::string& fichero) const;

  plc::ModoPLC Modo() const;
  void PonerModo(plc::ModoPLC modo);

  // What a view of the PLC shows, copied at one moment.
  struct Vista {
    plc::Memoria memoria;
    std::vector<plc::Automata::TemporizadorOContador> temporizadores;
    std::uint64_t ciclos = 0;
    plc::ModoPLC modo = plc::ModoPLC::kRun;
    bool en_marcha = false;
  };
  Vista Mirar() const;

  // Runs `f` with the PLC, its scans up to now done, under the lock.
  void Con(const std::function<void(plc::CQM1&, std::int64_t ahora_us)>& f);

  // Microseconds on the PLC's clock.
  std::int64_t Ahora() const;

 private:
  void AvanzarHastaAhora() const;

  mutable std::mutex mutex_;
  mutable plc::CQM1 cqm1_;
  std::string nombre_;
  bool de_texto_ = false;  // loaded from a text, not from its file
  std::optional<plc::ProgramaLeido> cargado_;
  AjustesCQM1 ajustes_;  // window's thread
  std::atomic<bool> ritmo_linea_{false};
  const Reloj::time_point inicio_ = Reloj::now();
};

// The line to the simulated CQM1. Commands are cut from the bytes written
// as the CQM1's port cuts them; each is served after the next scan that
// follows its arrival (at once while no program runs), and its reply comes
// back byte by byte: all at once, or paced as the line's settings would
// pace it on a cable. Exchange thread only.
class LineaCQM1 : public io::LineaSerie {
 public:
  explicit LineaCQM1(CQM1Simulado& cqm1);

  void Abrir(const io::AjustesLinea& ajustes) override;
  void Escribir(std::string_view bytes) override;
  std::optional<char> LeerByte(int espera_ms) override;
  void Descartar() override;
  void Cerrar() noexcept override;

 private:
  struct Orden {
    std::string linea;
    std::int64_t llegada;  // microseconds
  };
  struct Byte {
    char c;
    std::int64_t llega;  // when it has finished arriving here
  };
  void Servir(plc::CQM1& cqm1, std::int64_t ahora);
  std::optional<std::int64_t> Proximo(const plc::CQM1& cqm1) const;

  CQM1Simulado& cqm1_;
  plc::Receptor receptor_;
  bool abierta_ = false;
  std::int64_t caracter_us_ = 0;  // 0: not paced
  std::int64_t emision_libre_ = 0;
  std::deque<Orden> ordenes_;
  std::deque<Byte> salida_;
};

// The Host Link component's line: the serial port, or the simulated CQM1's
// line when that protocol is chosen. The choice changes only while closed.
class LineaElegida : public io::LineaSerie {
 public:
  LineaElegida(std::unique_ptr<io::LineaSerie> puerto, std::unique_ptr<io::LineaSerie> cqm1);
  void ElegirCQM1(bool cqm1) { cqm1_elegida_ = cqm1; }
  bool CQM1Elegida() const { return cqm1_elegida_; }

  void Abrir(const io::AjustesLinea& ajustes) override;
  void Escribir(std::string_view bytes) override { Abierta().Escribir(bytes); }
  std::optional<char> LeerByte(int espera_ms) override { return Abierta().LeerByte(espera_ms); }
  void Descartar() override { Abierta().Descartar(); }
  void Cerrar() noexcept override;

 private:
  io::LineaSerie& Abierta();

  std::unique_ptr<io::LineaSerie> puerto_;
  std::unique_ptr<io::LineaSerie> cqm1_;
  std::atomic<bool> cqm1_elegida_{false};
  io::LineaSerie* abierta_ = nullptr;
};

}  // namespace enlace
