// The exchange thread. Every device transaction of the program (Host Link
// frames, board registers) runs on it, one after another, so the window and
// the rig never wait for a line. Two kinds of work:
//  - jobs, queued by the window's thread and run in order (connecting,
//    closing, the dialog's tests); each may report back through a
//    completion that runs on the window's thread;
//  - polled devices, which exchange between jobs for as long as they are
//    active (the outputs read, the detectors written).
// A device transaction is never interrupted: stopping waits for the one
// running (the serial line bounds each of them).
//
// The window's exchange thread carries Host Link and the board; the Modbus
// server has an instance of its own (see link/modbus.h).
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace enlace {

// A device the thread polls. Both calls run on the exchange thread.
class Sondeado {
 public:
  virtual ~Sondeado() = default;
  // One exchange: what is waiting to be written, then a read. May raise.
  virtual void Sondeo() = 0;
  // Sondeo raised: the device is no longer polled.
  virtual void Fallo(const std::string& mensaje) = 0;
  // True when Sondeo itself waits for the device to have something, for a
  // few milliseconds at most (a server waiting for requests): the thread
  // then polls it again at once instead of after kPeriodoMinimo.
  virtual bool EsperaActividad() const { return false; }
};

// Wakes the context's thread to run the completions. The wake is a queued
// call by name, so Qt's event carries nothing of ours from the exchange
// thread (Qt's own locks are invisible to ThreadSanitizer), and a wake
// still queued when this object goes is dropped with it.
class Despertador : public QObject {
  Q_OBJECT

 public:
  Despertador(QObject* contexto, std::function<void()> accion);
  Q_INVOKABLE void Despachar() { accion_(); }

 private:
  std::function<void()> accion_;
};

class HiloIntercambio {
 public:
  using Fin = std::function<void(std::optional<std::string> error)>;

  // The least time between two polls of the same device. A real line takes
  // far longer per exchange (37 ms for one word at 9600 baud), so this only
  // keeps a pseudo-terminal or a board from spinning the thread. Devices
  // that wait for activity themselves are polled without it.
  static constexpr std::chrono::milliseconds kPeriodoMinimo{5};

  // Completions run on the thread of `contexto` (the window's); those still
  // queued when this object is destroyed are dropped with it.
  explicit HiloIntercambio(QObject* contexto);
  // Runs every job already queued, then stops (see Detener).
  ~HiloIntercambio();
  HiloIntercambio(const HiloIntercambio&) = delete;
  HiloIntercambio& operator=(const HiloIntercambio&) = delete;

  // Queues `trabajo`. Its error, if it raises, goes to `fin`, which runs
  // on the context's thread after it; with no `fin` the error is dropped.
  void Encargar(std::function<void()> trabajo, Fin fin = {});
  // Runs `f` on the context's thread; callable from any thread.
  void Publicar(std::function<void()> f);

  void Sondear(Sondeado* s);
  void DejarDeSondear(Sondeado* s);
  // Something is waiting to be written: poll now rather than at the next
  // period.
  void Despertar();
  // While paused no device is polled (a poll under way still ends); jobs
  // still run.
  void Pausar(bool pausa);
  // Blocks until every job queued before the call has run.
  void Vaciar();

  // Runs every job already queued, then stops the thread; later jobs and
  // polls are dropped. The owner calls it before the devices the jobs use
  // are destroyed.
  void Detener();

  bool EnElHilo() const { return std::this_thread::get_id() == hilo_.get_id(); }

 private:
  struct Encargo {
    std::function<void()> trabajo;
    Fin fin;
  };
  void Bucle();
  void Ejecutar(Encargo& encargo);
  // Runs, on the context's thread, the completions posted so far.
  void Despachar();
  void SondearActivos(std::unique_lock<std::mutex>& cerrojo);

  std::unique_ptr<Despertador> despertador_;
  std::mutex mutex_;
  std::condition_variable aviso_;
  std::deque<Encargo> encargos_;
  std::vector<Sondeado*> sondeados_;
  // Completions wait here, under the lock, rather than inside Qt's event:
  // what they carry from the exchange thread then passes through a lock
  // that every tool can see. Qt only wakes the context's thread.
  std::deque<std::function<void()>> publicadas_;
  std::chrono::steady_clock::time_point proximo_{};
  bool despierto_ = false;
  bool pausa_ = false;
  bool fin_ = false;
  std::thread hilo_;
};

}  // namespace enlace
