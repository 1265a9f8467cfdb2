#include "ui/letras.h"

#include <QFile>
#include <QFontDatabase>

namespace ui {

namespace {

constexpr char kFicheroCaraUi[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

constexpr int kAltoCaraUi = 11;
constexpr int kPixelesCaraUi = 13;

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
