// Where the file dialogs open: the first time beside the examples the
// program ships of their kind (programs, practices, fault scenarios), then
// in the folder the user last took a file from in that dialog, kept with
// the settings.
#pragma once

#include <QString>

namespace ui {

// The shipped examples of one kind, a folder of examples/ ("plc",
// "practicas", "averias"): installed beside the program
// (share/doc/maqueta/examples/<tipo>), or in the source tree it was built
// from. Empty when there are none.
QString CarpetaEjemplos(const QString& tipo);

// The folder a dialog opens in: the one kept under `clave` in the user's
// settings, if it still exists; else the examples of `tipo`, if any; else
// the home folder.
QString CarpetaDialogo(const QString& clave, const QString& tipo);

// Keeps the folder of `fichero`, just chosen in the dialog of `clave`.
void RecordarCarpetaDialogo(const QString& clave, const QString& fichero);

}  // namespace ui
