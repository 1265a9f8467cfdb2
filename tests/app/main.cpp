// The dialogs run on the offscreen platform; no display is needed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never the real user's settings.
  QTemporaryDir configuracion;
  if (!configuracion.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", configuracion.path().toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
