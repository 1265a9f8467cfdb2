#include "app/traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

QString CarpetaTraduccionesQt() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool TraducirQt() {
  auto* aplicacion = QCoreApplication::instance();
  if (aplicacion == nullptr) return false;
  if (aplicacion->findChild<QTranslator*>(QString::fromLatin1(kCatalogoQt),
                                          Qt::FindDirectChildrenOnly) != nullptr) {
    return true;
  }
  // The program speaks Spanish whatever the desktop's language.
  auto* traductor = new QTranslator(aplicacion);
  traductor->setObjectName(QString::fromLatin1(kCatalogoQt));
  if (!traductor->load(QString::fromLatin1(kCatalogoQt), CarpetaTraduccionesQt()) ||
      !QCoreApplication::installTranslator(traductor)) {
    delete traductor;
    return false;
  }
  return true;
}

}  // namespace app
