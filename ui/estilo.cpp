#include "ui/estilo.h"

#include <QPainter>
#include <QStyleFactory>

#include "ui/letras.h"

namespace ui {

bool NegritaSimulada(const QFont& letra) {
  return letra.bold() && letra.family() == QLatin1String(kCaraUi);
}

EstiloMaqueta::EstiloMaqueta() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void EstiloMaqueta::drawItemText(QPainter* p, const QRect& caja, int banderas,
                                 const QPalette& paleta, bool habilitado, const QString& texto,
                                 QPalette::ColorRole rol) const {
  QProxyStyle::drawItemText(p, caja, banderas, paleta, habilitado, texto, rol);
  if (NegritaSimulada(p->font())) {
    QProxyStyle::drawItemText(p, caja.translated(1, 0), banderas, paleta, habilitado, texto, rol);
  }
}

}  // namespace ui
