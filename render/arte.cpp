#include "render/arte.h"

#include <QString>

// The resources live in a static library: registering them from code that
// every user of the pictures runs keeps the linker from dropping them.
static void RegistrarRecursosArte() {
  Q_INIT_RESOURCE(arte);
}

namespace render {

namespace {

QImage Cargar(const char* nombre, int ancho, int alto) {
  QImage img(QStringLiteral(":/arte/") + QString::fromLatin1(nombre));
  if (img.width() != ancho || img.height() != alto) {
    img = QImage(ancho, alto, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
  }
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

ArteMaqueta CargarArte() {
  RegistrarRecursosArte();
  return {Cargar("base.png", 520, 250), Cargar("pie.png", 100, 337), Cargar("brazo.png", 110, 100),
          Cargar("mano.png", 40, 40)};
}

}  // namespace render
