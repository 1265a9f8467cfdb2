// sudo maqueta --clave-profesor: the administrator sets the teacher's
// password of the whole computer (ui::ClaveSistema), typed twice on the
// terminal without echo. Only its hash is written, readable by all users,
// so that every account's program checks against it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "ui/clave.h"

namespace app {

// One line typed after `pregunta`; nothing at the end of the input.
using LeerLinea = std::function<std::optional<std::string>(const char* pregunta)>;

// How many times a new password is asked for before giving up.
constexpr int kIntentosClave = 3;

// Asks with `leer` for the new password and again to confirm it, until it
// is long enough and typed the same twice (kIntentosClave tries), and
// writes it to `sistema`. An empty line has one made up, shown on `salida`
// and typed back to confirm it. The questions and the outcome go to
// `salida`, the problems to `errores`. The exit status: 0 when written and
// trusted as it stands, 1 otherwise.
int FijarClaveSistema(const LeerLinea& leer, std::ostream& salida, std::ostream& errores,
                      const ui::ClaveSistema& sistema);

// The option itself: on the terminal of standard input, with its echo off,
// as root, into the computer's own file. Standard input that is not a
// terminal is refused (status 2), and so is a user who is not root.
int ClaveProfesorDesdeTerminal(std::ostream& salida, std::ostream& errores);

}  // namespace app
