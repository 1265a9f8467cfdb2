#include "ui/carpetas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace ui {

QString CarpetaEjemplos(const QString& tipo) {
  QStringList candidatas = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/maqueta/examples/") +
          tipo,
  };
#ifdef MAQUETA_EJEMPLOS_FUENTE
  candidatas << QFileInfo(QStringLiteral(MAQUETA_EJEMPLOS_FUENTE)).path() + QLatin1Char('/') + tipo;
#endif
  candidatas << QStringLiteral("/usr/share/doc/maqueta/examples/") + tipo;
  for (const QString& c : candidatas) {
    const QDir carpeta(c);
    if (carpeta.exists() && !carpeta.isEmpty(QDir::Files)) return carpeta.canonicalPath();
  }
  return {};
}

namespace {

// The user's settings file, as the main window keeps it.
QSettings AjustesUsuario() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                   QStringLiteral("maqueta"));
}

}  // namespace

QString CarpetaDialogo(const QString& clave, const QString& tipo) {
  const QString guardada = AjustesUsuario().value(clave).toString();
  if (!guardada.isEmpty() && QDir(guardada).exists()) return guardada;
  const QString ejemplos = CarpetaEjemplos(tipo);
  return ejemplos.isEmpty() ? QDir::homePath() : ejemplos;
}

void RecordarCarpetaDialogo(const QString& clave, const QString& fichero) {
  AjustesUsuario().setValue(clave, QFileInfo(fichero).absolutePath());
}

}  // namespace ui
