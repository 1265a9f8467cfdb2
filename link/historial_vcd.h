// The pieces of a VCD text (link/historial.h), shared by the export of a
// copy of the record (link/historial.cpp) and the writer of a whole run
// (link/historial_fichero.cpp), so that both write the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/historial.h"

namespace enlace::vcd {

// The header: $date with `fecha`, the version and the variables.
std::string EncabezadoVCD(const std::string& fecha);
// The starting values at time `ms` ($dumpvars).
std::string VolcadoInicial(const ValoresSenales& v, std::int64_t ms);
// Appends the time mark "#ms".
void Marca(std::string& linea, std::int64_t ms);
// Appends the lines that give `senal` the value `valor`; of a number's
// bits, only those that differ from `anterior` (all of them without it).
void ValorVCD(std::string& linea, int senal, std::int32_t valor,
              std::optional<std::int32_t> anterior = std::nullopt);

}  // namespace enlace::vcd
