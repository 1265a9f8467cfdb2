#include "ui/letras.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>
#include <cmath>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr char kFicheroCaraUi[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

constexpr int kAltoCaraUi = 11;
constexpr int kPixelesCaraUi = 13;
// The width, in per cent, at which DejaVu Sans's regular letters take the
// room of the bitmap face's.
constexpr int kEstrechoReserva = 90;

}  // namespace

bool CargarCaraUi() {
  if (QFontDatabase::hasFamily(kCaraUi)) return true;
  if (!QFile::exists(kFicheroCaraUi)) return false;
  return QFontDatabase::addApplicationFont(kFicheroCaraUi) >= 0;
}

QFont LetraUi(int alto, bool negrita, bool cursiva) {
  const bool cara = alto == kAltoCaraUi && !cursiva && QFontDatabase::hasFamily(kCaraUi);
  QFont f(cara ? kCaraUi : kCaraReserva);
  f.setPixelSize(cara ? kPixelesCaraUi : (alto > kAltoCaraUi ? alto - 2 : alto));
  // The face's ligature table turns "TM" into "™" ("&HTML:" of the colour
  // dialog reads "H™L:") and "..." into "…"; the classic desktop drew
  // every letter as it is. Latin text needs no shaping, so none is done.
  if (cara) f.setStyleStrategy(QFont::PreferNoShaping);
  f.setItalic(cursiva);
  if (negrita) return Negrita(f);
  // Set, not left to inherit: a regular caption on a bold panel stays
  // regular.
  f.setBold(false);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return f;
}

QFont Negrita(QFont base) {
  base.setBold(true);
  if (base.family() == QLatin1String(kCaraUi)) base.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return base;
}

void LetrasDeFormulario(QWidget* formulario) {
  QList<QWidget*> controles = formulario->findChildren<QWidget*>();
  controles.prepend(formulario);
  // Every font read before any is changed: a control that sets only part of
  // its font (bold, say) takes the rest from the design's, not from the
  // face put in place of it.
  // A font in pixels is LetraUi's already (a control may set one itself);
  // another face is meant as it is.
  std::vector<std::pair<QWidget*, QFont>> letras;
  for (QWidget* w : controles) {
    const bool propia = w == formulario || w->testAttribute(Qt::WA_SetFont);
    const QFont letra = w->font();
    if (propia && letra.pointSizeF() > 0 && letra.family() == QLatin1String(kCaraUi)) {
      letras.emplace_back(w, letra);
    }
  }
  for (const auto& [w, letra] : letras) {
    const auto alto = static_cast<int>(std::lround(letra.pointSizeF() * 4 / 3));
    w->setFont(LetraUi(alto, letra.bold(), letra.italic()));
  }
  // A caption placed by itself, of no fixed size, fits its text in the
  // face it is drawn in.
  for (QLabel* rotulo : formulario->findChildren<QLabel*>()) {
    const QWidget* padre = rotulo->parentWidget();
    const bool fija = rotulo->minimumSize() == rotulo->maximumSize();
    if (padre->layout() == nullptr && !fija && !rotulo->wordWrap()) rotulo->adjustSize();
  }
}

QFont LetraAmpliada(QFont letra, int porcentaje) {
  if (porcentaje == 100) return letra;
  if (letra.family() == QLatin1String(kCaraUi)) {
    QFont reserva(kCaraReserva);
    // A pixel under the 11 of LetraUi: DejaVu Sans is the wider face, and
    // the boxes grow only in proportion.
    reserva.setPixelSize((kAltoCaraUi - 1) * porcentaje / 100);
    reserva.setBold(letra.bold());
    reserva.setItalic(letra.italic());
    reserva.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // Its regular letters are still a tenth wider than the bitmap face's;
    // narrowed to that, a caption fits the box it fitted at 100 %. (The
    // bitmap face's bold, one pixel wider a letter, is wider than DejaVu
    // Sans Bold already.)
    reserva.setStretch(letra.bold() ? QFont::Unstretched : kEstrechoReserva);
    return reserva;
  }
  if (letra.pixelSize() > 0) {
    letra.setPixelSize(letra.pixelSize() * porcentaje / 100);
  } else {
    letra.setPointSizeF(letra.pointSizeF() * porcentaje / 100.0);
  }
  return letra;
}

}  // namespace ui
