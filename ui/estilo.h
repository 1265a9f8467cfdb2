// The look of the program: Fusion, with the bold of the bitmap face drawn
// the way the classic desktop drew it, by striking the text twice one
// pixel apart (the face has no bold strike of its own; Negrita widens each
// character by that pixel). Zoomed windows get their indicators, sliders,
// scroll bars and icons at the zoom.
#pragma once

#include <QProxyStyle>

namespace ui {

// True when text in this font needs the second strike.
bool NegritaSimulada(const QFont& letra);

class EstiloMaqueta : public QProxyStyle {
  Q_OBJECT
 public:
  EstiloMaqueta();

  void drawItemText(QPainter* p, const QRect& caja, int banderas, const QPalette& paleta,
                    bool habilitado, const QString& texto,
                    QPalette::ColorRole rol = QPalette::NoRole) const override;
  // The sizes of the indicators, sliders, scroll bars and icons, at the
  // zoom of the widget's window (ampliacion.h).
  int pixelMetric(PixelMetric metrica, const QStyleOption* opcion = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace ui
