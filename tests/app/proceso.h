// The program started as a user or a script starts it: on the offscreen
// platform, or with --sin-ventana on a machine with no display at all,
// its settings in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace prueba {

inline void ArrancarMaqueta(QProcess& proceso, const QStringList& argumentos,
                            const QString& configuracion) {
  proceso.setProgram(QStringLiteral(MAQUETA_PROGRAMA));
  proceso.setArguments(argumentos);
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  if (argumentos.contains("--sin-ventana")) {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) entorno.remove(v);
  } else {
    entorno.insert("QT_QPA_PLATFORM", "offscreen");
  }
  entorno.insert("XDG_CONFIG_HOME", configuracion);
  proceso.setProcessEnvironment(entorno);
  proceso.start();
  ASSERT_TRUE(proceso.waitForStarted(5000));
}

}  // namespace prueba
