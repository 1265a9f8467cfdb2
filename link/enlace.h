// Everything of the cycle and the devices that the main window owns: the
// exchange thread, the PLC link over Host Link or Modbus, the board, the
// sources in their slots, the cycle and the connection modes, and the
// watch on every frame and register access for the frame monitor. No
// widget.
#pragma once

#include <QObject>
#include <memory>

#include "io/linea_serie.h"
#include "io/registros.h"
#include "io/tramas_observadas.h"
#include "link/ciclo.h"
#include "link/cqm1.h"
#include "link/fuente.h"
#include "link/hilo.h"
#include "link/inves.h"
#include "link/modbus.h"
#include "link/modos.h"
#include "link/plc.h"
#include "sim/estado.h"

namespace enlace {

class Enlace {
 public:
  // `contexto` receives the completions of the exchange thread (the
  // window); it must outlive this object.
  // `linea` is the Host Link line; `lineas_modbus` gives the line of each
  // Modbus RTU server.
  Enlace(sim::EstadoMaqueta& e, QObject* contexto, std::unique_ptr<io::RegistrosPuerto> registros,
         std::unique_ptr<io::LineaSerie> linea = io::CrearLineaTermios(),
         EnlaceModbus::CrearLinea lineas_modbus = &io::CrearLineaTermios);
  // Stops the exchange thread after the jobs it holds, before any device
  // it uses goes away.
  ~Enlace();
  Enlace(const Enlace&) = delete;
  Enlace& operator=(const Enlace&) = delete;

  HiloIntercambio& Hilo() { return hilo_; }
  EnlacePLC& PLC() { return plc_; }
  EnlaceInves& Inves() { return inves_; }
  EnlaceModbus& Modbus() { return modbus_; }
  // The CQM1 simulated in the program, and the choice of the Host Link
  // line between the serial port and it.
  CQM1Simulado& CQM1() { return cqm1_; }
  LineaElegida& LineaHostLink() { return *linea_; }
  Ciclo& CicloMaqueta() { return ciclo_; }
  Modos& ModosConexion() { return modos_; }
  // The last frames sent and received and the board's register accesses.
  io::ColaTramas& Tramas() { return tramas_; }

 private:
  io::ColaTramas tramas_;
  CQM1Simulado cqm1_;
  LineaElegida* linea_;  // owned by the PLC link, through the frame watch
  HiloIntercambio hilo_;
  EnlacePLC plc_;
  EnlaceInves inves_;
  EnlaceModbus modbus_;
  FuenteManual manual_;
  Ciclo ciclo_;
  Modos modos_;
};

}  // namespace enlace
