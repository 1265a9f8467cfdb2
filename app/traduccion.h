// Qt's own texts (the buttons of message boxes, the standard dialogs) in
// Spanish, from the catalogue of Debian's qt6-translations-l10n.
#pragma once

#include <QString>

namespace app {

// The folder of Qt's catalogues and the one the program loads from it.
QString CarpetaTraduccionesQt();
constexpr char kCatalogoQt[] = "qtbase_es";

// Installs the Spanish catalogue of Qt into the running application, once;
// true when it is installed. Then every dialog is Qt's own, not the
// desktop's, so that the file dialogs (the diagram's export, the frame
// monitor's save, the fault dialog's load and save) speak Spanish too.
// Without the catalogue Qt's texts stay in English, the desktop's dialogs
// are used, and the program goes on.
bool TraducirQt();

}  // namespace app
