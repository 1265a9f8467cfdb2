// The exchange with a PLC over Host Link, without any thread or Qt: what the
// desktop's exchange thread and the web page both do with the one Host Link
// client (io::TCurPLC) on connecting and at every poll. The caller owns the
// client and the line under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/Curplc.h"
#include "io/tramas.h"
#include "link/intercambio.h"
#include "link/mandos.h"
#include "link/senales.h"

namespace enlace {

// The line and mode settings of the link as the communications dialog
// edits them; the start values are those the main window's form stored.
struct AjustesPLC {
  io::TPuertoSerie puerto = io::psCom2;
  io::TVelocidadPuerto velocidad = io::vp9600;
  io::TParidad paridad = io::tpPar;
  io::TNBits nbits = io::nb7;
  io::TBitsStop stop = io::bs2;
  int espera = 200;  // ms per reply character
  io::TModoPLC modo = io::mpMonitor;
  // A device to open instead of the COM port (a USB adapter); "" for none.
  std::string dispositivo;
  bool operator==(const AjustesPLC&) const = default;
};

// Gives a closed client the settings; an open one keeps its own.
void AplicarAjustes(io::TCurPLC& plc, const AjustesPLC& ajustes);

// The detectors to the PLC's input channel, only in monitor mode: bit by
// bit as forced bits for channel 0 (but those of `respetados`, which the
// student forced by hand), one word write for any other (forced bits keep
// their state whatever a write says).
void EscribirDetectoresPLC(io::TCurPLC& plc, int canal, const Detectores& d,
                           std::uint16_t respetados = 0);

// Forces bit `bit` of IR word `palabra` to `valor` (KS or KR).
void ForzarBit(io::TCurPLC& plc, int palabra, int bit, bool valor);

// How far a connection got.
struct PasosConexionPLC {
  bool conectado = false;
  std::optional<std::string> modelo;  // LeerModelo's text
  std::optional<bool> prueba;         // PruebaComunicacion
  // The status box's two lines, once their step was reached: "Modelo: ...",
  // and "Estado: comunicación correcta" or "Sin comunicación".
  std::optional<std::string> TextoModelo() const;
  std::optional<std::string> TextoEstado() const;
};

// The steps of the PLC connection right after plc.Abrir(): a port that did
// not open raises why; a PLC that did not take the link raises "No existe
// Conexión\rConecta primero\r" and the line's description; then, after
// their waits, the model and the test exchange, and every detector written
// once (EscribirDetectoresPLC). `pasos` holds what was reached when a step
// raises.
void ConectarPLC(io::TCurPLC& plc, int canal, const Detectores& d, std::uint16_t respetados,
                 PasosConexionPLC& pasos);

// The PLC as the exchange's device: S0..S9 from bits 0..9 of the word the
// output channel names, the detectors to the input channel. The channels
// come from the rig state (PonerCanales) before the first exchange and at
// every change; no read of another channel then reaches the PLC. Safe to
// use from two threads; the client only where the exchange runs.
class DispositivoPLC : public Dispositivo {
 public:
  explicit DispositivoPLC(io::TCurPLC& plc) : plc_(plc) {}

  Senales LeerSalidas() override;
  void EscribirDetectores(const Detectores& d) override;

  void PonerCanales(const sim::EstadoMaqueta& e);
  // The whole output word as last read; none since OlvidarSalidas.
  std::optional<std::uint16_t> PalabraSalidas() const;
  void OlvidarSalidas() { palabra_salidas_ = -1; }
  // The bits of each IR word the student forced by hand: the detector
  // writes leave them alone.
  void PonerRespetados(std::map<int, std::uint16_t> mascaras);
  std::uint16_t Respetados(int palabra) const;

 private:
  io::TCurPLC& plc_;
  std::atomic<int> palabra_salidas_{-1};  // -1: none read
  mutable std::mutex mutex_respetados_;
  std::map<int, std::uint16_t> respetados_;
  std::mutex mutex_canales_;
  io::CanalesPLC canales_;  // S0..S9 from `salidas`, the detectors to `entradas`
};

// The operator panel's input bits, in monitor mode only, as forced bits,
// but those the student forced by hand (`dispositivo`'s Respetados).
void EscribirMandosPLC(io::TCurPLC& plc, const DispositivoPLC& dispositivo,
                       const std::vector<BitMando>& bits);

}  // namespace enlace
