// TCurSerie: one COM port, opened and configured from six properties,
// written as strings and read as lines ending in a carriage return, with a
// time-out for every character. Knows nothing of any protocol (TCurPLC adds
// Host Link on top).
//
// Properties are a getter with the property's name and a writer Set<name>;
// a write while the port is open raises and leaves the value alone, and new
// settings take effect at the next Abrir. Every failure raises ErrorMaqueta
// with the Spanish message, except Abrir, which reports only through
// Conectado(). When the device goes away under an open port (a USB adapter
// unplugged) the operation raises ErrorLineaPerdida and the port is already
// closed: Conectado() is false and the device is free to open again.
//
// "COM1" to "COM4" open the device named by the environment variable
// MAQUETA_COM1 to MAQUETA_COM4 when it is set, else /dev/ttyS0 to /dev/ttyS3;
// a device path set with SetDispositivo (a USB adapter) is opened instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "io/error.h"
#include "io/linea_serie.h"

namespace io {

enum TPuertoSerie { psCom1, psCom2, psCom3, pscom4 };
enum TVelocidadPuerto { vp2400, vp9600, vp19200 };
enum TParidad { tpSinParidad, tpPar, tpImpar, tpMarca, tpEspacio };
enum TNBits { nb5, nb6, nb7, nb8 };
enum TBitsStop { bs1, bs2 };

// The device a COM name stands for on this machine.
std::string RutaDispositivo(TPuertoSerie puerto);

// Line settings for the port: the device of the COM name and the values of
// the tables (speed, data bits, parity, stop bits).
AjustesLinea AjustesDe(TPuertoSerie puerto, TVelocidadPuerto velocidad, TParidad paridad,
                       TNBits bits, TBitsStop stop);

// Longest line Recibir gathers. A Host Link reply is at most 131 characters,
// so a longer line is noise: Recibir then throws it away and returns the
// empty string, as after a time-out, leaving any further bytes in the driver.
inline constexpr std::size_t kLongitudMaximaLinea = 256;

using Instante = std::chrono::steady_clock::time_point;

class TCurSerie {
 public:
  explicit TCurSerie(std::unique_ptr<LineaSerie> linea = CrearLineaTermios());
  virtual ~TCurSerie();
  TCurSerie(const TCurSerie&) = delete;
  TCurSerie& operator=(const TCurSerie&) = delete;

  TParidad Paridad() const { return paridad_; }
  TNBits NBits() const { return nbits_; }
  TBitsStop NBitsStop() const { return nbits_stop_; }
  TPuertoSerie PuertoSerie() const { return puerto_; }
  TVelocidadPuerto Velocidad() const { return velocidad_; }
  int Espera() const { return espera_; }
  bool Conectado() const { return conectado_; }

  void SetParidad(TParidad valor);
  void SetNBits(TNBits valor);
  void SetNBitsStop(TBitsStop valor);
  void SetPuertoSerie(TPuertoSerie valor);
  // A device to open instead of the COM port ("" goes back to the port):
  // an absolute path (RutaDispositivoValida), else raises.
  void SetDispositivo(const std::string& ruta);
  const std::string& Dispositivo() const { return dispositivo_; }
  // The path Abrir opens.
  std::string Ruta() const;
  // The line's own name for the user (LineaSerie::Nombre), when it has one.
  std::string NombreLinea() const { return linea_->Nombre(); }
  void SetVelocidad(TVelocidadPuerto valor);
  // 0 to 10000 ms; 0 means "only what has already arrived".
  void SetEspera(int valor);

  // Never raises: on any failure the port ends closed; test Conectado().
  virtual void Abrir();
  virtual void Cerrar();
  // Why the device did not open at the last Abrir (see MensajeApertura);
  // empty when it opened.
  const std::string& FalloApertura() const { return fallo_apertura_; }

  // Waits at most Espera for room in the driver, then raises "No se pudo
  // enviar".
  void EscribirCadena(const std::string& cadena);
  // One character, or "" when none came within Espera.
  void LeerCadena(std::string& cadena);
  // `cadena` + CR.
  void Enviar(const std::string& cadena);
  // One line without its CR; "" when a character took longer than Espera,
  // when the whole line took longer than Espera plus the time a line of
  // kLongitudMaximaLinea characters and its CR take on the wire, or when the
  // line is longer than kLongitudMaximaLinea.
  void Recibir(std::string& cadena);
  // Drops whatever has arrived and not been read yet.
  void Descartar();

  // Milliseconds (rounded up) that `caracteres` characters take on the line
  // with the current settings: a start bit, the data bits, the parity bit if
  // any and the stop bits each.
  int TiempoEnLinea(std::size_t caracteres) const;

 protected:
  // Reads one line as Recibir does, every wait also cut short at `limite`.
  // False, with "" in `cadena`, when no whole line came by then.
  bool RecibirHasta(std::string& cadena, Instante limite);
  // Now, by the line's clock.
  Instante Ahora() const;

 private:
  void ComprobarCerrado(const char* mensaje) const;
  void ComprobarConectado() const;
  std::optional<char> LeerByte(int espera_ms);
  template <typename F>
  auto Vigilado(F&& operacion);

  std::unique_ptr<LineaSerie> linea_;
  TPuertoSerie puerto_ = psCom2;
  std::string dispositivo_;
  TVelocidadPuerto velocidad_ = vp9600;
  int espera_ = 100;
  bool conectado_ = false;
  std::string fallo_apertura_;
  bool linea_abierta_ = false;  // the device is held (Conectado is set before)
  TParidad paridad_ = tpSinParidad;
  TNBits nbits_ = nb8;
  TBitsStop nbits_stop_ = bs1;
};

}  // namespace io
