#include "link/cqm1.h"

#include <algorithm>
#include <thread>

#include "io/error.h"
#include "io/fichero_programa.h"

namespace enlace {

namespace {

// A frame left without its CR this long is dropped, as the CQM1's port does.
constexpr auto kSilencioTrama = std::chrono::milliseconds(1000);

}  // namespace

CQM1Simulado::CQM1Simulado() : cqm1_(std::chrono::milliseconds(10)) {}

std::int64_t CQM1Simulado::Ahora() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Reloj::now() - inicio_).count();
}

// The caller holds the lock.
void CQM1Simulado::AvanzarHastaAhora() const {
  cqm1_.Avanzar(Ahora() / 1000);
}

plc::ProgramaLeido CQM1Simulado::CargarTexto(const std::string& texto, const std::string& nombre) {
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  if (!leido.programa) return leido;
  std::lock_guard cerrojo(mutex_);
  AvanzarHastaAhora();
  cqm1_.Cargar(*leido.programa);
  nombre_ = nombre;
  de_texto_ = true;
  cargado_ = leido;
  return leido;
}

plc::ProgramaLeido CQM1Simulado::CargarFichero(const std::string& ruta) {
  plc::ProgramaLeido leido = io::LeerFicheroPrograma(ruta);
  if (!leido.programa) return leido;
  std::lock_guard cerrojo(mutex_);
  AvanzarHastaAhora();
  cqm1_.Cargar(*leido.programa);
  nombre_ = ruta;
  de_texto_ = false;
  cargado_ = leido;
  return leido;
}

std::optional<plc::ProgramaLeido> CQM1Simulado::Cargado() const {
  std::lock_guard cerrojo(mutex_);
  return cargado_;
}

std::string CQM1Simulado::Nombre() const {
  std::lock_guard cerrojo(mutex_);
  return nombre_;
}

void CQM1Simulado::PonerAjustes(const AjustesCQM1& ajustes) {
  if (ajustes.programa != ajustes_.programa) {
    std::lock_guard cerrojo(mutex_);
    de_texto_ = false;
  }
  ajustes_ = ajustes;
  ritmo_linea_ = ajustes.ritmo_linea;
}

bool CQM1Simulado::ConservaPrograma(const std::string& fichero) const {
  std::lock_guard cerrojo(mutex_);
  return cqm1_.TienePrograma() && (de_texto_ || nombre_ == fichero);
}

bool CQM1Simulado::TienePrograma() const {
  std::lock_guard cerrojo(mutex_);
  return cqm1_.TienePrograma();
}

plc::ModoPLC CQM1Simulado::Modo() const {
  std::lock_guard cerrojo(mutex_);
  return cqm1_.Modo();
}

void CQM1Simulado::PonerModo(plc::ModoPLC modo) {
  std::lock_guard cerrojo(mutex_);
  AvanzarHastaAhora();
  cqm1_.PonerModo(modo);
}

CQM1Simulado::Vista CQM1Simulado::Mirar() const {
  std::lock_guard cerrojo(mutex_);
  AvanzarHastaAhora();
  Vista v;
  v.memoria = cqm1_.Datos();
  v.temporizadores = cqm1_.Programa().TemporizadoresYContadores();
  v.ciclos = cqm1_.Ciclos();
  v.modo = cqm1_.Modo();
  v.en_marcha = cqm1_.EnMarcha();
  return v;
}

void CQM1Simulado::Con(const std::function<void(plc::CQM1&, std::int64_t)>& f) {
  std::lock_guard cerrojo(mutex_);
  const std::int64_t ahora = Ahora();
  cqm1_.Avanzar(ahora / 1000);
  f(cqm1_, ahora);
}

// --- The line ------------------------------------------------------------------

LineaCQM1::LineaCQM1(CQM1Simulado& cqm1) : cqm1_(cqm1), receptor_(true, kSilencioTrama) {}

void LineaCQM1::Abrir(const io::AjustesLinea& ajustes) {
  receptor_ = plc::Receptor(ajustes.bits_datos == 7, kSilencioTrama);
  caracter_us_ = 0;
  if (cqm1_.RitmoLinea() && ajustes.baudios > 0) {
    const int bits = 1 + ajustes.bits_datos +
                     (ajustes.paridad == io::ParidadLinea::kNinguna ? 0 : 1) + ajustes.bits_stop;
    caracter_us_ = static_cast<std::int64_t>(bits) * 1'000'000 / ajustes.baudios;
  }
  ordenes_.clear();
  salida_.clear();
  emision_libre_ = 0;
  abierta_ = true;
}

void LineaCQM1::Escribir(std::string_view bytes) {
  if (!abierta_) throw io::ErrorMaqueta("No se pudo enviar");
  const std::int64_t ahora = cqm1_.Ahora();
  const auto reloj = CQM1Simulado::Reloj::now();
  receptor_.Caducar(reloj);
  std::int64_t llegada = ahora;
  for (char c : bytes) {
    if (caracter_us_ > 0) llegada += caracter_us_;
    if (auto linea = receptor_.Byte(c, reloj + std::chrono::microseconds(llegada - ahora))) {
      ordenes_.push_back({std::move(*linea), llegada});
    }
  }
}

// Each command waiting is served once a scan has run after it came (at
// once while no program runs); its reply then leaves, paced or not.
void LineaCQM1::Servir(plc::CQM1& cqm1, std::int64_t ahora) {
  while (!ordenes_.empty() && ordenes_.front().llegada <= ahora) {
    const Orden& orden = ordenes_.front();
    std::int64_t servida = orden.llegada;
    if (cqm1.EnMarcha()) {
      const std::optional<std::int64_t> proximo = cqm1.ProximoCiclo();
      const std::int64_t ultimo = (*proximo - cqm1.Ciclo().count()) * 1000;
      if (ultimo < orden.llegada) return;
      servida = ultimo;
    }
    const std::optional<std::string> respuesta = cqm1.Atender(orden.linea);
    ordenes_.pop_front();
    if (!respuesta) continue;
    const std::string bytes = *respuesta + '\r';
    std::int64_t llega = std::max(servida, emision_libre_);
    for (char c : bytes) {
      llega += caracter_us_;
      salida_.push_back({c, llega});
    }
    emision_libre_ = llega;
  }
}

std::optional<std::int64_t> LineaCQM1::Proximo(const plc::CQM1& cqm1) const {
  std::optional<std::int64_t> proximo;
  if (!salida_.empty()) proximo = salida_.front().llega;
  if (!ordenes_.empty()) {
    std::int64_t orden = ordenes_.front().llegada;
    if (cqm1.EnMarcha()) orden = std::max(orden, *cqm1.ProximoCiclo() * 1000);
    if (!proximo || orden < *proximo) proximo = orden;
  }
  return proximo;
}

std::optional<char> LineaCQM1::LeerByte(int espera_ms) {
  if (!abierta_) throw io::ErrorMaqueta("Error al recibir");
  const std::int64_t limite = cqm1_.Ahora() + static_cast<std::int64_t>(espera_ms) * 1000;
  for (;;) {
    std::int64_t ahora = 0;
    std::optional<std::int64_t> proximo;
    cqm1_.Con([&](plc::CQM1& cqm1, std::int64_t us) {
      ahora = us;
      Servir(cqm1, us);
      proximo = Proximo(cqm1);
    });
    if (!salida_.empty() && salida_.front().llega <= ahora) {
      const char c = salida_.front().c;
      salida_.pop_front();
      return c;
    }
    if (ahora >= limite) return std::nullopt;
    const std::int64_t hasta = std::min(limite, proximo.value_or(limite));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::max<std::int64_t>(hasta - ahora, 50)));
  }
}

// What has arrived goes; a reply still on its way comes later, as on a
// cable.
void LineaCQM1::Descartar() {
  const std::int64_t ahora = cqm1_.Ahora();
  while (!salida_.empty() && salida_.front().llega <= ahora) salida_.pop_front();
}

void LineaCQM1::Cerrar() noexcept {
  abierta_ = false;
  ordenes_.clear();
  salida_.clear();
}

// --- The chosen line -------------------------------------------------------------

LineaElegida::LineaElegida(std::unique_ptr<io::LineaSerie> puerto,
                           std::unique_ptr<io::LineaSerie> cqm1)
    : puerto_(std::move(puerto)), cqm1_(std::move(cqm1)) {}

void LineaElegida::Abrir(const io::AjustesLinea& ajustes) {
  io::LineaSerie* linea = cqm1_elegida_ ? cqm1_.get() : puerto_.get();
  linea->Abrir(ajustes);
  abierta_ = linea;
}

void LineaElegida::Cerrar() noexcept {
  if (abierta_ != nullptr) abierta_->Cerrar();
  abierta_ = nullptr;
}

io::LineaSerie& LineaElegida::Abierta() {
  return abierta_ != nullptr ? *abierta_ : *puerto_;
}

}  // namespace enlace
