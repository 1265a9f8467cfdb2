// The other end of the emulator's line in these tests: a program that opens
// the pseudo-terminal raw, writes bytes and reads lines. Every wait is
// bounded.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class Cliente {
 public:
  // Opens `ruta`; the test fails (and the client stays closed) if it cannot.
  explicit Cliente(const std::string& ruta);
  ~Cliente();
  Cliente(const Cliente&) = delete;
  Cliente& operator=(const Cliente&) = delete;

  void Escribir(std::string_view bytes);
  // The next line without its CR, or nothing when none ends within `ms`.
  std::optional<std::string> Linea(int ms);
  // Every byte that arrives within `ms`, CRs included.
  std::string Todo(int ms);
  // Waits at most `ms` until some byte has come; false if none did.
  bool Esperar(int ms);
  void Cerrar();

 private:
  // Reads what is there within `ms`; false on time-out or error.
  bool LeerAlgo(std::chrono::steady_clock::time_point limite);

  int fd_ = -1;
  std::string pendiente_;
};

// A command frame: the text, its FCS and "*".
std::string Trama(const std::string& texto);
