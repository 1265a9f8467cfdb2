// The rig as a Modbus server (slave), so that any PLC that speaks Modbus TCP
// or Modbus RTU can drive it. Each request is checked and answered in
// memory (io/modbus_mapa.h), with the replies libmodbus gives. The server
// has no thread: its owner calls Atender in a loop, and each call waits a
// bounded time for the sockets or the line, serves what arrived and
// returns, so the owner's thread is free to stop or to run other work
// between calls. The rig reads the outputs and writes the detectors from
// any other thread.
//
// The map (addresses from 0, as they travel on the wire):
//   coils 0-9             S0-S9, read and written by the PLC
//   discrete inputs 0-7   D0-D7
//   holding register 0    S0-S9 as one word, bit k = Sk; bits 10-15 read 0
//                         and whatever is written there is dropped
//   input register 0      D0-D7 as one word, bit k = Dk
//   coils 16-31           the operator panel's lamps, in the panel's order:
//                         coil 16 lights its first lamp
//   discrete inputs 16-31 the panel's inputs (buttons, switches, the
//                         emergency stop), in the panel's order
//   holding register 1    the lamps as one word, bit k = coil 16 + k
//   input register 1      the panel's inputs as one word, bit k =
//                         discrete input 16 + k
// Coils 0-9 and holding register 0 are two views of the same ten outputs:
// a write through either changes both; so are coils 16-31 and holding
// register 1 for the lamps. A request for bits stays inside one block
// (0-9 or 16-31; 0-7 or 16-31): one that crosses into 10-15 gets
// exception 02, as libmodbus gives for any address outside its table. Any other address gets
// exception 02 (illegal data address), a bad quantity or value exception 03; a function other than
// 01-06, 0F, 10, 11, 16 and 17 gets exception 01 (over RTU only when it carries no data: otherwise
// its end cannot be found and it is dropped as noise). So do the codes that name no function, 00
// and 80 to FF; their exception reply keeps the code with its top bit set.
//
// The constructor listens or opens the line, or raises ErrorMaqueta with
// the Spanish message and holds nothing. The destructor closes everything
// at once, without waiting on any peer.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/Curserie.h"
#include "io/linea_serie.h"

namespace io {

inline constexpr int kSalidasModbus = 10;
inline constexpr int kDetectoresModbus = 8;
using SalidasModbus = std::array<bool, kSalidasModbus>;
using DetectoresModbus = std::array<bool, kDetectoresModbus>;
// The operator panel's block of coils and discrete inputs, and the
// registers of each kind (0 the rig's, 1 the panel's).
inline constexpr int kPrimeraDireccionPanel = 16;
inline constexpr int kBitsPanelModbus = 16;
inline constexpr int kRegistrosModbus = 2;

// Modbus TCP serves this many clients at once. When one more connects, the
// one that has gone longest without a request is closed to make room, as
// the Ethernet modules of PLCs do: clients that vanished without closing
// never keep a PLC out. A client from a fixed address (the PLC's, see
// OpcionesModbusTcp::fijos) is never closed to make room for another
// address: a newcomer from elsewhere takes the place of a client that is
// not fixed, or is refused when every place is a fixed client's; one from
// a fixed address takes, failing that, the place of the longest silent
// connection from its own address (the PLC connecting again).
inline constexpr int kClientesModbusTcp = 4;

class MapaModbus;
class ObservadorTramas;
class TraductorModbus;
enum class TransporteModbus;
enum class ResultadoTrama : int;

struct EstadoModbus {
  int clientes = 0;               // Modbus TCP connections open now
  std::uint64_t peticiones = 0;   // requests for this server (exceptions included)
  std::uint64_t ajenas = 0;       // well-formed requests for another unit, ignored
  std::uint64_t defectuosas = 0;  // frames that were not a request: bad CRC, cut short...
  std::uint64_t desalojados = 0;  // TCP clients closed to make room for a new one
  std::uint64_t rechazados = 0;   // TCP clients refused: every place held by a fixed one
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
  // The operator panel's lamps as the PLC last wrote them (bit k = coil
  // 16 + k), and its inputs as the PLC reads them next (bit k = discrete
  // input 16 + k).
  std::uint16_t Pilotos() const;
  void PonerPanel(std::uint16_t entradas);
  EstadoModbus Estado() const;
  // The same as Estado().sin_peticiones: what a time-out for a silent PLC
  // compares.
  std::chrono::milliseconds SinPeticiones() const;

  // Waits up to `espera` for requests, clients and the time-outs of either,
  // and serves what arrived (TCP returns after the first activity; a reply
  // being written to an RTU line may add its time). Raises
  // ErrorMaqueta with the Spanish message when the server can serve no
  // more (the listening socket or the line lost), and again at every later
  // call. One thread at a time; the calls above may come from any other.
  virtual void Atender(std::chrono::milliseconds espera) = 0;

  // Every frame received and reply sent, and why a TCP client was closed,
  // go to `observador` (null: nowhere), for the frame monitor. Set before
  // serving; the observer must outlive the server.
  void Observar(ObservadorTramas* observador) { observador_ = observador; }

 protected:
  using Reloj = std::chrono::steady_clock;

  ServidorModbus();
  MapaModbus& Mapa() { return *mapa_; }
  // Bookkeeping of the serving thread.
  void Anotar(ResultadoTrama resultado);
  void AnotarClientes(int clientes);
  void AnotarDesalojado();
  void AnotarRechazado();
  // Raises the message, and remembers it for the later calls of Atender.
  [[noreturn]] void Fallar(const std::string& mensaje);
  // Raises again what Fallar raised, if anything.
  void ComprobarFallo() const;
  // To the observer, if any: the frame received (`n` bytes, as delimited)
  // and the reply sent to it, if any.
  void Informar(TransporteModbus transporte, const std::string& cliente,
                const std::uint8_t* recibida, std::size_t n, const std::string& respuesta);
  // To the observer, if any: a fault of the traffic, in Spanish.
  void InformarFallo(const std::string& mensaje);

 private:
  std::unique_ptr<MapaModbus> mapa_;
  mutable std::mutex mutex_;  // guards what follows
  EstadoModbus estado_;
  Reloj::time_point ultima_peticion_;
  std::string fallo_;  // serving thread only
  ObservadorTramas* observador_ = nullptr;
};

// A time as the messages write it: "60 s", "1,5 s", "0,25 s".
std::string TextoSegundos(std::chrono::milliseconds tiempo);

struct OpcionesModbusTcp {
  std::string direccion = "127.0.0.1";  // an IPv4 address; "0.0.0.0" is every interface
  int puerto = 5020;                    // 0 takes any free port (see Puerto())
  int unidad = 1;                       // unit id answered, 1 to 247; 0 and 255 are answered too
  // A client that has sent no whole request for this long is closed; 0
  // never closes one for its silence. Up to an hour.
  std::chrono::milliseconds inactividad{60'000};
  // A frame begun and not completed, or replies not taken, for this long:
  // the client is closed, its stream can no longer be trusted. Counted from
  // the frame's first byte, so a client that trickles bytes cannot hold its
  // place either.
  std::chrono::milliseconds plazo_trama{1'000};
  // The IPv4 addresses of the clients never closed to make room for
  // another (see kClientesModbusTcp): the PLC's. An address that is not
  // one raises in the constructor.
  std::vector<std::string> fijos{};
};

// The longest idle time-out a TCP server takes, and its message.
inline constexpr std::chrono::milliseconds kInactividadMaxima{3'600'000};
inline constexpr char kMensajeInactividad[] =
    "El tiempo de inactividad de una conexión Modbus debe estar entre 0 y 3600 s";

// Listens in the constructor; raises, for instance, "El puerto 5020 ya está
// en uso". Atender polls the listening socket and the clients, all
// non-blocking, so that no client can hold up the others.
class ServidorModbusTcp final : public ServidorModbus {
 public:
  explicit ServidorModbusTcp(const OpcionesModbusTcp& opciones = {});
  ~ServidorModbusTcp() override;

  // The port listened on (the one chosen by the system when asked for 0).
  int Puerto() const { return puerto_; }

  void Atender(std::chrono::milliseconds espera) override;

 private:
  struct Conexion;
  // Why a connection is closed.
  enum class Cierre { kNo, kCliente, kCabecera, kTrama, kRespuestas, kInactividad };
  bool Aceptar();
  std::vector<Conexion>::iterator Desalojable(const Conexion& nueva);
  Cierre Servir(Conexion& conexion, short eventos);
  bool Tramitar(Conexion& conexion);
  // When `conexion` is to be closed if nothing happens before.
  Reloj::time_point Plazo(const Conexion& conexion) const;
  void Cerrar(Conexion& conexion, Cierre cierre);

  int unidad_;
  std::vector<std::uint32_t> fijos_;  // in network order
  std::chrono::milliseconds inactividad_;
  std::chrono::milliseconds plazo_trama_;
  int escucha_ = -1;
  int puerto_ = 0;
  std::unique_ptr<TraductorModbus> traductor_;
  std::vector<Conexion> conexiones_;
  // After running out of descriptors, the listening socket rests until then.
  Reloj::time_point pausa_hasta_{};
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
// answered. A line that fails later makes Atender raise the line's
// message.
class ServidorModbusRtu final : public ServidorModbus {
 public:
  explicit ServidorModbusRtu(const OpcionesModbusRtu& opciones,
                             std::unique_ptr<LineaSerie> linea = CrearLineaTermios());
  ~ServidorModbusRtu() override;

  void Atender(std::chrono::milliseconds espera) override;

 private:
  bool Tramitar();

  // A bad frame and what followed it until the line was quiet: told to the
  // observer once the line is quiet.
  void InformarRuido();

  int esclavo_;
  std::unique_ptr<LineaSerie> linea_;
  std::unique_ptr<TraductorModbus> traductor_;
  std::vector<std::uint8_t> trama_;  // the bytes of a request arriving
  bool descartando_ = false;         // after a bad frame, until the line is quiet
  std::vector<std::uint8_t> ruido_;  // the bad frame and what is being discarded
  Reloj::time_point ultimo_byte_{};
};

}  // namespace io
