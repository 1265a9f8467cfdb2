// The byte level under TCurSerie: one serial device opened with its line
// settings, bytes written, one byte read within a time-out. LineaTermios is
// the real one (devices and pseudo-terminals); a test may hand TCurSerie any
// other implementation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace io {

enum class ParidadLinea { kNinguna, kPar, kImpar, kMarca, kEspacio };

struct AjustesLinea {
  std::string dispositivo;  // path of the device, e.g. "/dev/ttyS1"
  int baudios = 9600;       // 2400, 9600 or 19200
  int bits_datos = 8;       // 5 to 8
  ParidadLinea paridad = ParidadLinea::kNinguna;
  int bits_stop = 1;  // 1 or 2
};

class LineaSerie {
 public:
  virtual ~LineaSerie() = default;
  // Opens the device exclusively and configures it. Raises ErrorMaqueta
  // with "puerto no abierto" or "No se pudo configurar el puerto".
  virtual void Abrir(const AjustesLinea& ajustes) = 0;
  // Writes every byte, blocking until the driver has taken them all.
  // Raises "No se pudo enviar".
  virtual void Escribir(std::string_view bytes) = 0;
  // One byte, waiting at most `espera_ms` for it (0: only a byte already
  // waiting); nothing when none came. Raises "Error al recibir".
  virtual std::optional<char> LeerByte(int espera_ms) = 0;
  // Releases the device; harmless when nothing is open.
  virtual void Cerrar() noexcept = 0;
};

// termios on a device or pseudo-terminal: exclusive (TIOCEXCL plus flock),
// raw, CLOCAL | CREAD, no flow control, DTR and RTS cleared, no purge.
class LineaTermios : public LineaSerie {
 public:
  LineaTermios() = default;
  ~LineaTermios() override;
  LineaTermios(const LineaTermios&) = delete;
  LineaTermios& operator=(const LineaTermios&) = delete;

  void Abrir(const AjustesLinea& ajustes) override;
  void Escribir(std::string_view bytes) override;
  std::optional<char> LeerByte(int espera_ms) override;
  void Cerrar() noexcept override;

 private:
  void Configurar(const AjustesLinea& ajustes);
  int fd_ = -1;
};

std::unique_ptr<LineaSerie> CrearLineaTermios();

}  // namespace io
