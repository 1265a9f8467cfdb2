// The faults of a fault-finding practice given on the command line
// (maqueta --averias FICHERO).
#pragma once

#include <optional>
#include <string>

#include "sim/averias.h"

namespace app {

// A scenario longer than this is no scenario a teacher wrote.
constexpr std::size_t kMaximoEscenario = 64 * 1024;

// The faults of the scenario file at `ruta`. A file that cannot be read,
// is too long or holds any bad line gives no faults at all and its Spanish
// message in `error` (naming the bad lines): the program then starts with
// no fault rather than with part of the file.
std::optional<sim::Averias> LeerAverias(const std::string& ruta, std::string& error);

}  // namespace app
