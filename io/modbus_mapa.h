// Under the Modbus servers: the map they share with the rig, and the path of
// one request. libmodbus parses the request from bytes in memory and builds
// the reply against the map; the bytes reach it, and the reply comes back,
// through a socket pair made for the request, so that neither libmodbus nor
// the map's lock ever waits on a peer. The servers and the fuzz
// target use this; the rig goes through ServidorModbus.
#pragma once

#include <modbus.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "io/modbus_servidor.h"

namespace io {

// The libmodbus mapping of the rig (see io/modbus_servidor.h) behind one
// lock. Thread-safe.
class MapaModbus {
 public:
  // Raises ErrorMaqueta when libmodbus cannot allocate it.
  MapaModbus();
  ~MapaModbus();
  MapaModbus(const MapaModbus&) = delete;
  MapaModbus& operator=(const MapaModbus&) = delete;

  SalidasModbus Salidas() const;
  DetectoresModbus Detectores() const;
  void PonerDetectores(const DetectoresModbus& detectores);

 private:
  friend class TraductorModbus;
  // modbus_reply on the map, then both views of the outputs made equal
  // again after a write through one of them.
  int Responder(modbus_t* ctx, const std::uint8_t* peticion, int longitud);

  mutable std::mutex mutex_;
  modbus_mapping_t* mapa_;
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

// One libmodbus context, for one thread.
class TraductorModbus {
 public:
  // `unidad`: the unit id (TCP) or slave address (RTU) answered, 1 to 247.
  // Raises ErrorMaqueta when libmodbus cannot make the context.
  TraductorModbus(TransporteModbus transporte, int unidad);
  ~TraductorModbus();
  TraductorModbus(const TraductorModbus&) = delete;
  TraductorModbus& operator=(const TraductorModbus&) = delete;

  // TCP: `datos` is one whole frame as LongitudTramaTcp delimits it; a
  // frame whose contents do not fill it exactly gets exception 03.
  // RTU: the bytes gathered from the line so far; the request at their
  // front, once complete, is dealt with and `consumidos` says where the
  // next one starts. Raises ErrorMaqueta only when the process is out of
  // descriptors.
  Tramitacion Tramitar(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n);

 private:
  int AnalizarTcp(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion, Tramitacion& t);
  int AnalizarRtu(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion, Tramitacion& t);
  int Analizar(const std::uint8_t* datos, std::size_t n, std::uint8_t* peticion);
  std::string Excepcion(const std::uint8_t* peticion, int codigo);
  std::string ExcepcionSinFuncion(const std::uint8_t* peticion);
  int SinFuncionRtu(const std::uint8_t* datos, std::size_t n, Tramitacion& t);
  std::string Recoger();
  bool Nuestra(int unidad) const;
  void AbrirPar();
  void CerrarPar() noexcept;

  TransporteModbus transporte_;
  int unidad_;
  modbus_t* ctx_ = nullptr;
  // The pair of the request being dealt with.
  int lado_libmodbus_ = -1;  // the context's socket
  int lado_nuestro_ = -1;    // the request goes in here, the reply comes out
};

}  // namespace io
