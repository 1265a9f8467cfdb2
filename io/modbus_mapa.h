// Under the Modbus servers: the map they share with the rig, and the path of
// one request, from its bytes to the bytes of its reply. The request is
// delimited and checked (its length from its function, as libmodbus
// delimits one; the CRC over RTU; the unit), applied to the map and
// answered, all in memory: nothing on this path waits or makes a system
// call. The replies are those libmodbus's modbus_reply gives for the same
// map, byte for byte (the tests hold the two side by side). The servers
// and the fuzz target use this path; the rig goes through ServidorModbus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "io/modbus_servidor.h"
#include "io/modbus_tramas.h"

namespace io {

// The map of the rig (see io/modbus_servidor.h) behind one lock: the ten
// outputs are one word, which coils 0-9 show bit by bit and holding
// register 0 whole, and the detectors another; the operator panel's lamps
// and inputs are two more, from address 16 and in register 1.
// Thread-safe.
class MapaModbus {
 public:
  MapaModbus() = default;
  MapaModbus(const MapaModbus&) = delete;
  MapaModbus& operator=(const MapaModbus&) = delete;

  SalidasModbus Salidas() const;
  DetectoresModbus Detectores() const;
  void PonerDetectores(const DetectoresModbus& detectores);
  // The panel's lamps as the PLC last wrote them, bit k = lamp k; and
  // what it reads of the panel's inputs, bit k = input k.
  std::uint16_t Pilotos() const;
  void PonerPanel(std::uint16_t entradas);

 private:
  friend class TraductorModbus;
  // Applies the request PDU `pdu` (`n` bytes, the function code first, as
  // LongitudPdu delimits it, of a function the map answers) and appends the
  // PDU of its reply, or of its exception, to `respuesta`.
  void Responder(const std::uint8_t* pdu, std::size_t n, std::string& respuesta);
  // Holding register `direccion` (0 or 1) takes `valor`; under the lock.
  void EscribirRegistro(int direccion, int valor);

  mutable std::mutex mutex_;
  std::uint16_t salidas_ = 0;     // bit k = Sk
  std::uint16_t detectores_ = 0;  // bit k = Dk
  std::uint16_t pilotos_ = 0;     // bit k = the panel's lamp k
  std::uint16_t panel_ = 0;       // bit k = the panel's input k
};

enum class ResultadoTrama : int {
  kRespondida,  // a request for this server: the reply is in `respuesta`
  kDifundida,   // an RTU broadcast: applied, never answered
  kAjena,       // a well-formed request for another unit: ignored
  kIncompleta,  // RTU: the request is not all there yet
  kDefectuosa,  // not a request (bad CRC, impossible lengths): dropped
};

struct Tramitacion {
  ResultadoTrama resultado = ResultadoTrama::kIncompleta;
  std::size_t consumidos = 0;  // bytes of `datos` the frame took
  std::string respuesta;
};

// The length of the Modbus TCP frame that starts `datos`, from its MBAP
// header: 0 while fewer than its seven bytes are there, -1 when they cannot
// start a Modbus frame (protocol other than 0, length outside 2 to 254).
int LongitudTramaTcp(const std::uint8_t* datos, std::size_t n);

// The request path of one server: its transport and the unit it answers.
class TraductorModbus {
 public:
  // `unidad`: the unit id (TCP) or slave address (RTU) answered, 1 to 247.
  TraductorModbus(TransporteModbus transporte, int unidad)
      : transporte_(transporte), unidad_(unidad) {}

  // TCP: `datos` is one whole frame as LongitudTramaTcp delimits it; a
  // frame whose contents do not fill it exactly gets exception 03.
  // RTU: the bytes gathered from the line so far; the request at their
  // front, once complete, is dealt with and `consumidos` says where the
  // next one starts. Never raises.
  Tramitacion Tramitar(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n) const;

 private:
  void Tcp(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n, Tramitacion& t) const;
  void Rtu(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n, Tramitacion& t) const;
  bool Nuestra(int unidad) const;

  TransporteModbus transporte_;
  int unidad_;
};

}  // namespace io
