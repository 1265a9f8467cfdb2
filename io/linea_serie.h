// The byte level under TCurSerie: one serial device opened with its line
// settings, bytes written, one byte read within a time-out. LineaTermios is
// the real one (devices and pseudo-terminals); a test may hand TCurSerie any
// other implementation. ConfigurarTerminal is the one termios set-up of the
// project: LineaTermios and the PLC emulator's line both use it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct termios;

namespace io {

enum class ParidadLinea { kNinguna, kPar, kImpar, kMarca, kEspacio };

struct AjustesLinea {
  std::string dispositivo;  // path of the device, e.g. "/dev/ttyS1"
  int baudios = 9600;       // 2400, 9600 or 19200
  int bits_datos = 8;       // 5 to 8
  ParidadLinea paridad = ParidadLinea::kNinguna;
  int bits_stop = 1;  // 1 or 2
  // The longest a write waits for room in the driver before it fails.
  int espera_escritura_ms = 100;
  // A read that finds nothing waits for one byte (VMIN 1), for a program
  // that reads the line without polling it first; else it returns at once
  // (VMIN 0), as LineaTermios wants: it waits in poll(), with a bound.
  bool lectura_espera_byte = false;
};

class LineaSerie {
 public:
  virtual ~LineaSerie() = default;
  // Opens the device exclusively and configures it. Raises ErrorMaqueta
  // with "puerto no abierto" or "No se pudo configurar el puerto"; on
  // failure nothing stays open.
  virtual void Abrir(const AjustesLinea& ajustes) = 0;
  // Writes every byte, waiting at most the write wait of the settings for
  // the driver to take them. Raises "No se pudo enviar", or
  // ErrorLineaPerdida when the device has gone.
  virtual void Escribir(std::string_view bytes) = 0;
  // One byte, waiting at most `espera_ms` for it (0: only a byte already
  // waiting); nothing when none came. Raises "Error al recibir", or
  // ErrorLineaPerdida when the device has gone.
  virtual std::optional<char> LeerByte(int espera_ms) = 0;
  // Drops whatever has arrived and not been read yet. Raises
  // ErrorLineaPerdida when the device has gone.
  virtual void Descartar() {}
  // Drops unsent output and releases the device; harmless when nothing is
  // open.
  virtual void Cerrar() noexcept = 0;
  // How the user knows the line when it is no device of this machine (a
  // browser's port); empty for a device, which its path names.
  virtual std::string Nombre() const { return {}; }
  // The clock by which the reads' deadlines are kept: the steady clock. A
  // stand-in line may keep time of its own, so that what it is fed, not the
  // machine's load, decides when a deadline passes.
  virtual std::chrono::steady_clock::time_point Ahora() const {
    return std::chrono::steady_clock::now();
  }
};

// The system calls by which LineaTermios configures its device, so that a
// test can record them. Each returns what the C library call returns (0, or
// -1 with errno set); this base class makes the real calls.
class LlamadasTermios {
 public:
  virtual ~LlamadasTermios() = default;
  virtual int LeerAtributos(int fd, termios& atributos);         // tcgetattr
  virtual int PonerAtributos(int fd, const termios& atributos);  // tcsetattr TCSANOW
  virtual int Ioctl(int fd, unsigned long peticion, void* argumento);
  virtual int Vaciar(int fd, int cola);                         // tcflush
  virtual int Abrir(const std::string& dispositivo, int modo);  // open
};

// Configures the terminal open on `fd` for `ajustes`, through `llamadas`:
// raw (no echo, no line editing, no translation, no parity check or
// stripping on input), no flow control, CLOCAL | CREAD, the read of
// lectura_espera_byte, and the speed (1200 to 38400 baud; any other gives
// 9600), data bits, parity and stop bits; the device and the write wait are
// not used. A pseudo-terminal keeps 8 bits without parity whatever it is
// told: it counts as configured when everything else took. False, with
// errno set, on failure. Modem lines, exclusive use and the descriptor's
// own flags are the caller's business.
bool ConfigurarTerminal(int fd, const AjustesLinea& ajustes, LlamadasTermios& llamadas);
// The same with the real system calls.
bool ConfigurarTerminal(int fd, const AjustesLinea& ajustes);

// Why `dispositivo` did not open, as the user reads it and with what to do
// about it; `causa` is the errno of the failure (EBUSY: another program
// holds the line).
std::string MensajeApertura(const std::string& dispositivo, int causa);

// termios on a device or pseudo-terminal: exclusive (TIOCEXCL plus flock;
// a line another program holds is closed again at once, untouched), raw,
// CLOCAL | CREAD, no flow control, DTR and RTS cleared. Writes never block
// beyond the write wait; a hung-up line raises ErrorLineaPerdida; unsent
// output is dropped at close.
class LineaTermios : public LineaSerie {
 public:
  explicit LineaTermios(std::unique_ptr<LlamadasTermios> llamadas = nullptr);
  ~LineaTermios() override;
  LineaTermios(const LineaTermios&) = delete;
  LineaTermios& operator=(const LineaTermios&) = delete;

  void Abrir(const AjustesLinea& ajustes) override;
  void Escribir(std::string_view bytes) override;
  std::optional<char> LeerByte(int espera_ms) override;
  void Descartar() override;
  void Cerrar() noexcept override;

 private:
  // 0, or why the line could not be taken (EBUSY: another program has it).
  int Reservar(int fd);
  void Configurar(const AjustesLinea& ajustes);

  std::unique_ptr<LlamadasTermios> llamadas_;
  int fd_ = -1;
  int espera_escritura_ms_ = 100;
};

std::unique_ptr<LineaSerie> CrearLineaTermios();

}  // namespace io
