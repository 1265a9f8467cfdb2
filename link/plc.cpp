#include "link/plc.h"

#include "io/error.h"
#include "io/puertos.h"
#include "plc/hostlink.h"

namespace enlace {

// The PLC mode's source: the device exchange of the base, the captions of
// the PLC, and the channels brought up to date from the state whenever the
// cycle touches it.
class EnlacePLC::FuentePLC : public FuenteDispositivo {
 public:
  FuentePLC(HiloIntercambio& hilo, EnlacePLC& enlace)
      : FuenteDispositivo(hilo, enlace), enlace_(enlace) {}

  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta& e) override {
    enlace_.Canales(e);
    return FuenteDispositivo::LeerSalidas(e);
  }
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override {
    return Colorear(e.SalidasLeidas, sim::clRed);
  }
  Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const override { return RotulosPLC(e); }

 private:
  EnlacePLC& enlace_;
};

void EscribirDetectoresPLC(io::TCurPLC& plc, int canal, const Detectores& d,
                           std::uint16_t respetados) {
  if (plc.ModoPLC() != io::mpMonitor) return;
  if (canal == 0) {
    for (std::size_t k = 0; k < 8; ++k) {
      if ((respetados >> k) & 1) continue;
      const std::string bit{'0', static_cast<char>('0' + k)};  // "00".."07"
      if (d[k]) {
        plc.ForzarSet(canal, bit);
      } else {
        plc.ForzarReset(canal, bit);
      }
    }
    return;
  }
  int valor = 0;
  for (std::size_t k = 0; k < 8; ++k) valor |= d[k] ? (1 << k) : 0;
  plc.EscribirCanal(canal, valor);
}

EnlacePLC::EnlacePLC(HiloIntercambio& hilo, std::unique_ptr<io::LineaSerie> linea)
    : hilo_(hilo),
      plc_(std::move(linea)),
      fuente_ptr_(new FuentePLC(hilo, *this)),
      fuente_(*fuente_ptr_) {}

// The component closes in its own destructor, on this thread: by then the
// exchange thread has stopped.
EnlacePLC::~EnlacePLC() = default;

void EnlacePLC::ComprobarCerrado() const {
  if (Conectado()) {
    throw io::ErrorMaqueta("Puerto conectado\rNo es posible cambiar\rlos ajustes de la línea");
  }
}

void EnlacePLC::SetPuertoSerie(io::TPuertoSerie valor) {
  ComprobarCerrado();
  ajustes_.puerto = valor;
}
void EnlacePLC::SetDispositivo(const std::string& ruta) {
  ComprobarCerrado();
  if (!ruta.empty() && !io::RutaDispositivoValida(ruta)) {
    throw io::ErrorMaqueta("El dispositivo debe ser una ruta completa, como /dev/ttyUSB0");
  }
  ajustes_.dispositivo = ruta;
}

std::string EnlacePLC::NombrePuerto() const {
  if (ajustes_.dispositivo.empty()) return "COM" + std::to_string(ajustes_.puerto + 1);
  return io::NombreCorto(ajustes_.dispositivo);
}

void EnlacePLC::SetVelocidad(io::TVelocidadPuerto valor) {
  ComprobarCerrado();
  ajustes_.velocidad = valor;
}
void EnlacePLC::SetParidad(io::TParidad valor) {
  ComprobarCerrado();
  ajustes_.paridad = valor;
}
void EnlacePLC::SetNBits(io::TNBits valor) {
  ComprobarCerrado();
  ajustes_.nbits = valor;
}
void EnlacePLC::SetNBitsStop(io::TBitsStop valor) {
  ComprobarCerrado();
  ajustes_.stop = valor;
}

void EnlacePLC::SetEspera(int valor) {
  ComprobarCerrado();
  if (valor < 0 || valor > 10000) throw io::ErrorMaqueta("La espera debe estar entre 0 y 10000");
  ajustes_.espera = valor;
}

void EnlacePLC::SetModoPLC(io::TModoPLC valor, HiloIntercambio::Fin fin) {
  if (valor == ajustes_.modo || !Conectado()) {
    ajustes_.modo = valor;
    if (fin) fin(std::nullopt);
    return;
  }
  Encargar([valor](io::TCurPLC& plc) { plc.SetModoPLC(valor); },
           [this, valor, fin = std::move(fin)](std::optional<std::string> error) {
             if (!error) ajustes_.modo = valor;
             if (fin) fin(error);
           });
}

void EnlacePLC::Encargar(std::function<void(io::TCurPLC&)> trabajo, HiloIntercambio::Fin fin) {
  hilo_.Encargar(
      [this, trabajo = std::move(trabajo)] {
        // Conectado follows the component whatever the job did to it.
        struct Seguir {
          EnlacePLC& enlace;
          ~Seguir() { enlace.conectado_ = enlace.plc_.Conectado(); }
        } seguir{*this};
        trabajo(plc_);
      },
      std::move(fin));
}

void EnlacePLC::Abrir(io::TCurPLC& plc, const AjustesPLC& a) {
  if (!plc.Conectado()) {
    plc.SetParidad(a.paridad);
    plc.SetNBits(a.nbits);
    plc.SetNBitsStop(a.stop);
    plc.SetPuertoSerie(a.puerto);
    plc.SetDispositivo(a.dispositivo);
    plc.SetVelocidad(a.velocidad);
    plc.SetEspera(a.espera);
    plc.SetModoPLC(a.modo);
    // A new opening starts with no bit forced by hand: closing took them
    // off. On a link already open they are still forced, and stay so.
    PonerRespetados({});
  }
  palabra_salidas_ = -1;
  plc.Abrir();
  conectado_ = plc.Conectado();
}

std::optional<std::uint16_t> EnlacePLC::PalabraSalidas() const {
  const int valor = palabra_salidas_.load();
  if (valor < 0) return std::nullopt;
  return static_cast<std::uint16_t>(valor);
}

void EnlacePLC::Canales(const sim::EstadoMaqueta& e) {
  std::lock_guard cerrojo(mutex_canales_);
  canales_.salidas = e.CanalSalidasPLC;
  canales_.entradas = e.CanalEntradasPLC;
}

Senales EnlacePLC::LeerSalidas() {
  std::string canal;
  {
    std::lock_guard cerrojo(mutex_canales_);
    canal = canales_.salidas;
  }
  const int valor = plc_.LeerCanal(canal);
  palabra_salidas_ = valor & 0xFFFF;
  Senales senales{};
  for (std::size_t k = 0; k < 10; ++k) senales[k] = (valor >> k) & 1;
  return senales;
}

void EnlacePLC::EscribirDetectores(const Detectores& d) {
  int canal = 0;
  {
    std::lock_guard cerrojo(mutex_canales_);
    canal = canales_.entradas;
  }
  EscribirDetectoresPLC(plc_, canal, d, Respetados(0));
}

void EnlacePLC::PonerRespetados(std::map<int, std::uint16_t> mascaras) {
  std::lock_guard cerrojo(mutex_respetados_);
  respetados_ = std::move(mascaras);
}

std::uint16_t EnlacePLC::Respetados(int palabra) const {
  std::lock_guard cerrojo(mutex_respetados_);
  const auto m = respetados_.find(palabra);
  return m == respetados_.end() ? 0 : m->second;
}

}  // namespace enlace
