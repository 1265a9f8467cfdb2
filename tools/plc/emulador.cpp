#include "tools/plc/emulador.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace plc {

namespace {

// Longest line kept while waiting for its CR; a real frame is 131 at most.
constexpr std::size_t kLineaMaxima = 1024;

[[noreturn]] void Fallo(const std::string& que) {
  throw std::runtime_error(que + ": " + std::strerror(errno));
}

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

void ConfigurarLinea(int fd, int baudios, const std::string& formato) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) Fallo("tcgetattr");
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  if (formato.size() == 3) {
    static constexpr tcflag_t kTamanos[] = {CS5, CS6, CS7, CS8};
    const int bits = formato[0] - '5';
    t.c_cflag |= bits >= 0 && bits <= 3 ? kTamanos[bits] : CS8;
    if (formato[1] == 'E') t.c_cflag |= PARENB;
    if (formato[1] == 'O') t.c_cflag |= PARENB | PARODD;
    if (formato[2] == '2') t.c_cflag |= CSTOPB;
  } else {
    t.c_cflag |= CS8;
  }
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, Velocidad(baudios));
  ::cfsetospeed(&t, Velocidad(baudios));
  if (::tcsetattr(fd, TCSANOW, &t) != 0) Fallo("tcsetattr");
}

}  // namespace

EmuladorPLC::EmuladorPLC(const OpcionesEmulador& opciones)
    : guardar_recibido_(opciones.guardar_recibido) {
  plc_.PonerModelo(opciones.modelo);
  plc_.PonerModo(opciones.modo);
  if (::pipe2(despertador_, O_CLOEXEC) != 0) Fallo("pipe");
  try {
    if (opciones.dispositivo.empty()) {
      AbrirPseudoterminal();
    } else {
      AbrirDispositivo(opciones);
    }
  } catch (...) {
    for (int fd : {fd_, fd_esclavo_, despertador_[0], despertador_[1]}) {
      if (fd >= 0) ::close(fd);
    }
    throw;
  }
  hilo_ = std::thread(&EmuladorPLC::Servir, this);
}

EmuladorPLC::~EmuladorPLC() {
  const char c = 'x';
  while (::write(despertador_[1], &c, 1) < 0 && errno == EINTR) {
  }
  hilo_.join();
  for (int fd : {fd_, fd_esclavo_, despertador_[0], despertador_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void EmuladorPLC::AbrirPseudoterminal() {
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fallo("posix_openpt");
  if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) Fallo("grantpt");
  char nombre[128];
  if (::ptsname_r(fd_, nombre, sizeof nombre) != 0) Fallo("ptsname");
  ruta_ = nombre;
  fd_esclavo_ = ::open(nombre, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_esclavo_ < 0) Fallo(ruta_);
  // Raw from the start: no echo, no line editing, before any client comes.
  ConfigurarLinea(fd_esclavo_, 9600, "8N1");
  if (::fcntl(fd_, F_SETFL, O_NONBLOCK) != 0) Fallo("fcntl");
}

void EmuladorPLC::AbrirDispositivo(const OpcionesEmulador& opciones) {
  ruta_ = opciones.dispositivo;
  fd_ = ::open(ruta_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) Fallo(ruta_);
  const int banderas = ::fcntl(fd_, F_GETFL);
  if (banderas < 0 || ::fcntl(fd_, F_SETFL, banderas & ~O_NONBLOCK) != 0) Fallo(ruta_);
  ConfigurarLinea(fd_, opciones.baudios, opciones.formato);
}

void EmuladorPLC::Servir() {
  std::string linea;
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {despertador_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    char bloque[256];
    const ssize_t n = ::read(fd_, bloque, sizeof bloque);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // The device went away (or a pty with no slave): wait for the stop.
      if (!DormirInterrumpible(50)) return;
      continue;
    }
    {
      std::lock_guard<std::mutex> cerrojo(mutex_);
      if (guardar_recibido_) recibido_.append(bloque, static_cast<std::size_t>(n));
    }
    llegada_.notify_all();
    for (ssize_t i = 0; i < n; ++i) {
      if (bloque[i] != '\r') {
        if (linea.size() < kLineaMaxima) linea += bloque[i];
        continue;
      }
      Atender(linea);
      linea.clear();
    }
  }
}

void EmuladorPLC::Atender(const std::string& linea) {
  std::string bytes;
  int retardo = 0;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    bytes = BytesRespuesta(plc_.Atender(linea), fallas_);
    retardo = fallas_.retardo_ms;
  }
  if (bytes.empty()) return;
  if (retardo > 0 && !DormirInterrumpible(retardo)) return;
  Escribir(bytes);
}

// False when the emulator is being stopped.
bool EmuladorPLC::DormirInterrumpible(int ms) {
  pollfd p{despertador_[0], POLLIN, 0};
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (resta <= 0) return true;
    const int r = ::poll(&p, 1, static_cast<int>(resta));
    if (r > 0) return false;
    if (r < 0 && errno != EINTR) return true;
  }
}

void EmuladorPLC::Escribir(const std::string& bytes) {
  std::lock_guard<std::mutex> cerrojo(escritura_);
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A pseudo-terminal nobody reads fills up; the bytes are then lost, as
      // on a wire with nobody at the other end.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 100) > 0) continue;
      return;
    }
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

std::uint16_t EmuladorPLC::Palabra(int palabra) const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Palabra(palabra);
}

void EmuladorPLC::PonerPalabra(int palabra, std::uint16_t valor) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  plc_.PonerPalabra(palabra, valor);
}

std::uint16_t EmuladorPLC::Forzados(int palabra) const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Forzados(palabra);
}

ModoPLC EmuladorPLC::Modo() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Modo();
}

void EmuladorPLC::PonerModo(ModoPLC modo) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  plc_.PonerModo(modo);
}

void EmuladorPLC::PonerModelo(int modelo) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  plc_.PonerModelo(modelo);
}

void EmuladorPLC::Falla(FallaPLC falla, int parametro) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  switch (falla) {
    case FallaPLC::kSilencio:
      fallas_.silencio = true;
      break;
    case FallaPLC::kRetardo:
      fallas_.retardo_ms = parametro;
      break;
    case FallaPLC::kFcsErroneo:
      fallas_.fcs_erroneo = true;
      break;
    case FallaPLC::kUnidadErronea:
      fallas_.unidad_erronea = true;
      break;
    case FallaPLC::kSinRetorno:
      fallas_.sin_retorno = true;
      break;
    case FallaPLC::kBasura:
      fallas_.basura = parametro > 0 ? parametro : 16;
      break;
  }
}

void EmuladorPLC::Normal() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  fallas_ = Fallas{};
}

std::string EmuladorPLC::Orden(const std::string& linea) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return OrdenControl(linea, plc_, fallas_);
}

std::string EmuladorPLC::Recibido() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return recibido_;
}

void EmuladorPLC::BorrarRecibido() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  recibido_.clear();
}

bool EmuladorPLC::EsperarRecibido(std::size_t n, int ms) const {
  std::unique_lock<std::mutex> cerrojo(mutex_);
  return llegada_.wait_for(cerrojo, std::chrono::milliseconds(ms),
                           [&] { return recibido_.size() >= n; });
}

void EmuladorPLC::EnviarCrudo(const std::string& bytes) {
  Escribir(bytes);
}

}  // namespace plc
