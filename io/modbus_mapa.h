// Under the Modbus servers: the map they share with the rig, and the path of
// one request, from its bytes to the bytes of its reply. The request is
// delimited and checked here (its length from its function, as libmodbus
// delimits one; the CRC over RTU; the unit); libmodbus then builds the
// reply against the map and writes it to one end of a socket pair kept for
// the purpose, whence it is read back at once. Nothing on this path waits
// on a peer, and it makes no system call but that write and read. The
// servers and the fuzz target use it; the rig goes through ServidorModbus.
#pragma once

#include <modbus.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "io/modbus_servidor.h"

namespace io {

// The libmodbus mapping of the rig (see io/modbus_servidor.h) behind one
// lock; its tables are members, so it allocates nothing. Thread-safe.
class MapaModbus {
 public:
  MapaModbus();
  MapaModbus(const MapaModbus&) = delete;
  MapaModbus& operator=(const MapaModbus&) = delete;

  SalidasModbus Salidas() const;
  DetectoresModbus Detectores() const;
  void PonerDetectores(const DetectoresModbus& detectores);

 private:
  friend class TraductorModbus;
  // modbus_reply on the map, then both views of the outputs made equal
  // again after a write through one of them.
  int Responder(modbus_t* ctx, const std::uint8_t* peticion, std::size_t longitud);

  mutable std::mutex mutex_;
  std::uint8_t bobinas_[kSalidasModbus] = {};
  std::uint8_t discretas_[kDetectoresModbus] = {};
  std::uint16_t registro_ = 0;
  std::uint16_t registro_entrada_ = 0;
  modbus_mapping_t mapa_;
};

enum class TransporteModbus { kTcp, kRtu };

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

// One libmodbus context and its socket pair, for one thread at a time.
class TraductorModbus {
 public:
  // `unidad`: the unit id (TCP) or slave address (RTU) answered, 1 to 247.
  // Raises ErrorMaqueta when libmodbus cannot make the context or the
  // process is out of descriptors.
  TraductorModbus(TransporteModbus transporte, int unidad);
  ~TraductorModbus();
  TraductorModbus(const TraductorModbus&) = delete;
  TraductorModbus& operator=(const TraductorModbus&) = delete;

  // TCP: `datos` is one whole frame as LongitudTramaTcp delimits it; a
  // frame whose contents do not fill it exactly gets exception 03.
  // RTU: the bytes gathered from the line so far; the request at their
  // front, once complete, is dealt with and `consumidos` says where the
  // next one starts. Never raises.
  Tramitacion Tramitar(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n);

 private:
  int AnalizarTcp(const std::uint8_t* datos, std::size_t n, Tramitacion& t);
  int AnalizarRtu(const std::uint8_t* datos, std::size_t n, Tramitacion& t);
  std::string Excepcion(const std::uint8_t* peticion, int codigo);
  std::string ExcepcionSinFuncion(const std::uint8_t* peticion);
  std::string Recoger();
  bool Nuestra(int unidad) const;

  TransporteModbus transporte_;
  int unidad_;
  modbus_t* ctx_ = nullptr;
  int lado_libmodbus_ = -1;  // the context's socket: libmodbus writes the reply here
  int lado_nuestro_ = -1;    // and it is read here
};

}  // namespace io
