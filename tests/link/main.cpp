// The cycle needs an event loop for the completions of the exchange thread,
// nothing more: no widget, no display.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Never the real user's settings: QSettings takes this folder at its
  // first use, for the whole run.
  QTemporaryDir configuracion;
  if (!configuracion.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", configuracion.path().toUtf8());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
