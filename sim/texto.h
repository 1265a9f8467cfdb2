// Small helpers shared by the readers of the teacher's text files (fault
// scenarios, practices): blanks, case and accents, quoting what the file
// says in a message, words and numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::texto {

bool Blanco(char c);
std::string_view Recortar(std::string_view s);
// Lower case, and the accented vowels of Spanish without their accent, so
// that "Presión" reads as "presion".
std::string Normalizar(std::string_view s);
// What the file says, between Spanish quotes, cut to a readable length and
// with control characters shown as "?".
std::string Citar(std::string_view s);
// The words of `s`, split at blanks and commas.
std::vector<std::string_view> Palabras(std::string_view s);
// A number written with digits only, and not absurdly long.
std::optional<int> Numero(std::string_view s);

}  // namespace sim::texto
