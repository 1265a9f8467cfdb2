#include "link/inves.h"

namespace enlace {

namespace {

Rotulos RotulosInves() {
  Rotulos r;
  r.titulo_entradas = "Salidas Inves";
  r.subtitulo_entradas = "(Detectores)";
  r.entradas = Numerados<8>("Salida ", 1);
  r.titulo_salidas = "Entradas Inves";
  r.subtitulo_salidas = "(A Electroválvulas)";
  r.salidas = Numerados<10>("Entrada ", 1);
  return r;
}

}  // namespace

class EnlaceInves::FuenteInves : public FuenteDispositivo {
 public:
  using FuenteDispositivo::FuenteDispositivo;
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override {
    return Colorear(e.SalidasLeidas, sim::clAqua);
  }
  Rotulos RotulosPaneles(const sim::EstadoMaqueta&) const override { return RotulosInves(); }
};

void EscribirDetectoresInves(io::TInves& inves, const Detectores& d) {
  for (int k = 1; k <= 8; ++k) {
    if (d[static_cast<std::size_t>(k - 1)]) {
      inves.ActivarSalida(k);
    } else {
      inves.DesactivarSalida(k);
    }
  }
}

EnlaceInves::EnlaceInves(HiloIntercambio& hilo, std::unique_ptr<io::RegistrosPuerto> registros)
    : hilo_(hilo),
      inves_(std::move(registros)),
      fuente_ptr_(new FuenteInves(hilo, static_cast<Dispositivo&>(*this))),
      fuente_(*fuente_ptr_) {}

EnlaceInves::~EnlaceInves() = default;

void EnlaceInves::Encargar(std::function<void(io::TInves&)> trabajo, HiloIntercambio::Fin fin) {
  hilo_.Encargar([this, trabajo = std::move(trabajo)] { trabajo(inves_); }, std::move(fin));
}

Senales EnlaceInves::LeerSalidas() {
  io::EntradasInves entradas{};
  inves_.LeerEntradas(entradas);
  Senales s{};
  for (std::size_t k = 0; k < 10; ++k) s[k] = entradas[k] != 0;
  return s;
}

void EnlaceInves::EscribirDetectores(const Detectores& d) {
  EscribirDetectoresInves(inves_, d);
}

}  // namespace enlace
