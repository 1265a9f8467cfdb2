#include "io/linea_serie.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "io/error.h"

namespace io {

namespace {

speed_t Velocidad(int baudios) {
  switch (baudios) {
    case 2400:
      return B2400;
    case 19200:
      return B19200;
    default:
      return B9600;
  }
}

tcflag_t TamanoCaracter(int bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t BanderasParidad(ParidadLinea paridad) {
  switch (paridad) {
    case ParidadLinea::kPar:
      return PARENB;
    case ParidadLinea::kImpar:
      return PARENB | PARODD;
    case ParidadLinea::kMarca:
      return PARENB | CMSPAR | PARODD;
    case ParidadLinea::kEspacio:
      return PARENB | CMSPAR;
    case ParidadLinea::kNinguna:
      break;
  }
  return 0;
}

// A pseudo-terminal keeps 8 bits without parity whatever it is told, and
// the C library then reports the setting as failed. The line is usable all
// the same when everything else took: bytes pass unchanged, there is no
// framing to get wrong.
bool PseudoterminalEnModoCrudo(int fd, const termios& pedido) {
  constexpr unsigned kPrimerEsclavo = 136, kUltimoEsclavo = 143;  // /dev/pts/*
  struct stat datos {};
  if (errno != EINVAL || ::fstat(fd, &datos) != 0 || !S_ISCHR(datos.st_mode) ||
      major(datos.st_rdev) < kPrimerEsclavo || major(datos.st_rdev) > kUltimoEsclavo) {
    return false;
  }
  termios t{};
  return ::tcgetattr(fd, &t) == 0 && t.c_iflag == pedido.c_iflag && t.c_oflag == pedido.c_oflag &&
         t.c_lflag == pedido.c_lflag && t.c_cc[VMIN] == pedido.c_cc[VMIN] &&
         t.c_cc[VTIME] == pedido.c_cc[VTIME];
}

}  // namespace

LineaTermios::~LineaTermios() {
  Cerrar();
}

void LineaTermios::Abrir(const AjustesLinea& ajustes) {
  Cerrar();
  // O_NONBLOCK only for the open itself, so that a port without carrier
  // does not hang it; reads are bounded by poll() and writes block.
  fd_ = ::open(ajustes.dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw ErrorMaqueta("puerto no abierto");
  if (::ioctl(fd_, TIOCEXCL) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    throw ErrorMaqueta("puerto no abierto");
  }
  const int banderas = ::fcntl(fd_, F_GETFL);
  if (banderas < 0 || ::fcntl(fd_, F_SETFL, banderas & ~O_NONBLOCK) != 0) {
    throw ErrorMaqueta("puerto no abierto");
  }
  Configurar(ajustes);
}

void LineaTermios::Configurar(const AjustesLinea& ajustes) {
  const ErrorMaqueta error("No se pudo configurar el puerto");
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) throw error;
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | TamanoCaracter(ajustes.bits_datos) |
               BanderasParidad(ajustes.paridad) | (ajustes.bits_stop == 2 ? CSTOPB : 0);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t velocidad = Velocidad(ajustes.baudios);
  if (::cfsetispeed(&t, velocidad) != 0 || ::cfsetospeed(&t, velocidad) != 0) throw error;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0 && !PseudoterminalEnModoCrudo(fd_, t)) throw error;
  // DTR and RTS inactive. A pseudo-terminal has no modem lines and answers
  // ENOTTY (some drivers EINVAL): nothing to clear there.
  int lineas = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIC, &lineas) != 0 && errno != ENOTTY && errno != EINVAL) throw error;
}

void LineaTermios::Escribir(std::string_view bytes) {
  if (fd_ < 0) throw ErrorMaqueta("No se pudo enviar");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ErrorMaqueta("No se pudo enviar");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::optional<char> LineaTermios::LeerByte(int espera_ms) {
  if (fd_ < 0) throw ErrorMaqueta("Error al recibir");
  using Reloj = std::chrono::steady_clock;
  const auto limite = Reloj::now() + std::chrono::milliseconds(espera_ms);
  for (;;) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, resta > 0 ? static_cast<int>(resta) : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw ErrorMaqueta("Error al recibir");
    if (r == 0) {
      if (Reloj::now() < limite) continue;
      return std::nullopt;
    }
    char c = 0;
    const ssize_t n = (p.revents & POLLIN) != 0 ? ::read(fd_, &c, 1) : 0;
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    // A hung-up line (the device or the other end went away) reads as end
    // of file.
    if (n < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      throw ErrorMaqueta("Error al recibir");
    }
    return std::nullopt;
  }
}

void LineaTermios::Cerrar() noexcept {
  if (fd_ < 0) return;
  // A pseudo-terminal whose other side keeps the slave open would otherwise
  // stay exclusive and refuse the next opening.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also drops the flock
  fd_ = -1;
}

std::unique_ptr<LineaSerie> CrearLineaTermios() {
  return std::make_unique<LineaTermios>();
}

}  // namespace io
