// What every file of C exports (web/*_web.cpp) shares: the one page, and
// the text handed back to the page, which stays valid until the next export
// that returns a text (the page copies it at once).
#pragma once

#include <string>

#include "web/pagina.h"

namespace web {

// Defined in maqueta_web.cpp.
const char* Devolver(std::string texto);

}  // namespace web
