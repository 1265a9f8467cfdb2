// The PLC link over Modbus: the rig as a Modbus server (io/modbus_servidor.h)
// in the PLC slot of the cycle, its settings, and the protocol the PLC
// button connects with.
//
// Threads: the server is served by a HiloIntercambio of its own, as a
// polled device whose every poll waits a few milliseconds for the PLC
// (io::ServidorModbus::Atender). It is not the window's exchange thread: a
// Host Link or board job may take hundreds of milliseconds, which a Modbus
// client must not wait for, and the server's waits must not delay those
// jobs. The cycle reads the coils and hands the detectors to the server's
// map without waiting. A failure of the server (the listening socket or
// the line lost) and the PLC's silence beyond the time-out reach the cycle
// as the source's Error(), as a Host Link or board failure does.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/Curserie.h"
#include "io/linea_serie.h"
#include "io/modbus_servidor.h"
#include "io/tramas_observadas.h"
#include "link/fuente.h"
#include "link/hilo.h"

namespace enlace {

// How the PLC button drives the rig: Host Link to a real PLC, Modbus RTU
// or TCP, or Host Link to the CQM1 simulated inside the program.
enum class Protocolo { kHostLink, kModbusRtu, kModbusTcp, kCQM1Simulado };
// Host Link, to a real PLC or to the simulated one.
inline bool EsHostLink(Protocolo p) {
  return p == Protocolo::kHostLink || p == Protocolo::kCQM1Simulado;
}

// The Modbus settings and the protocol choice, as the communications dialog
// edits them; one plain record, kept beside AjustesPLC. Modbus RTU runs on
// the serial port of AjustesPLC with a line of its own (always 8 data
// bits): Host Link and Modbus RTU expect different formats from the same
// port.
struct AjustesModbus {
  Protocolo protocolo = Protocolo::kHostLink;
  // Modbus TCP: where to listen and the unit id answered.
  std::string direccion = "127.0.0.1";
  int puerto = 5020;  // 0 takes any free port (for tests)
  int unidad = 1;
  // A TCP client that sends no request for this long is closed, so that a
  // PLC switched off without closing frees its place; 0 never closes one.
  // Up to an hour.
  int inactividad_ms = 60'000;
  // Modbus RTU: the slave address answered and the line format.
  int esclavo = 1;
  io::TVelocidadPuerto velocidad = io::vp9600;
  io::TParidad paridad = io::tpPar;
  io::TBitsStop stop = io::bs1;
  // The longest time without a request before the link is given up with
  // an error; 0 never gives up (a Modbus PLC may poll slowly).
  int sin_peticiones_ms = 0;
  // Modbus TCP: the addresses of the clients (the PLC's) never closed to
  // make room for another, each in its usual form.
  std::vector<std::string> fijos;
  bool operator==(const AjustesModbus&) const = default;
};

// "[DIRECCIÓN:]PUERTO" as given to --modbus-tcp: an IPv4 address ("localhost"
// stands for 127.0.0.1; 127.0.0.1 when none is given) and a port from 1 to
// 65535. Anything else raises io::ErrorMaqueta with a Spanish message.
struct DireccionTcp {
  std::string direccion = "127.0.0.1";
  int puerto = 5020;
  bool operator==(const DireccionTcp&) const = default;
};
DireccionTcp LeerDireccionTcp(std::string_view texto);
// The address part alone, by the same rules: the address in its usual form.
std::string LeerDireccionIPv4(std::string_view texto);

// The fixed client addresses as typed: IPv4 addresses separated by commas
// or blanks ("localhost" stands for 127.0.0.1), at most kMaximoFijos; each
// comes back in its usual form, once. Anything else raises io::ErrorMaqueta
// with a Spanish message naming what is wrong.
inline constexpr std::size_t kMaximoFijos = 16;
std::vector<std::string> LeerDireccionesFijas(std::string_view texto);
// As the dialog and the settings file show them: "127.0.0.1, 192.168.1.10".
std::string TextoDireccionesFijas(const std::vector<std::string>& direcciones);

// The line format of the RTU settings as it is usually written: "9600 8E1".
std::string FormatoLinea(const AjustesModbus& a);

class EnlaceModbus {
 public:
  using CrearLinea = std::function<std::unique_ptr<io::LineaSerie>()>;

  // How long each poll of the server waits for the PLC at most: what a
  // stop waits for.
  static constexpr std::chrono::milliseconds kEsperaServidor{5};

  // `contexto` is the serving thread's, as for HiloIntercambio;
  // `crear_linea` gives the serial line of each RTU server; every server
  // tells `tramas` (null: nothing) its requests and replies, for the frame
  // monitor, and it must outlive this object.
  explicit EnlaceModbus(QObject* contexto, CrearLinea crear_linea = &io::CrearLineaTermios,
                        io::ObservadorTramas* tramas = nullptr);
  // Stops serving, then destroys the server.
  ~EnlaceModbus();
  EnlaceModbus(const EnlaceModbus&) = delete;
  EnlaceModbus& operator=(const EnlaceModbus&) = delete;

  // Settings, on the window's thread. While serving only the time-out may
  // change; anything else raises. Values out of range raise too, and then
  // nothing changes.
  const AjustesModbus& Ajustes() const { return ajustes_; }
  void PonerAjustes(const AjustesModbus& ajustes);

  // A server for `ajustes` (TCP or RTU; for RTU on `puerto`), serving when
  // it returns; raises io::ErrorMaqueta with the server's message. Any
  // thread: it uses no member but the line factory.
  // `dispositivo`, when given, is opened for RTU instead of the COM port.
  std::unique_ptr<io::ServidorModbus> Crear(const AjustesModbus& ajustes, io::TPuertoSerie puerto,
                                            const std::string& dispositivo = "") const;
  // Window's thread: `servidor` becomes the one the source works with, and
  // the serving thread starts serving it.
  void Poner(std::unique_ptr<io::ServidorModbus> servidor);
  // Stops serving and destroys the server, if any: waits for the poll under
  // way (kEsperaServidor, plus a reply being written to an RTU line).
  void Detener();
  bool Sirviendo() const { return servidor_ != nullptr; }
  // The server in use, or null.
  io::ServidorModbus* Servidor() const { return servidor_.get(); }
  // The TCP port listened on, or 0 when no TCP server runs.
  int PuertoEscucha() const;

  // The source of the PLC slot while a Modbus protocol is chosen.
  enlace::Fuente& Fuente();
  // The thread that serves.
  HiloIntercambio& Hilo() { return hilo_; }
  // After the session's pause: forgets a failure of that time and counts
  // the PLC's silence from now.
  void DescartarError();

 private:
  class FuenteModbus;

  CrearLinea crear_linea_;
  io::ObservadorTramas* tramas_;
  AjustesModbus ajustes_;
  // The time-out for a silent PLC, read by the serving thread.
  std::atomic<int> sin_peticiones_ms_{0};
  std::unique_ptr<io::ServidorModbus> servidor_;
  std::unique_ptr<FuenteModbus> fuente_;
  HiloIntercambio hilo_;  // last: stopped first
};

// The panel captions of Modbus mode: the wire addresses of the map.
Rotulos RotulosModbus();

// What the status box and the "Comunicación:" button show while a server
// of `ajustes` runs: the protocol, then where it listens (TCP, on
// `puerto_tcp`) or the slave and line (RTU, on `puerto_serie`). Only those
// three fields are set.
VistaModo VistaModbus(const AjustesModbus& ajustes, int puerto_tcp,
                      const std::string& puerto_serie);

}  // namespace enlace
