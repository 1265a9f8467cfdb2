// A real PLC from the browser: the desktop's Host Link client (io::TCurPLC)
// over whatever line the page gives it (Web Serial in the browser), with
// the desktop's connection steps and its exchange (link/intercambio_plc.h),
// driving the page's rig through the PLC slot. Plain C++: the line's waits
// are the line's business, so the same class runs natively over a
// pseudo-terminal.
//
// The page calls Conectar, then Intercambiar, which polls the PLC as the
// desktop's exchange thread does until the rig leaves PLC mode, Parar is
// called or the PLC fails; it then closes the link (cancelling the forced
// bits) and gives the rig back to the simulated CQM1.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/Curplc.h"
#include "link/intercambio.h"
#include "link/intercambio_plc.h"
#include "web/pagina.h"

namespace web {

// The PLC slot's source while a real PLC drives the rig: the latest image
// of the exchange, the detector states queued for it, the PLC's captions and
// red output captions, as the desktop's.
class FuenteAutomata : public enlace::Fuente, public Pagina::PanelAutomata {
 public:
  FuenteAutomata(enlace::ColaIntercambio& cola, enlace::DispositivoPLC& dispositivo)
      : cola_(cola), dispositivo_(dispositivo) {}
  std::optional<enlace::Senales> LeerSalidas(const sim::EstadoMaqueta& e) override;
  void EscribirDetectores(const enlace::Detectores& d) override { cola_.Poner(d); }
  std::optional<std::string> Error() override { return cola_.TomarError(); }
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override;
  enlace::Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const override;

  // The panel's input bits, written at the next poll before its reads.
  void EscribirMandos(const std::vector<enlace::BitMando>& bits) override { mandos_ = bits; }
  std::optional<std::uint16_t> PalabraSalidas() const override {
    return dispositivo_.PalabraSalidas();
  }
  std::optional<std::vector<enlace::BitMando>> TomarMandos() { return std::exchange(mandos_, {}); }

 private:
  enlace::ColaIntercambio& cola_;
  enlace::DispositivoPLC& dispositivo_;
  std::optional<std::vector<enlace::BitMando>> mandos_;
};

class Automata {
 public:
  // The least time from one poll to the next, as the desktop's exchange
  // thread: a real line takes far longer per exchange, so this only keeps a
  // fast line from spinning.
  static constexpr int kPeriodoSondeoMs = 5;

  Automata(Pagina& pagina, std::unique_ptr<io::LineaSerie> linea);
  ~Automata();

  // Opens the line with `ajustes` (the device is the line's business) and
  // runs the desktop's connection steps. Connected, the rig is in PLC mode
  // with this PLC; otherwise the link is closed again, the rig stays as it
  // was, and the Spanish message says why.
  std::optional<std::string> Conectar(const enlace::AjustesPLC& ajustes);
  // Polls until the link ends (see above). The message of the failure that
  // ended it, if one did; the rig is then in manual mode.
  std::optional<std::string> Intercambiar();
  // Asks the link to end at its next poll.
  void Parar() { parar_ = true; }

  bool Conectado() const { return plc_.Conectado(); }
  // The status box's lines of the last connection ("" before its step).
  const std::string& TextoModelo() const { return modelo_; }
  const std::string& TextoEstado() const { return estado_; }
  // The client, for tests.
  io::TCurPLC& Cliente() { return plc_; }

 private:
  void Cerrar();

  Pagina& pagina_;
  io::TCurPLC plc_;
  enlace::DispositivoPLC dispositivo_{plc_};
  enlace::ColaIntercambio cola_{dispositivo_};
  FuenteAutomata fuente_{cola_, dispositivo_};
  bool parar_ = false;
  std::string modelo_;
  std::string estado_;
};

}  // namespace web
