// Texts for the page in JSON, as the files of exports and web::Pagina
// hand them over: always valid UTF-8, so that the page's JSON.parse never
// fails on a student's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// `texto` as a JSON string, appended to `s`.
void Json(std::string& s, std::string_view texto);
// `textos` as a JSON array of strings, appended to `s`.
void Json(std::string& s, const std::vector<std::string>& textos);

}  // namespace web
