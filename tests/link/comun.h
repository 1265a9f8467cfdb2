// What the tests of link/ share: the cycle, the sources and the exchange
// thread against the real devices (the PLC emulator on a pseudo-terminal
// behind COM2, the board on a simulated register file), with the fixed
// waits recorded instead of slept and a way to wait for the thread.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apoyo.h"
#include "io/espera.h"
#include "io/registros.h"
#include "link/enlace.h"
#include "sim/estado.h"
#include "tools/plc/emulador.h"

namespace prueba {

class Enlace : public ::testing::Test {
 protected:
  Enlace();
  ~Enlace() override;

  // Enters PLC mode through the mode's own steps and waits for them; the
  // PLC then goes to monitor mode. Fails the test when the link did not
  // open. Forgets what was received so far.
  void ConectarPLC();
  // Enters board mode.
  void ConectarInves();
  // Waits until the source completed a read that began after the call, so
  // that what the device holds now is in the image.
  void Leer(enlace::FuenteDispositivo& fuente);
  // Waits until every detector state handed to the source was written.
  void Escritos(enlace::FuenteDispositivo& fuente);
  enlace::ResultadoCiclo Ciclo() { return enlace->CicloMaqueta().Ejecutar(); }
  enlace::FuenteDispositivo& PLC() { return enlace->PLC().Fuente(); }
  enlace::FuenteDispositivo& Placa() { return enlace->Inves().Fuente(); }
  std::string Recibido() const { return emulador->Recibido(); }

  std::vector<int> esperas;
  // Called at every wait, on the exchange thread, after it was recorded.
  std::function<void(int)> alEsperar;

 private:
  std::string com2Anterior_;
  bool habiaCom2_ = false;
  io::SustitutoDormir dormir_;  // before the thread that calls it

 protected:
  QObject contexto;
  sim::EstadoMaqueta e;
  std::unique_ptr<plc::EmuladorPLC> emulador = std::make_unique<plc::EmuladorPLC>();
  io::RegistrosSimulados* registros = new io::RegistrosSimulados;
  std::unique_ptr<enlace::Enlace> enlace;
};

}  // namespace prueba
