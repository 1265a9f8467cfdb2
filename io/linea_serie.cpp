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
#include <cstring>
#include <utility>

#include "io/error.h"

namespace io {

namespace {

speed_t Velocidad(int baudios) {
  switch (baudios) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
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

using Reloj = std::chrono::steady_clock;

// Whole milliseconds left until `limite`, rounded up; 0 once it has passed.
int MsHasta(Reloj::time_point limite) {
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
  return resta > 0 ? static_cast<int>(resta) : 0;
}

// What a read, write or flush on a hung-up line fails with: the device was
// unplugged, or the other end of a pseudo-terminal closed.
bool LineaColgada(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

constexpr short kColgada = POLLHUP | POLLERR | POLLNVAL;

// A pseudo-terminal keeps 8 bits without parity whatever it is told, and
// the C library then reports the setting as failed. The line is usable all
// the same when everything else took: bytes pass unchanged, there is no
// framing to get wrong.
bool PseudoterminalEnModoCrudo(int fd, const termios& pedido, LlamadasTermios& llamadas) {
  constexpr unsigned kPrimerEsclavo = 136, kUltimoEsclavo = 143;  // /dev/pts/*
  struct stat datos {};
  if (errno != EINVAL || ::fstat(fd, &datos) != 0 || !S_ISCHR(datos.st_mode) ||
      major(datos.st_rdev) < kPrimerEsclavo || major(datos.st_rdev) > kUltimoEsclavo) {
    return false;
  }
  termios t{};
  return llamadas.LeerAtributos(fd, t) == 0 && t.c_iflag == pedido.c_iflag &&
         t.c_oflag == pedido.c_oflag && t.c_lflag == pedido.c_lflag &&
         t.c_cc[VMIN] == pedido.c_cc[VMIN] && t.c_cc[VTIME] == pedido.c_cc[VTIME];
}

// The attributes of ConfigurarTerminal.
void AjustarAtributos(termios& t, const AjustesLinea& ajustes) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | TamanoCaracter(ajustes.bits_datos) |
               BanderasParidad(ajustes.paridad) | (ajustes.bits_stop == 2 ? CSTOPB : 0);
  t.c_cc[VMIN] = ajustes.lectura_espera_byte ? 1 : 0;
  t.c_cc[VTIME] = 0;
  const speed_t velocidad = Velocidad(ajustes.baudios);
  ::cfsetispeed(&t, velocidad);
  ::cfsetospeed(&t, velocidad);
}

}  // namespace

bool ConfigurarTerminal(int fd, const AjustesLinea& ajustes, LlamadasTermios& llamadas) {
  termios t{};
  if (llamadas.LeerAtributos(fd, t) != 0) return false;
  AjustarAtributos(t, ajustes);
  if (llamadas.PonerAtributos(fd, t) == 0) return true;
  const int causa = errno;
  if (PseudoterminalEnModoCrudo(fd, t, llamadas)) return true;
  errno = causa;
  return false;
}

bool ConfigurarTerminal(int fd, const AjustesLinea& ajustes) {
  LlamadasTermios llamadas;
  return ConfigurarTerminal(fd, ajustes, llamadas);
}

int LlamadasTermios::LeerAtributos(int fd, termios& atributos) {
  return ::tcgetattr(fd, &atributos);
}

int LlamadasTermios::PonerAtributos(int fd, const termios& atributos) {
  return ::tcsetattr(fd, TCSANOW, &atributos);
}

int LlamadasTermios::Ioctl(int fd, unsigned long peticion, void* argumento) {
  return ::ioctl(fd, peticion, argumento);
}

int LlamadasTermios::Abrir(const std::string& dispositivo, int modo) {
  return ::open(dispositivo.c_str(), modo);
}

int LlamadasTermios::Vaciar(int fd, int cola) {
  return ::tcflush(fd, cola);
}

LineaTermios::LineaTermios(std::unique_ptr<LlamadasTermios> llamadas)
    : llamadas_(llamadas ? std::move(llamadas) : std::make_unique<LlamadasTermios>()) {}

LineaTermios::~LineaTermios() {
  Cerrar();
}

void LineaTermios::Abrir(const AjustesLinea& ajustes) {
  Cerrar();
  // Non-blocking for good: a port without carrier cannot hang the open, and
  // reads and writes wait in poll() with a bound.
  const int fd = llamadas_->Abrir(ajustes.dispositivo, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ErrorMaqueta(MensajeApertura(ajustes.dispositivo, errno));
  if (const int causa = Reservar(fd); causa != 0) {
    ::close(fd);
    throw ErrorMaqueta(MensajeApertura(ajustes.dispositivo, causa));
  }
  fd_ = fd;
  espera_escritura_ms_ = ajustes.espera_escritura_ms;
  try {
    Configurar(ajustes);
  } catch (...) {
    Cerrar();
    throw;
  }
}

// Takes the line for this program alone: TIOCEXCL keeps other programs from
// opening it, flock is what other serial programs look at. False, with the
// line left as it was, when another program holds it.
int LineaTermios::Reservar(int fd) {
  // Only root gets this far on a line that another program made exclusive.
  int exclusiva = 0;
  if (llamadas_->Ioctl(fd, TIOCGEXCL, &exclusiva) == 0 && exclusiva != 0) return EBUSY;
  if (llamadas_->Ioctl(fd, TIOCEXCL, nullptr) != 0) return errno != 0 ? errno : EIO;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int causa = errno == EWOULDBLOCK ? EBUSY : errno;
  llamadas_->Ioctl(fd, TIOCNXCL, nullptr);
  return causa != 0 ? causa : EIO;
}

std::string MensajeApertura(const std::string& dispositivo, int causa) {
  const std::string puerto = "el puerto serie " + dispositivo;
  switch (ClasificarApertura(causa)) {
    case CausaApertura::kPermiso:
      return "No se pudo abrir " + puerto +
             ": permiso denegado.\rAñade tu usuario al grupo dialout (sudo adduser $USER "
             "dialout) y vuelve a iniciar la sesión";
    case CausaApertura::kOcupado:
      return "No se pudo abrir " + puerto +
             ": otro programa está usando el puerto.\r"
             "Ciérralo y vuelve a conectar";
    case CausaApertura::kNoExiste:
      return "No se pudo abrir " + puerto +
             ": el puerto no existe.\r¿Está conectado el adaptador? Elige el puerto o el "
             "adaptador en Comunicaciones → Configuración → Puerto Serie";
    case CausaApertura::kNoEsSerie:
      return "No se pudo abrir " + puerto + ": no es un puerto serie";
    case CausaApertura::kOtra:
      break;
  }
  return "No se pudo abrir " + puerto + " (error " + std::to_string(causa) + ": " +
         std::strerror(causa) + ")";
}

void LineaTermios::Configurar(const AjustesLinea& ajustes) {
  const ErrorMaqueta error("No se pudo configurar el puerto");
  if (!ConfigurarTerminal(fd_, ajustes, *llamadas_)) throw error;
  // DTR and RTS inactive. A pseudo-terminal has no modem lines and answers
  // ENOTTY (some drivers EINVAL): nothing to clear there.
  int lineas = TIOCM_DTR | TIOCM_RTS;
  if (llamadas_->Ioctl(fd_, TIOCMBIC, &lineas) != 0 && errno != ENOTTY && errno != EINVAL) {
    throw error;
  }
}

void LineaTermios::Escribir(std::string_view bytes) {
  if (fd_ < 0) throw ErrorMaqueta("No se pudo enviar");
  const auto limite = Reloj::now() + std::chrono::milliseconds(espera_escritura_ms_);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && LineaColgada(errno)) throw ErrorLineaPerdida();
    if (n < 0 && errno != EAGAIN) throw ErrorMaqueta("No se pudo enviar");
    // No room in the driver (a stalled adapter, nobody reading): wait for
    // some, but not past the limit.
    const int resta = MsHasta(limite);
    if (resta == 0) throw ErrorMaqueta("No se pudo enviar");
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, resta);
    if (r < 0 && errno != EINTR) throw ErrorMaqueta("No se pudo enviar");
    if (r > 0 && (p.revents & kColgada) != 0) throw ErrorLineaPerdida();
  }
}

std::optional<char> LineaTermios::LeerByte(int espera_ms) {
  if (fd_ < 0) throw ErrorMaqueta("Error al recibir");
  const auto limite = Reloj::now() + std::chrono::milliseconds(espera_ms);
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, MsHasta(limite));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw ErrorMaqueta("Error al recibir");
    if (r == 0) {
      if (Reloj::now() < limite) continue;
      return std::nullopt;
    }
    // A byte that came before a hang-up is still read.
    if ((p.revents & POLLIN) == 0) throw ErrorLineaPerdida();
    char c = 0;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n == 1) return c;
    // End of file on a terminal: it was hung up.
    if (n == 0 || LineaColgada(errno)) throw ErrorLineaPerdida();
    if (errno != EINTR && errno != EAGAIN) throw ErrorMaqueta("Error al recibir");
    if (Reloj::now() >= limite) return std::nullopt;
  }
}

void LineaTermios::Descartar() {
  if (fd_ < 0) return;
  if (llamadas_->Vaciar(fd_, TCIFLUSH) != 0 && LineaColgada(errno)) throw ErrorLineaPerdida();
}

void LineaTermios::Cerrar() noexcept {
  if (fd_ < 0) return;
  // Output still waiting (a stalled adapter) would hold up close() for as
  // long as the driver's closing wait; nobody needs it any more.
  llamadas_->Vaciar(fd_, TCOFLUSH);
  // A pseudo-terminal whose other side keeps the slave open would otherwise
  // stay exclusive and refuse the next opening.
  llamadas_->Ioctl(fd_, TIOCNXCL, nullptr);
  ::close(fd_);  // also drops the flock
  fd_ = -1;
}

std::unique_ptr<LineaSerie> CrearLineaTermios() {
  return std::make_unique<LineaTermios>();
}

}  // namespace io
