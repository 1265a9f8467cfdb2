#include "pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fallo(const char* que) {
  throw std::runtime_error(std::string(que) + ": " + std::strerror(errno));
}

using Reloj = std::chrono::steady_clock;

int MsHasta(Reloj::time_point limite) {
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
  return resta > 0 ? static_cast<int>(resta) : 0;
}

}  // namespace

int DescriptoresAbiertosEn(const std::string& ruta) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int abiertos = 0;
  while (const dirent* e = ::readdir(dir)) {
    char destino[256];
    const std::string enlace = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = ::readlink(enlace.c_str(), destino, sizeof destino - 1);
    if (n > 0 && std::string(destino, static_cast<std::size_t>(n)) == ruta) ++abiertos;
  }
  ::closedir(dir);
  return abiertos;
}

ExtremoPty::ExtremoPty() {
  maestro_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (maestro_ < 0) Fallo("posix_openpt");
  char nombre[128];
  if (::grantpt(maestro_) != 0 || ::unlockpt(maestro_) != 0 ||
      ::ptsname_r(maestro_, nombre, sizeof nombre) != 0) {
    Fallo("ptsname");
  }
  ruta_ = nombre;
  esclavo_ = ::open(nombre, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (esclavo_ < 0) Fallo("open pts");
  termios t{};
  if (::tcgetattr(esclavo_, &t) != 0) Fallo("tcgetattr");
  ::cfmakeraw(&t);
  if (::tcsetattr(esclavo_, TCSANOW, &t) != 0) Fallo("tcsetattr");
}

ExtremoPty::~ExtremoPty() {
  Cerrar();
}

void ExtremoPty::Cerrar() {
  for (int* fd : {&esclavo_, &maestro_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string ExtremoPty::Leer(std::size_t n, int ms) {
  const auto limite = Reloj::now() + std::chrono::milliseconds(ms);
  std::string leido;
  while (leido.size() < n) {
    pollfd p{maestro_, POLLIN, 0};
    if (::poll(&p, 1, MsHasta(limite)) <= 0) break;
    char bloque[256];
    const ssize_t r = ::read(maestro_, bloque, std::min(sizeof bloque, n - leido.size()));
    if (r > 0) {
      leido.append(bloque, static_cast<std::size_t>(r));
    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return leido;
}

std::string ExtremoPty::LeerHastaSilencio(int ms) {
  std::string leido;
  for (int i = 0; i < 10000; ++i) {
    const std::string bloque = Leer(4096, ms);
    if (bloque.empty()) break;
    leido += bloque;
  }
  return leido;
}

void ExtremoPty::Escribir(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(maestro_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{maestro_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) throw std::runtime_error("pty: no room to write");
    } else if (n < 0 && errno != EINTR) {
      Fallo("write");
    }
  }
}

int ExtremoPty::PorLeer() const {
  int n = 0;
  return ::ioctl(esclavo_, FIONREAD, &n) == 0 ? n : -1;
}

bool ExtremoPty::EsperarPorLeer(int n, int ms) const {
  const auto limite = Reloj::now() + std::chrono::milliseconds(ms);
  while (PorLeer() < n) {
    if (Reloj::now() >= limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::size_t ExtremoPty::Llenar() {
  // Blocks while they fit, then single bytes: the driver still takes a few
  // more. Full once a single byte has not fitted twice, 50 ms apart, as the
  // driver may be moving bytes along.
  const std::string bloque(1024, 'z');
  std::size_t largo = bloque.size();
  std::size_t total = 0;
  for (int rechazos = 0; rechazos < 2;) {
    if (total > (1u << 20)) throw std::runtime_error("pty: never full");
    const ssize_t n = ::write(esclavo_, bloque.data(), largo);
    if (n > 0) {
      total += static_cast<std::size_t>(n);
      rechazos = 0;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Fallo("write");
    } else if (n < 0 && errno == EAGAIN) {
      if (largo == 1 && ++rechazos < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      largo = 1;
    }
  }
  return total;
}

bool ExtremoPty::Colgar() {
  return ::ioctl(esclavo_, TIOCVHANGUP) == 0;
}

void ExtremoPty::QuitarExclusividad() {
  const int fd = ::open(ruta_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fallo("open pts");
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

PeerPty::PeerPty(ExtremoPty& pty, std::function<std::string(const std::string&)> responder)
    : pty_(pty), responder_(std::move(responder)) {
  if (::pipe2(despertador_, O_CLOEXEC) != 0) Fallo("pipe");
  hilo_ = std::thread(&PeerPty::Servir, this);
}

PeerPty::~PeerPty() {
  const char c = 'x';
  while (::write(despertador_[1], &c, 1) < 0 && errno == EINTR) {
  }
  hilo_.join();
  ::close(despertador_[0]);
  ::close(despertador_[1]);
}

std::string PeerPty::Recibido() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return recibido_;
}

void PeerPty::Servir() {
  std::string linea;
  // Until the stop, or until the line is gone (closed here or hung up);
  // then only the stop is awaited.
  for (;;) {
    if (pty_.Maestro() < 0) break;
    pollfd p[2] = {{pty_.Maestro(), POLLIN, 0}, {despertador_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (p[1].revents != 0) return;
    if ((p[0].revents & POLLIN) == 0) {
      if (p[0].revents != 0) break;
      continue;
    }
    char bloque[256];
    const ssize_t n = ::read(pty_.Maestro(), bloque, sizeof bloque);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    {
      std::lock_guard<std::mutex> cerrojo(mutex_);
      recibido_.append(bloque, static_cast<std::size_t>(n));
    }
    for (ssize_t i = 0; i < n && pty_.Maestro() >= 0; ++i) {
      if (bloque[i] != '\r') {
        linea += bloque[i];
        continue;
      }
      const std::string respuesta = responder_(linea);
      linea.clear();
      try {
        if (!respuesta.empty() && pty_.Maestro() >= 0) pty_.Escribir(respuesta);
      } catch (const std::exception&) {
        break;  // nobody reads: the reply is lost, as on a wire
      }
    }
  }
  pollfd parada{despertador_[0], POLLIN, 0};
  while (::poll(&parada, 1, -1) < 0 && errno == EINTR) {
  }
}
