// The parallel-port registers under TInves: a byte written to or read from
// a register address (data = base, status = base + 1, control = base + 2).
//
// RegistrosPpdev reaches a real port through Linux ppdev; RegistrosSimulados
// is a register file in memory for tests: it logs every access in order and
// answers status reads from a script.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace io {

// The ten board inputs as LeerEntradas gives them: elements 0 to 9, 0 or 1.
using EntradasInves = std::array<std::uint8_t, 10>;

class RegistrosPuerto {
 public:
  virtual ~RegistrosPuerto() = default;
  virtual void Escribir(std::uint16_t direccion, std::uint8_t valor) = 0;
  virtual std::uint8_t Leer(std::uint16_t direccion) = 0;
};

// Status byte with every board input low: bits 3 to 6 clear, BUSY (bit 7,
// shown inverted) set.
inline constexpr std::uint8_t kEstadoSinEntradas = 0x80;

// The system calls by which RegistrosPpdev reaches the port, so that a test
// can record them. Each returns what the C library call returns; this base
// class makes the real calls.
class LlamadasPpdev {
 public:
  virtual ~LlamadasPpdev() = default;
  virtual int Abrir(const std::string& dispositivo);  // open, read and write
  // ioctl with a one-byte argument (none for PPCLAIM and PPRELEASE).
  virtual int Ioctl(int fd, unsigned long peticion, unsigned char* byte);
  virtual void Cerrar(int fd);
};

// Why the parallel port `dispositivo` could not be used (`causa`: the errno
// of the failure), what to do about it, and that the board stays
// disconnected.
std::string MensajePuertoParalelo(const std::string& dispositivo, int causa);

// ppdev on `dispositivo` (e.g. /dev/parport0), opened and claimed at the first
// access. The register is the address's offset within its block of four
// (the PC bases 378, 278 and 3BC are multiples of four): 0 data, 1 status,
// 2 control. When the device does not open, the board counts as absent:
// writes go nowhere, reads give kEstadoSinEntradas, and one warning
// (MensajePuertoParalelo) goes to standard error and to the notice, if
// one was set, on the thread that made the access. Never raises.
class RegistrosPpdev : public RegistrosPuerto {
 public:
  using Aviso = std::function<void(const std::string& mensaje)>;

  explicit RegistrosPpdev(std::string dispositivo,
                          std::unique_ptr<LlamadasPpdev> llamadas = nullptr);
  // Set before the first access.
  void PonerAviso(Aviso aviso) { aviso_ = std::move(aviso); }
  ~RegistrosPpdev() override;
  RegistrosPpdev(const RegistrosPpdev&) = delete;
  RegistrosPpdev& operator=(const RegistrosPpdev&) = delete;

  void Escribir(std::uint16_t direccion, std::uint8_t valor) override;
  std::uint8_t Leer(std::uint16_t direccion) override;
  // False once the device failed to open (the board is absent).
  bool Presente();

 private:
  void AbrirSiHaceFalta();
  std::unique_ptr<LlamadasPpdev> llamadas_;
  std::string dispositivo_;
  int fd_ = -1;
  bool intentado_ = false;
  Aviso aviso_;
};

// The device of MAQUETA_LPT1 when set, else /dev/parport0.
std::string RutaPuertoParalelo();
std::unique_ptr<RegistrosPuerto> CrearRegistrosPpdev();

struct AccesoRegistro {
  bool lectura;  // false: a write
  std::uint16_t direccion;
  std::uint8_t valor;  // written, or answered
  bool operator==(const AccesoRegistro&) const = default;
};

struct EscrituraRegistro {
  std::uint16_t direccion;
  std::uint8_t valor;
  bool operator==(const EscrituraRegistro&) const = default;
};

// Safe to use from the thread that drives the board and the test's thread
// at once.
class RegistrosSimulados : public RegistrosPuerto {
 public:
  void Escribir(std::uint16_t direccion, std::uint8_t valor) override;
  // A status read (address offset 1) answers, in this order of preference:
  // the next queued value; the value set for the last byte written to the
  // control register (offset 2); kEstadoSinEntradas. Reads of other
  // registers give the last byte written there, or 0.
  std::uint8_t Leer(std::uint16_t direccion) override;

  void EncolarEstados(const std::vector<std::uint8_t>& valores);
  void EstadoConControl(std::uint8_t control, std::uint8_t estado);
  // Status answers under control 04 and 05 that make LeerEntradas yield
  // `entradas`.
  void PonerEntradas(const EntradasInves& entradas);

  std::vector<AccesoRegistro> Accesos() const;
  std::vector<EscrituraRegistro> Escrituras() const;
  void BorrarEscrituras();

 private:
  mutable std::mutex mutex_;
  std::vector<AccesoRegistro> accesos_;
  std::deque<std::uint8_t> cola_estados_;
  std::map<std::uint8_t, std::uint8_t> estado_con_control_;
  std::map<std::uint16_t, std::uint8_t> ultimo_escrito_;
  int ultimo_control_ = -1;
};

}  // namespace io
