#include "cliente.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "plc/hostlink_plc.h"

Cliente::Cliente(const std::string& ruta) {
  fd_ = ::open(ruta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd_, 0) << ruta;
  if (fd_ < 0) return;
  termios t{};
  ::tcgetattr(fd_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd_, TCSANOW, &t);
}

Cliente::~Cliente() {
  Cerrar();
}

void Cliente::Cerrar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Cliente::Escribir(std::string_view bytes) {
  ASSERT_GE(fd_, 0);
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    ASSERT_GT(n, 0);
    hecho += static_cast<std::size_t>(n);
  }
}

bool Cliente::LeerAlgo(std::chrono::steady_clock::time_point limite) {
  if (fd_ < 0) return false;
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (resta < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(resta));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char bloque[512];
    const ssize_t n = ::read(fd_, bloque, sizeof bloque);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    pendiente_.append(bloque, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<std::string> Cliente::Linea(int ms) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const std::size_t fin = pendiente_.find('\r');
    if (fin != std::string::npos) {
      std::string linea = pendiente_.substr(0, fin);
      pendiente_.erase(0, fin + 1);
      return linea;
    }
    if (!LeerAlgo(limite)) return std::nullopt;
  }
}

std::string Cliente::Todo(int ms) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (LeerAlgo(limite)) {
  }
  return std::exchange(pendiente_, std::string());
}

bool Cliente::Esperar(int ms) {
  return !pendiente_.empty() ||
         LeerAlgo(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

std::string Trama(const std::string& texto) {
  return texto + plc::Fcs(texto) + "*";
}
