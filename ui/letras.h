// The face of the user interface: "MS Sans Serif" from Debian's fonts-wine,
// DejaVu Sans where it is missing.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace ui {

constexpr char kCaraUi[] = "MS Sans Serif";
constexpr char kCaraReserva[] = "DejaVu Sans";

// Loads the face into the application; true when it is there.
bool CargarCaraUi();

// The face at a character height in pixels (11 for the window's 8-point
// text). Of MS Sans Serif only the 8-point strike (13 pixels per em,
// upright) can be had; larger or slanted text uses DejaVu Sans, two pixels
// smaller above 11 because it is the wider face and the boxes were laid
// out for MS Sans Serif. MS Sans Serif is drawn letter by letter, without
// the ligatures of its font file.
QFont LetraUi(int alto, bool negrita = false, bool cursiva = false);

// The bold of a face. The bitmap face has no bold strike: its bold is drawn
// as the classic desktop drew it, struck twice one pixel apart (the style
// does that), with every character one pixel wider so that the letters do
// not run together.
QFont Negrita(QFont base);

// The fonts a form (.ui file) gives its texts are those of the design: MS
// Sans Serif at a size in points, bold or italic. This puts LetraUi in their
// place, at the same character height (8 points are 11 pixels, 10 are 13,
// 12 are 16), on the form and on each of its controls that sets a font of
// its own; the rest inherit. A control in another face keeps it. Then every
// caption placed by itself, of no fixed size, is fitted to its text.
void LetrasDeFormulario(QWidget* formulario);

// The same text zoomed to `porcentaje` per cent, drawn at that size rather
// than stretched. The bitmap face has no larger strike: its text goes to
// DejaVu Sans at 10 pixels scaled (a pixel under what LetraUi gives DejaVu
// Sans for the window's text, as the wider face must fit the same boxes).
// Any other face keeps its face, scaled.
QFont LetraAmpliada(QFont letra, int porcentaje);

}  // namespace ui
