// Watching what crosses the line to the device, for the frame monitor.
//
// ObservadorTramas is told every frame sent and received, every failure
// of the exchange (a time-out, a line error), in board mode every register
// access, and in Modbus mode every request and reply of the server. Two decorators report to it
// without the device code knowing: LineaObservada around the serial line of TCurPLC, and
// RegistrosObservados around the registers of TInves. ColaTramas is the
// observer the monitor window uses: a bounded, thread-safe queue that the
// exchange thread fills and the window drains.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/linea_serie.h"
#include "io/modbus_tramas.h"
#include "io/registros.h"

namespace io {

enum class Sentido { kEnviada, kRecibida };

using Instante = std::chrono::steady_clock::time_point;

class ObservadorTramas {
 public:
  virtual ~ObservadorTramas() = default;
  // Bytes that crossed the serial line: a command as written (with its
  // carriage returns), a reply up to and including its CR, or what came of
  // a reply before a time-out. Called on the thread that talks to the
  // device; must not block.
  virtual void Trama(Sentido sentido, std::string bytes, Instante cuando) = 0;
  // A failure of the exchange, in Spanish: a time-out, a line error.
  virtual void Fallo(std::string mensaje, Instante cuando) = 0;
  // One register access of the controller board.
  virtual void Registro(AccesoRegistro acceso, Instante cuando) = 0;
  // A frame of the Modbus server: one it received (a request, or bytes
  // that made none: kRecibida) or the reply it sent to `peticion`
  // (kEnviada). `cliente` is the TCP client's address, "127.0.0.1:40512";
  // "" over RTU. Called on the serving thread; must not block.
  virtual void TramaModbus(Sentido /*sentido*/, std::string /*bytes*/, std::string /*peticion*/,
                           TransporteModbus /*transporte*/, std::string /*cliente*/,
                           Instante /*cuando*/) {}
};

struct EventoTrama {
  enum class Tipo { kTrama, kFallo, kRegistro, kModbus };
  Tipo tipo = Tipo::kTrama;
  Sentido sentido = Sentido::kEnviada;  // kTrama, kModbus
  std::string texto;                    // the bytes (kTrama, kModbus) or the message (kFallo)
  AccesoRegistro acceso{};              // kRegistro
  // kModbus: the request a reply answers, the transport, the TCP client.
  std::string peticion;
  TransporteModbus transporte = TransporteModbus::kTcp;
  std::string cliente;
  Instante cuando{};
};

// Holds the last `capacidad` events until they are taken; older ones are
// dropped and counted, so a window that is closed or slow costs a bounded
// amount of memory. Any thread may add; one thread takes.
class ColaTramas : public ObservadorTramas {
 public:
  static constexpr std::size_t kCapacidadPorDefecto = 4096;
  explicit ColaTramas(std::size_t capacidad = kCapacidadPorDefecto);

  void Trama(Sentido sentido, std::string bytes, Instante cuando) override;
  void Fallo(std::string mensaje, Instante cuando) override;
  void Registro(AccesoRegistro acceso, Instante cuando) override;
  void TramaModbus(Sentido sentido, std::string bytes, std::string peticion,
                   TransporteModbus transporte, std::string cliente, Instante cuando) override;

  // While inactive every event is dropped at once, uncounted.
  void Activar(bool activa) { activa_.store(activa, std::memory_order_relaxed); }
  bool Activa() const { return activa_.load(std::memory_order_relaxed); }

  // Appends every waiting event to `destino`, oldest first; returns how
  // many were dropped for lack of room since the last call.
  std::size_t Sacar(std::vector<EventoTrama>& destino);

  // When the queue was made: the monitor's time zero unless told otherwise.
  Instante Origen() const { return origen_; }

 private:
  void Poner(EventoTrama evento);

  const std::size_t capacidad_;
  const Instante origen_;
  std::atomic<bool> activa_{true};
  std::mutex mutex_;
  std::deque<EventoTrama> cola_;
  std::size_t perdidos_ = 0;
};

// A serial line that reports what passes through it. Each write is one
// frame sent; received bytes are gathered up to each CR into one frame. A
// read that times out reports the bytes gathered so far, if any, as a
// frame, and then a failure ("Sin respuesta en 200 ms" or "Respuesta
// cortada: ..."). Errors of the line are reported and raised again.
// The observer must outlive the line.
class LineaObservada : public LineaSerie {
 public:
  LineaObservada(std::unique_ptr<LineaSerie> linea, ObservadorTramas& observador);

  void Abrir(const AjustesLinea& ajustes) override;
  void Escribir(std::string_view bytes) override;
  std::optional<char> LeerByte(int espera_ms) override;
  void Cerrar() noexcept override;

 private:
  std::unique_ptr<LineaSerie> linea_;
  ObservadorTramas& observador_;
  std::string recibidos_;  // a reply being gathered
};

// Board registers that report every access, in order. The observer must
// outlive them.
class RegistrosObservados : public RegistrosPuerto {
 public:
  RegistrosObservados(std::unique_ptr<RegistrosPuerto> registros, ObservadorTramas& observador);

  void Escribir(std::uint16_t direccion, std::uint8_t valor) override;
  std::uint8_t Leer(std::uint16_t direccion) override;

  RegistrosPuerto& Interior() { return *registros_; }

 private:
  std::unique_ptr<RegistrosPuerto> registros_;
  ObservadorTramas& observador_;
};

}  // namespace io
