// The other end of a serial line under the test's own control: a
// pseudo-terminal whose master side the test reads and writes, and a peer
// that answers on it from a thread. Every wait is bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ExtremoPty {
 public:
  // Raw, so that the line discipline neither echoes nor edits anything.
  ExtremoPty();
  ~ExtremoPty();
  ExtremoPty(const ExtremoPty&) = delete;
  ExtremoPty& operator=(const ExtremoPty&) = delete;

  // The slave device, for the program under test to open.
  const std::string& Ruta() const { return ruta_; }
  int Maestro() const { return maestro_; }

  // What the program wrote: bytes gathered until `n` have come or `ms` passed.
  std::string Leer(std::size_t n, int ms);
  // Whatever the program wrote until the line has been quiet for `ms`.
  std::string LeerHastaSilencio(int ms = 50);
  void Escribir(std::string_view bytes);
  // Bytes waiting for the program to read them.
  int PorLeer() const;
  // Waits until at least `n` bytes wait for the program, at most `ms`.
  bool EsperarPorLeer(int n, int ms) const;
  // Writes towards the master side, which does not read, until nothing more
  // fits: the program's next write finds no room. Returns the bytes written.
  std::size_t Llenar();
  // Hangs the line up, as the kernel does when a USB adapter is unplugged:
  // every open descriptor of it reads end of file and fails to write. Needs
  // CAP_SYS_ADMIN; false when not allowed.
  bool Colgar();
  // Lets the line be opened exclusively again after Colgar, as a device
  // plugged back in starts.
  void QuitarExclusividad();
  // Closes both sides held here: the other end is gone.
  void Cerrar();

 private:
  std::string ruta_;
  int maestro_ = -1;
  int esclavo_ = -1;  // held so that the line never hangs up on its own
};

// How many descriptors this process has open on `ruta`.
int DescriptoresAbiertosEn(const std::string& ruta);

// A peer on the master side of `pty`: every line the program sends (without
// its CR, empty lines included) goes to `responder` on a thread of its own,
// and what it returns goes on the line.
class PeerPty {
 public:
  PeerPty(ExtremoPty& pty, std::function<std::string(const std::string&)> responder);
  ~PeerPty();
  PeerPty(const PeerPty&) = delete;
  PeerPty& operator=(const PeerPty&) = delete;

  // Every byte received so far.
  std::string Recibido() const;

 private:
  void Servir();

  ExtremoPty& pty_;
  std::function<std::string(const std::string&)> responder_;
  int despertador_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::string recibido_;
  std::thread hilo_;
};

// Runs `f` on a thread of its own and waits at most `ms` for it. When it
// has not ended by then, `desatascar` is called again and again until it
// does, so that the test goes on; the result is then false.
template <typename F, typename G>
bool TerminaEn(int ms, F&& f, G&& desatascar) {
  auto fin = std::async(std::launch::async, std::forward<F>(f));
  if (fin.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready) {
    fin.get();
    return true;
  }
  while (fin.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) desatascar();
  fin.get();
  return false;
}

// Milliseconds `f` took.
template <typename F>
long long Milisegundos(F&& f) {
  const auto antes = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               antes)
      .count();
}
