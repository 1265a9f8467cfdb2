#include "link/enlace.h"

namespace enlace {

namespace {

// The Host Link line: the port or the simulated CQM1's, watched by the
// frame monitor in both cases.
std::unique_ptr<io::LineaSerie> LineaDelPLC(std::unique_ptr<io::LineaSerie> puerto,
                                            CQM1Simulado& cqm1, LineaElegida*& elegida,
                                            io::ColaTramas& tramas) {
  auto linea = std::make_unique<LineaElegida>(std::move(puerto), std::make_unique<LineaCQM1>(cqm1));
  elegida = linea.get();
  return std::make_unique<io::LineaObservada>(std::move(linea), tramas);
}

}  // namespace

Enlace::Enlace(sim::EstadoMaqueta& e, QObject* contexto,
               std::unique_ptr<io::RegistrosPuerto> registros,
               std::unique_ptr<io::LineaSerie> linea, EnlaceModbus::CrearLinea lineas_modbus)
    : hilo_(contexto),
      plc_(hilo_, LineaDelPLC(std::move(linea), cqm1_, linea_, tramas_)),
      inves_(hilo_, std::make_unique<io::RegistrosObservados>(std::move(registros), tramas_)),
      modbus_(contexto, std::move(lineas_modbus), &tramas_),
      ciclo_(e),
      modos_(e, ciclo_, hilo_, plc_, inves_, modbus_, cqm1_, *linea_) {
  ciclo_.PonerFuente(Ranura::kManual, &manual_);
  // Host Link until the settings choose Modbus.
  ciclo_.PonerFuente(Ranura::kSerie, &plc_.Fuente());
  ciclo_.PonerFuente(Ranura::kInves, &inves_.Fuente());
}

Enlace::~Enlace() {
  hilo_.Detener();
}

}  // namespace enlace
