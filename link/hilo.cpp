#include "link/hilo.h"

#include <QMetaObject>
#include <exception>
#include <future>

namespace enlace {

Despertador::Despertador(QObject* contexto, std::function<void()> accion)
    : accion_(std::move(accion)) {
  if (contexto != nullptr) moveToThread(contexto->thread());
}

HiloIntercambio::HiloIntercambio(QObject* contexto)
    : despertador_(std::make_unique<Despertador>(contexto, [this] { Despachar(); })),
      hilo_([this] { Bucle(); }) {}

HiloIntercambio::~HiloIntercambio() {
  Detener();
}

void HiloIntercambio::Detener() {
  {
    std::lock_guard cerrojo(mutex_);
    fin_ = true;
  }
  aviso_.notify_all();
  if (hilo_.joinable()) hilo_.join();
  std::lock_guard cerrojo(mutex_);
  encargos_.clear();
  sondeados_.clear();
}

void HiloIntercambio::Encargar(std::function<void()> trabajo, Fin fin) {
  {
    std::lock_guard cerrojo(mutex_);
    encargos_.push_back({std::move(trabajo), std::move(fin)});
  }
  aviso_.notify_all();
}

void HiloIntercambio::Publicar(std::function<void()> f) {
  {
    std::lock_guard cerrojo(mutex_);
    publicadas_.push_back(std::move(f));
  }
  QMetaObject::invokeMethod(despertador_.get(), "Despachar", Qt::QueuedConnection);
}

void HiloIntercambio::Despachar() {
  for (;;) {
    std::function<void()> f;
    {
      std::lock_guard cerrojo(mutex_);
      if (publicadas_.empty()) return;
      f = std::move(publicadas_.front());
      publicadas_.pop_front();
    }
    f();
  }
}

void HiloIntercambio::Sondear(Sondeado* s) {
  {
    std::lock_guard cerrojo(mutex_);
    for (Sondeado* ya : sondeados_) {
      if (ya == s) return;
    }
    sondeados_.push_back(s);
    despierto_ = true;
  }
  aviso_.notify_all();
}

void HiloIntercambio::DejarDeSondear(Sondeado* s) {
  std::lock_guard cerrojo(mutex_);
  std::erase(sondeados_, s);
}

void HiloIntercambio::Despertar() {
  {
    std::lock_guard cerrojo(mutex_);
    despierto_ = true;
  }
  aviso_.notify_all();
}

void HiloIntercambio::Pausar(bool pausa) {
  {
    std::lock_guard cerrojo(mutex_);
    pausa_ = pausa;
    despierto_ = true;
  }
  aviso_.notify_all();
}

void HiloIntercambio::Vaciar() {
  if (EnElHilo() || !hilo_.joinable()) return;
  std::promise<void> hecho;
  std::future<void> espera = hecho.get_future();
  Encargar([&hecho] { hecho.set_value(); });
  espera.wait();
}

void HiloIntercambio::Ejecutar(Encargo& encargo) {
  std::optional<std::string> error;
  try {
    encargo.trabajo();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Error desconocido";
  }
  if (encargo.fin) Publicar([fin = std::move(encargo.fin), error] { fin(error); });
}

// Called with the lock held; releases it while the devices talk.
void HiloIntercambio::SondearActivos(std::unique_lock<std::mutex>& cerrojo) {
  const std::vector<Sondeado*> activos = sondeados_;
  despierto_ = false;
  cerrojo.unlock();
  bool espera_propia = false;
  for (Sondeado* s : activos) {
    espera_propia = espera_propia || s->EsperaActividad();
    try {
      s->Sondeo();
    } catch (const std::exception& e) {
      DejarDeSondear(s);
      s->Fallo(e.what());
    }
  }
  cerrojo.lock();
  proximo_ = std::chrono::steady_clock::now();
  if (!espera_propia) proximo_ += kPeriodoMinimo;
}

void HiloIntercambio::Bucle() {
  std::unique_lock cerrojo(mutex_);
  for (;;) {
    if (!encargos_.empty()) {
      Encargo encargo = std::move(encargos_.front());
      encargos_.pop_front();
      cerrojo.unlock();
      Ejecutar(encargo);
      cerrojo.lock();
      continue;
    }
    if (fin_) return;
    if (sondeados_.empty() || pausa_) {
      aviso_.wait(cerrojo);
      continue;
    }
    if (!despierto_ && std::chrono::steady_clock::now() < proximo_) {
      aviso_.wait_until(cerrojo, proximo_);
      continue;
    }
    SondearActivos(cerrojo);
  }
}

}  // namespace enlace
