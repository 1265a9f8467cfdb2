// The answers of the web edition's local server (maqueta --web): plain
// HTTP/1.1 over the files of one folder, GET and HEAD only, one request a
// connection. Whatever the request says, nothing outside the folder is
// read, no folder is listed, and a head too long is refused unread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

// The longest request head taken (the request line and its fields up to
// the blank line), and the largest file served.
inline constexpr std::size_t kMaximoPeticionWeb = 8 * 1024;
inline constexpr std::size_t kMaximoFicheroWeb = 64 * 1024 * 1024;

struct RespuestaWeb {
  int estado = 200;
  std::string cabecera;  // the status line and the fields, ending with the blank line
  std::string cuerpo;    // empty for HEAD
};

// The media type a file is served with, from its name's extension:
// "application/wasm", "text/javascript; charset=utf-8", "text/html;
// charset=utf-8"...; "application/octet-stream" for any other.
std::string TipoWeb(std::string_view nombre);

// The answer to the request whose head is `peticion`, from the files of
// `carpeta`; the server listens on `puerto` of this computer. Only GET and
// HEAD (else 405); "/" and a path ending in "/" stand for index.html; a
// path that is not clean ("..", "." or an encoded one, a control
// character, a backslash) is a 400; a Host that is no name of this computer
// on `puerto` is a 400 too, so that a page elsewhere whose name is made to
// point here reads nothing; a hidden name (".git"), a folder, a file
// outside (also through a link) or missing is a 404. Error bodies are
// Spanish plain text.
RespuestaWeb ResponderPeticion(std::string_view peticion, const std::string& carpeta, int puerto);

// The answer to a head that grows past kMaximoPeticionWeb without ending.
RespuestaWeb RespuestaDemasiadoLarga();

}  // namespace io
