#include "ui/estilo.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "ui/ampliacion.h"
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

int EstiloMaqueta::pixelMetric(PixelMetric metrica, const QStyleOption* opcion,
                               const QWidget* widget) const {
  const int base = QProxyStyle::pixelMetric(metrica, opcion, widget);
  switch (metrica) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_SliderThickness:
    case PM_SliderControlThickness:
    case PM_SliderLength:
    case PM_SliderTickmarkOffset:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
    case PM_SmallIconSize:
    case PM_ButtonIconSize:
    case PM_MessageBoxIconSize:
    case PM_ToolBarIconSize:
    case PM_ListViewIconSize:
    case PM_MenuButtonIndicator:
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
    {
      // Some sizes are asked for with the option alone: its widget then.
      const QWidget* w = widget;
      if (w == nullptr && opcion != nullptr) w = qobject_cast<const QWidget*>(opcion->styleObject);
      return w != nullptr ? Ampliar(base, AmpliacionDe(w)) : base;
    }
    default:
      return base;
  }
}

}  // namespace ui
