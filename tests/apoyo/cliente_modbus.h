// libmodbus's own client, as a PLC or a soft PLC uses it, and a
// pseudo-terminal for Modbus RTU: the server opens the slave by name, the
// client talks on the master. Header only: the test programs that include
// it link libmodbus themselves.
#pragma once

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace prueba {

class ClienteModbus {
 public:
  // Connected to 127.0.0.1:`puerto`, or not: see Conectado().
  static ClienteModbus Tcp(int puerto) {
    ClienteModbus c(modbus_new_tcp("127.0.0.1", puerto), true);
    c.conectado_ = modbus_connect(c.ctx_) == 0;
    return c;
  }
  // Connected to 127.0.0.1:`puerto` from the loopback address `origen`
  // (127.0.0.2, ...), as a client of another machine would be.
  static ClienteModbus TcpDesde(const char* origen, int puerto) {
    ClienteModbus c(modbus_new_tcp("127.0.0.1", puerto), true);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, origen, &local.sin_addr);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(static_cast<std::uint16_t>(puerto));
    ::inet_pton(AF_INET, "127.0.0.1", &destino.sin_addr);
    c.conectado_ = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                   ::connect(fd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) == 0;
    if (fd >= 0) modbus_set_socket(c.ctx_, fd);
    return c;
  }
  // Over RTU it talks on a descriptor it does not own.
  static ClienteModbus Rtu(int maestro, int esclavo = 1) {
    ClienteModbus c(modbus_new_rtu("/dev/null", 9600, 'E', 8, 1), false);
    modbus_set_socket(c.ctx_, maestro);
    modbus_set_slave(c.ctx_, esclavo);
    c.conectado_ = true;
    return c;
  }
  ClienteModbus(ClienteModbus&& otro) noexcept
      : ctx_(std::exchange(otro.ctx_, nullptr)),
        propio_(otro.propio_),
        conectado_(otro.conectado_) {}
  ClienteModbus& operator=(ClienteModbus&& otro) noexcept {
    std::swap(ctx_, otro.ctx_);
    std::swap(propio_, otro.propio_);
    std::swap(conectado_, otro.conectado_);
    return *this;
  }
  ~ClienteModbus() {
    if (ctx_ == nullptr) return;
    if (propio_) modbus_close(ctx_);
    modbus_free(ctx_);
  }

  bool Conectado() const { return conectado_; }
  modbus_t* operator*() const { return ctx_; }
  // How long a reply that will not come is waited for.
  void Paciencia(std::chrono::milliseconds ms) {
    modbus_set_response_timeout(ctx_, 0, static_cast<std::uint32_t>(ms.count() * 1000));
  }

  // The rig's map: coils 0-9 and holding register 0 are S0-S9, discrete
  // inputs 0-7 and input register 0 are D0-D7.
  bool PonerBobina(int direccion, bool valor) {
    return modbus_write_bit(ctx_, direccion, valor ? 1 : 0) == 1;
  }
  bool PonerRegistro(std::uint16_t valor) { return modbus_write_register(ctx_, 0, valor) == 1; }
  std::optional<std::array<bool, 8>> Discretas() { return Bits<8>(modbus_read_input_bits); }
  std::optional<std::array<bool, 10>> Bobinas() { return Bits<10>(modbus_read_bits); }
  std::optional<std::uint16_t> RegistroEntrada() {
    std::uint16_t palabra = 0;
    if (modbus_read_input_registers(ctx_, 0, 1, &palabra) != 1) return std::nullopt;
    return palabra;
  }

 private:
  // The first N bits of the table `leer` reads (coils or discrete inputs).
  template <std::size_t N>
  std::optional<std::array<bool, N>> Bits(int (*leer)(modbus_t*, int, int, std::uint8_t*)) {
    std::uint8_t bits[N];
    if (leer(ctx_, 0, static_cast<int>(N), bits) != static_cast<int>(N)) return std::nullopt;
    std::array<bool, N> valores{};
    for (std::size_t k = 0; k < N; ++k) valores[k] = bits[k] != 0;
    return valores;
  }
  ClienteModbus(modbus_t* ctx, bool propio) : ctx_(ctx), propio_(propio) {
    modbus_set_response_timeout(ctx_, 1, 0);
  }
  modbus_t* ctx_;
  bool propio_;
  bool conectado_ = false;
};

// A raw pseudo-terminal pair; `nombre` is the slave's path.
struct Pty {
  Pty() {
    if (::openpty(&maestro, &esclavo, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(esclavo, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(esclavo, TCSANOW, &t);
    if (const char* n = ::ttyname(esclavo)) nombre = n;
  }
  ~Pty() {
    Cerrar();
    if (esclavo >= 0) ::close(esclavo);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // The other end goes away, as a cable pulled out.
  void Cerrar() {
    if (maestro >= 0) ::close(maestro);
    maestro = -1;
  }
  int maestro = -1, esclavo = -1;
  std::string nombre;
};

}  // namespace prueba
