// The windows run on the offscreen platform; no display is needed.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "ui/aplicacion.h"

namespace {

// Every test starts with no stored settings, as on a first run.
class SinAjustes : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QSettings ajustes(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                      QStringLiteral("maqueta"));
    ajustes.clear();
    ajustes.sync();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The tests never reach a real serial or parallel port of this machine:
  // the ones that need a PLC start the emulator and point COM2 at it.
  for (const char* puerto :
       {"MAQUETA_COM1", "MAQUETA_COM2", "MAQUETA_COM3", "MAQUETA_COM4", "MAQUETA_LPT1"}) {
    qputenv(puerto, "/nonexistent/maqueta-test-port");
  }
  // The user's settings of this run go to a folder of its own, never to
  // the real user's file; set before the application reads any path.
  QTemporaryDir configuracion;
  if (!configuracion.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", configuracion.path().toUtf8());
  ui::Aplicacion app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SinAjustes);
  return RUN_ALL_TESTS();
}
