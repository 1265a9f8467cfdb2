// EmuladorPLC: a Host Link PLC (CQM1 by default) served on a line by a thread
// of its own. Used in-process by tests and benchmarks, and by the program
// maqueta-plc.
//
//   plc::EmuladorPLC emulador;                 // creates a pseudo-terminal
//   setenv("MAQUETA_COM2", emulador.RutaEsclavo().c_str(), 1);
//   emulador.PonerPalabra(100, 0x0015);        // what RR 0100 will read
//   ... a TCurPLC on COM2 talks to it ...
//   emulador.Palabra(0);                       // what WR/KS/KR left there
//   emulador.Falla(plc::FallaPLC::kSilencio);  // and Normal() to clear
//   emulador.CargarPrograma(*io::LeerFicheroPrograma("ciclo.txt").programa, "ciclo.txt");
//
// Every byte received is kept (Recibido) so that a test can compare frames
// byte for byte; EnviarCrudo puts arbitrary bytes on the line. The
// destructor stops the thread and closes the line.
//
// On a pseudo-terminal the emulator behaves as a PLC at the end of a cable:
// while no client holds the line open, nothing it sends reaches anyone, and
// a reply whose host closed the line before it came is lost with it, never
// left for the next program that opens the line.
//
// The program: maqueta-plc [--enlace RUTA] [--dispositivo RUTA] ...; see
// its --help. It reads control lines (OrdenControl) on standard input.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/fichero_programa.h"
#include "plc/cqm1.h"
#include "plc/hostlink_plc.h"
#include "plc/programa.h"

namespace plc {

enum class FallaPLC { kSilencio, kRetardo, kFcsErroneo, kUnidadErronea, kSinRetorno, kBasura };

struct OpcionesEmulador {
  // Empty: create a pseudo-terminal. Else a serial device to serve, set to
  // `baudios` and `formato` (data bits, parity N/E/O, stop bits: "7E2").
  std::string dispositivo;
  int baudios = 9600;
  std::string formato = "7E2";
  int modelo = 0x11;
  ModoPLC modo = ModoPLC::kRun;
  // Keep every byte received for Recibido (tests); the program, which may
  // run for a whole class, keeps nothing.
  bool guardar_recibido = true;
  // A frame left without its CR this long is dropped.
  int silencio_ms = 1000;
  // Pace a pseudo-terminal as a real line of `baudios` and `formato`: every
  // character, both ways, takes its time on the wire. A device paces itself.
  bool ritmo_de_linea = false;
  // The PLC's scan time, in ms. Without a program it passes before each
  // reply; below 0: 10 when pacing the line, 0 otherwise. With a program it
  // is the time from one scan to the next; below 0: 10, and at least 1.
  int ciclo_ms = -1;
};

// Whether `formato` is data bits (5 to 8), parity (N, E, O) and stop bits
// (1, 2), as "7E2".
bool FormatoValido(const std::string& formato);
// The time one character takes on a line of `baudios` and `formato`: a
// start bit, the data bits, the parity bit if any and the stop bits.
std::chrono::nanoseconds TiempoDeCaracter(int baudios, const std::string& formato);

class EmuladorPLC {
 public:
  // Raises std::runtime_error when the line cannot be set up.
  explicit EmuladorPLC(const OpcionesEmulador& opciones = {});
  ~EmuladorPLC();
  EmuladorPLC(const EmuladorPLC&) = delete;
  EmuladorPLC& operator=(const EmuladorPLC&) = delete;

  // The path a client opens: the pseudo-terminal's slave, or the device.
  const std::string& RutaEsclavo() const { return ruta_; }

  std::uint16_t Palabra(int palabra) const;
  void PonerPalabra(int palabra, std::uint16_t valor);
  std::uint16_t Forzados(int palabra) const;
  ModoPLC Modo() const;
  void PonerModo(ModoPLC modo);
  void PonerModelo(int modelo);

  // Switches a fault on; `parametro` is the delay in ms (kRetardo) or the
  // number of junk characters (kBasura, 16 when 0).
  void Falla(FallaPLC falla, int parametro = 0);
  void Normal();

  // The user's program: it runs in RUN and MONITOR mode, one scan each
  // cycle (read the inputs as the host left them, execute, write the
  // outputs), and the Host Link commands that came during a scan are served
  // after it. In PROGRAM mode it stops and the outputs go OFF. `nombre` is
  // what estado shows.
  void CargarPrograma(Programa programa, const std::string& nombre);
  bool TienePrograma() const;
  // Where the lines of "traza on" go, from whichever thread sees the change;
  // without one they are dropped.
  void PonerSalidaTraza(std::function<void(const std::string&)> salida);

  // A control line as maqueta-plc reads them; returns its answer. Besides
  // those of OrdenControl: "programa [FICHERO]" (its warnings follow, each
  // as "aviso: línea N: ..."; a program loaded starts as after PROGRAM →
  // RUN), "traza on|off", and "estado" with the program, the I/O words, the
  // timers and counters.
  std::string Orden(const std::string& linea);

  // Every byte received since the start or the last BorrarRecibido.
  std::string Recibido() const;
  void BorrarRecibido();
  // Waits until Recibido() holds at least `n` bytes, at most `ms`.
  bool EsperarRecibido(std::size_t n, int ms) const;
  // Puts `bytes` on the line as they are.
  void EnviarCrudo(const std::string& bytes);

 private:
  using Reloj = std::chrono::steady_clock;
  // A command line as it came, and the client it came from.
  struct Peticion {
    std::string linea;
    Reloj::time_point llegada;
    unsigned cliente;
  };
  // Reply bytes and when they may go.
  struct Envio {
    std::string bytes;
    Reloj::time_point desde;
    unsigned cliente;
    std::size_t hechos = 0;  // bytes already on the line
  };

  void AbrirPseudoterminal();
  void AbrirDispositivo(const OpcionesEmulador& opciones);
  void Servir();
  bool Leer(Reloj::time_point ahora, std::size_t maximo = 256);
  void AtenderOrdenes(Reloj::time_point ahora);
  void EnviarPendiente(Reloj::time_point ahora);
  std::optional<Reloj::time_point> ProximoPlazo() const;
  void ComprobarCliente();
  void ClienteSeFue();
  void VaciarEntradaDelCliente();
  void DescartarAvisos();
  bool DormirInterrumpible(int ms);
  void Escribir(const std::string& bytes);
  void Despertar();
  void VaciarDespertador();
  std::chrono::milliseconds CicloConPrograma() const;
  std::string OrdenPrograma(const std::string& ruta);
  // With mutex_ held:
  void SincronizarModo();
  void AnotarCambios(Reloj::time_point ahora);
  std::string EstadoPrograma() const;
  // Milliseconds since the start, the PLC's clock.
  std::int64_t Milisegundos(Reloj::time_point t) const;
  void EmitirTraza();

  std::string ruta_;
  bool pseudoterminal_ = false;
  int fd_ = -1;                    // master side, or the device
  int avisos_ = -1;                // inotify on the slave: wakes the thread when a client opens it
  int despertador_[2] = {-1, -1};  // wakes the serving thread to look again
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable llegada_;
  std::mutex escritura_;
  // The PLC itself: its memory, program, scan and Host Link port.
  CQM1 cqm1_;
  PLCHostLink& plc_ = cqm1_.HostLink();
  Fallas fallas_;
  bool guardar_recibido_ = true;
  std::string recibido_;

  // The user's program's name and what the control lines show of it.
  std::string nombre_programa_;
  bool traza_ = false;
  std::function<void(const std::string&)> salida_traza_;
  std::vector<std::string> traza_pendiente_;
  std::array<std::uint16_t, 32> imagen_es_{};  // words 000-015 and 100-115 as last seen
  const Reloj::time_point inicio_ = Reloj::now();

  // Wire time of a character (zero: no pacing) and the scan before a reply.
  std::chrono::nanoseconds caracter_{0};
  std::chrono::milliseconds ciclo_{0};
  int ciclo_pedido_ = -1;

  // Only the serving thread touches these.
  Receptor receptor_;
  Reloj::time_point recepcion_libre_{};  // when the last byte in finished arriving
  Reloj::time_point emision_libre_{};    // when the last byte out finished leaving
  std::deque<Peticion> peticiones_;
  std::deque<Envio> envios_;
  bool hay_cliente_ = false;  // someone holds the line open (always, on a device)
  unsigned cliente_ = 0;      // changes whenever a client comes or goes
  bool en_marcha_ = false;    // a program runs

  std::thread hilo_;
};

}  // namespace plc
