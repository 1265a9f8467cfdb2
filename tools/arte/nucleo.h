// The data of the Qt-free renderer (render/datos_arte.h): the pictures of a
// folder of artwork, the scene's shapes of fixed size and the glyph atlas of
// the scene's face, all as the desktop draws them, written as C++ source.
#pragma once

#include <QDir>
#include <QString>

namespace arte {

// Needs a QGuiApplication (the glyphs come from the platform's fonts).
// Writes `salida` only if its text changes; false if a picture is missing or
// the file cannot be written.
bool EscribirNucleo(const QDir& arte, const QString& salida);

}  // namespace arte
