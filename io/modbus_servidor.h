// The rig as a Modbus server (slave), so that any PLC that speaks Modbus TCP
// or Modbus RTU can drive it. libmodbus parses every request and builds its
// reply; the server runs on a thread of its own, and the rig reads the
// outputs and writes the detectors through the thread-safe calls of
// ServidorModbus.
//
// The map (addresses from 0, as they travel on the wire):
//   coils 0-9             S0-S9, read and written by the PLC
//   discrete inputs 0-7   D0-D7
//   holding register 0    S0-S9 as one word, bit k = Sk; bits 10-15 read 0
//                         and whatever is written there is dropped
//   input register 0      D0-D7 as one word, bit k = Dk
// Coils 0-9 and holding register 0 are two views of the same ten outputs:
// a write through either changes both. Any other address gets exception 02
// (illegal data address), a bad quantity or value exception 03; a function
// other than 01-06, 0F, 10, 11, 16 and 17 gets exception 01 (over RTU only
// when it carries no data: otherwise its end cannot be found and it is
// dropped as noise).
//
// Threads: every public call may come from any thread. The constructor
// starts serving before it returns, or raises ErrorMaqueta with the Spanish
// message and starts nothing. The destructor stops serving and joins the
// thread without waiting on any peer (TCP at once; RTU within 50 ms, plus a
// reply still being written to the line).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/Curserie.h"
#include "io/linea_serie.h"

namespace io {

inline constexpr int kSalidasModbus = 10;
inline constexpr int kDetectoresModbus = 8;
using SalidasModbus = std::array<bool, kSalidasModbus>;
using DetectoresModbus = std::array<bool, kDetectoresModbus>;

// Modbus TCP serves this many clients at once; one more is closed at once.
inline constexpr int kClientesModbusTcp = 4;

class MapaModbus;
class TraductorModbus;
enum class ResultadoTrama : int;

struct EstadoModbus {
  std::string error;              // why the server stopped serving; "" while it serves
  int clientes = 0;               // Modbus TCP connections open now
  std::uint64_t peticiones = 0;   // requests for this server (exceptions included)
  std::uint64_t ajenas = 0;       // well-formed requests for another unit, ignored
  std::uint64_t defectuosas = 0;  // frames that were not a request: bad CRC, cut short...
  std::uint64_t rechazados = 0;   // TCP connections closed at once: all places taken
  // Since the last request for this server, or since the start when none came.
  std::chrono::milliseconds sin_peticiones{0};
};

class ServidorModbus {
 public:
  virtual ~ServidorModbus();
  ServidorModbus(const ServidorModbus&) = delete;
  ServidorModbus& operator=(const ServidorModbus&) = delete;

  // The ten outputs as the PLC last wrote them (all off at the start).
  SalidasModbus Salidas() const;
  // What the PLC reads next as discrete inputs and input register 0.
  void PonerDetectores(const DetectoresModbus& detectores);
  EstadoModbus Estado() const;
  // The same as Estado().sin_peticiones: what a time-out for a silent PLC
  // compares.
  std::chrono::milliseconds SinPeticiones() const;

 protected:
  using Reloj = std::chrono::steady_clock;

  ServidorModbus();
  MapaModbus& Mapa() { return *mapa_; }
  // Bookkeeping of the serving thread.
  void Anotar(ResultadoTrama resultado);
  void AnotarClientes(int clientes);
  void AnotarRechazado();
  void Fallar(const std::string& mensaje);

 private:
  std::unique_ptr<MapaModbus> mapa_;
  mutable std::mutex mutex_;  // guards what follows
  EstadoModbus estado_;
  Reloj::time_point ultima_peticion_;
};

struct OpcionesModbusTcp {
  std::string direccion = "127.0.0.1";  // an IPv4 address; "0.0.0.0" is every interface
  int puerto = 5020;                    // 0 takes any free port (see Puerto())
  int unidad = 1;                       // unit id answered, 1 to 247; 0 and 255 are answered too
};

// Listens in the constructor; raises, for instance, "El puerto 5020 ya está
// en uso".
class ServidorModbusTcp final : public ServidorModbus {
 public:
  explicit ServidorModbusTcp(const OpcionesModbusTcp& opciones = {});
  ~ServidorModbusTcp() override;

  // The port listened on (the one chosen by the system when asked for 0).
  int Puerto() const { return puerto_; }

 private:
  struct Conexion;
  void Servir();
  void Bucle(std::vector<Conexion>& conexiones);
  bool Aceptar(std::vector<Conexion>& conexiones);
  bool Atender(Conexion& conexion, short eventos);
  bool Tramitar(Conexion& conexion);

  int escucha_ = -1;
  int despertar_ = -1;  // eventfd: written once to stop the thread
  int puerto_ = 0;
  std::unique_ptr<TraductorModbus> traductor_;
  std::thread hilo_;
};

struct OpcionesModbusRtu {
  AjustesLinea linea = {.dispositivo = "",
                        .baudios = 9600,
                        .bits_datos = 8,
                        .paridad = ParidadLinea::kPar,
                        .bits_stop = 1};
  int esclavo = 1;  // slave address answered, 1 to 247; 0 is the broadcast
};

// The usual settings, 9600 8E1 and slave 1, on the device the COM name
// stands for on this machine (RutaDispositivo).
OpcionesModbusRtu OpcionesModbusRtuEn(TPuertoSerie puerto);

// Opens the line in the constructor (raises "puerto no abierto" or "No se
// pudo configurar el puerto" as the Host Link port does). Requests for
// another slave are ignored; a broadcast (address 0) is applied and never
// answered. A line that fails later stops the server with the line's
// message in Estado().error.
class ServidorModbusRtu final : public ServidorModbus {
 public:
  explicit ServidorModbusRtu(const OpcionesModbusRtu& opciones,
                             std::unique_ptr<LineaSerie> linea = CrearLineaTermios());
  ~ServidorModbusRtu() override;

 private:
  void Servir();
  bool Tramitar(std::vector<std::uint8_t>& trama);
  void DescartarHastaSilencio();

  std::unique_ptr<LineaSerie> linea_;
  std::unique_ptr<TraductorModbus> traductor_;
  std::atomic<bool> parar_{false};
  std::thread hilo_;
};

}  // namespace io
