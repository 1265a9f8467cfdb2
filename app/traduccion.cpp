#include "app/traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace app {

namespace {

// Debian's Spanish catalogue still files the kinds of entry of the file
// dialogs (a folder, a drive, a link) where Qt 5 asked for them, under
// "QFileDialog"; Qt 6 asks under "QAbstractFileIconProvider", which the
// catalogue lacks, so a folder read "Folder". Those are looked up where the
// catalogue has them.
class TraductorQt : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* contexto, const char* texto, const char* desambiguacion,
                    int n) const override {
    QString traducido = QTranslator::translate(contexto, texto, desambiguacion, n);
    if (traducido.isEmpty() && contexto != nullptr &&
        std::strcmp(contexto, "QAbstractFileIconProvider") == 0) {
      traducido = QTranslator::translate("QFileDialog", texto, nullptr, n);
    }
    return traducido;
  }
};

}  // namespace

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
  auto* traductor = new TraductorQt(aplicacion);
  traductor->setObjectName(QString::fromLatin1(kCatalogoQt));
  if (!traductor->load(QString::fromLatin1(kCatalogoQt), CarpetaTraduccionesQt()) ||
      !QCoreApplication::installTranslator(traductor)) {
    delete traductor;
    return false;
  }
  // The desktop's own file dialogs (GTK's, through a platform theme) speak
  // the desktop's language; Qt's speak the catalogue's.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  return true;
}

}  // namespace app
