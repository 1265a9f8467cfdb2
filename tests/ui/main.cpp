// The windows run on the offscreen platform; no display is needed.
#include <gtest/gtest.h>

#include "ui/aplicacion.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The tests never reach a real serial or parallel port of this machine:
  // the ones that need a PLC start the emulator and point COM2 at it.
  for (const char* puerto :
       {"MAQUETA_COM1", "MAQUETA_COM2", "MAQUETA_COM3", "MAQUETA_COM4", "MAQUETA_LPT1"}) {
    qputenv(puerto, "/nonexistent/maqueta-test-port");
  }
  ui::Aplicacion app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
