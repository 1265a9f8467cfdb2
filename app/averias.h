// The faults of a fault-finding practice given on the command line
// (maqueta --averias FICHERO).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "link/sellado.h"
#include "sim/averias.h"

namespace app {

// A scenario longer than this is no scenario a teacher wrote.
constexpr std::size_t kMaximoEscenario = 64 * 1024;

// Asks the teacher for the exam code of the sealed exam `ruta`
// (enlace::CodigoTecleado); nothing when cancelled.
using PedirCodigo = std::function<std::optional<enlace::Secreto>(const std::string& ruta)>;

// The faults of the scenario file at `ruta`. A sealed exam (link/sellado.h)
// opens with the code `pedir` gets, and `sellado`, when given, then holds
// the file as read (its code alone ends the exam); without `pedir` (no
// window to ask in) it is not opened. A file that cannot be read or opened,
// is too long or holds any bad line gives no faults at all and its Spanish
// message in `error` (naming the bad lines, but never a sealed file's
// faults when its code was not given): the program then starts with no
// fault rather than with part of the file.
std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error,
                                        const PedirCodigo& pedir = {},
                                        QByteArray* sellado = nullptr);

}  // namespace app
