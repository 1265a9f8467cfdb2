#include "io/respuesta_web.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "io/fichero.h"

namespace io {

namespace {

struct Tipo {
  std::string_view extension;
  std::string_view tipo;
};

// JavaScript as RFC 9239 names it; WebAssembly must be application/wasm for
// the browser to compile it as it downloads.
constexpr std::array kTipos = {
    Tipo{"html", "text/html; charset=utf-8"},
    Tipo{"htm", "text/html; charset=utf-8"},
    Tipo{"js", "text/javascript; charset=utf-8"},
    Tipo{"mjs", "text/javascript; charset=utf-8"},
    Tipo{"css", "text/css; charset=utf-8"},
    Tipo{"wasm", "application/wasm"},
    Tipo{"json", "application/json"},
    Tipo{"map", "application/json"},
    Tipo{"webmanifest", "application/manifest+json"},
    Tipo{"txt", "text/plain; charset=utf-8"},
    Tipo{"ini", "text/plain; charset=utf-8"},
    Tipo{"png", "image/png"},
    Tipo{"jpg", "image/jpeg"},
    Tipo{"jpeg", "image/jpeg"},
    Tipo{"gif", "image/gif"},
    Tipo{"svg", "image/svg+xml"},
    Tipo{"ico", "image/x-icon"},
    Tipo{"webp", "image/webp"},
    Tipo{"woff", "font/woff"},
    Tipo{"woff2", "font/woff2"},
    Tipo{"ttf", "font/ttf"},
};

char Minuscula(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IgualSinMayusculas(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Minuscula(x) == Minuscula(y);
         });
}

const char* Frase(int estado) {
  switch (estado) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Internal Server Error";
  }
}

RespuestaWeb Responder(int estado, std::string_view tipo, std::string cuerpo, bool con_cuerpo,
                       std::string_view mas = {}) {
  RespuestaWeb r;
  r.estado = estado;
  r.cabecera = "HTTP/1.1 " + std::to_string(estado) + " " + Frase(estado) + "\r\n";
  r.cabecera += "Content-Type: " + std::string(tipo) + "\r\n";
  r.cabecera += "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n";
  // Read again at each load: a new version installed over the old one is
  // what the next load gets.
  r.cabecera += "Cache-Control: no-cache\r\n";
  r.cabecera += "X-Content-Type-Options: nosniff\r\n";
  r.cabecera += mas;
  r.cabecera += "Connection: close\r\n\r\n";
  if (con_cuerpo) r.cuerpo = std::move(cuerpo);
  return r;
}

RespuestaWeb Error(int estado, std::string_view texto, bool con_cuerpo, std::string_view mas = {}) {
  return Responder(estado, "text/plain; charset=utf-8",
                   std::to_string(estado) + " " + std::string(texto) + "\n", con_cuerpo, mas);
}

constexpr std::string_view kNoValida = "Petición no válida.";
constexpr std::string_view kNoEncontrado =
    "No encontrado: la edición web de la maqueta no tiene nada en esa dirección.";

int Hexadecimal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Minuscula(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path of the target decoded, without query or fragment; nothing when
// an escape is broken or a byte is a control character or a backslash.
std::optional<std::string> Decodificar(std::string_view destino) {
  destino = destino.substr(0, std::min(destino.find('?'), destino.find('#')));
  std::string ruta;
  for (std::size_t i = 0; i < destino.size(); ++i) {
    char c = destino[i];
    if (c == '%') {
      if (i + 2 >= destino.size()) return std::nullopt;
      const int alto = Hexadecimal(destino[i + 1]);
      const int bajo = Hexadecimal(destino[i + 2]);
      if (alto < 0 || bajo < 0) return std::nullopt;
      c = static_cast<char>(alto * 16 + bajo);
      i += 2;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
    ruta += c;
  }
  return ruta;
}

// The lines of the head, without their line ends.
std::vector<std::string_view> Lineas(std::string_view cabeza) {
  std::vector<std::string_view> lineas;
  while (!cabeza.empty()) {
    const std::size_t fin = cabeza.find('\n');
    std::string_view linea = cabeza.substr(0, fin);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    if (linea.empty()) break;
    lineas.push_back(linea);
    if (fin == std::string_view::npos) break;
    cabeza.remove_prefix(fin + 1);
  }
  return lineas;
}

std::string_view SinEspacios(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
  return texto;
}

bool HostDeEsteOrdenador(std::string_view host, int puerto) {
  std::string sufijo(1, ':');
  sufijo += std::to_string(puerto);
  if (!host.ends_with(sufijo)) return false;
  host.remove_suffix(sufijo.size());
  return host == "127.0.0.1" || IgualSinMayusculas(host, "localhost") || host == "[::1]";
}

}  // namespace

std::string TipoWeb(std::string_view nombre) {
  const std::size_t barra = nombre.find_last_of('/');
  if (barra != std::string_view::npos) nombre.remove_prefix(barra + 1);
  const std::size_t punto = nombre.find_last_of('.');
  if (punto != std::string_view::npos && punto > 0) {
    const std::string_view extension = nombre.substr(punto + 1);
    for (const Tipo& t : kTipos) {
      if (IgualSinMayusculas(extension, t.extension)) return std::string(t.tipo);
    }
  }
  return "application/octet-stream";
}

RespuestaWeb RespuestaDemasiadoLarga() {
  return Error(431, "La petición es demasiado larga.", true);
}

RespuestaWeb ResponderPeticion(std::string_view peticion, const std::string& carpeta, int puerto) {
  const std::vector<std::string_view> lineas = Lineas(peticion);
  if (lineas.empty()) return Error(400, kNoValida, true);
  // The request line: three parts, one space between them.
  const std::string_view linea = lineas.front();
  const std::size_t espacio1 = linea.find(' ');
  const std::size_t espacio2 =
      espacio1 == std::string_view::npos ? espacio1 : linea.find(' ', espacio1 + 1);
  if (espacio2 == std::string_view::npos ||
      linea.find(' ', espacio2 + 1) != std::string_view::npos) {
    return Error(400, kNoValida, true);
  }
  const std::string_view metodo = linea.substr(0, espacio1);
  const std::string_view destino = linea.substr(espacio1 + 1, espacio2 - espacio1 - 1);
  const std::string_view version = linea.substr(espacio2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Error(400, kNoValida, true);
  const bool cabeza_sola = metodo == "HEAD";
  if (metodo != "GET" && !cabeza_sola) {
    return Error(405, "Método no permitido: aquí solo se atienden GET y HEAD.", true,
                 "Allow: GET, HEAD\r\n");
  }

  std::optional<std::string_view> host;
  for (std::size_t i = 1; i < lineas.size(); ++i) {
    const std::size_t dos_puntos = lineas[i].find(':');
    if (dos_puntos == std::string_view::npos) return Error(400, kNoValida, !cabeza_sola);
    if (IgualSinMayusculas(lineas[i].substr(0, dos_puntos), "host")) {
      if (host) return Error(400, kNoValida, !cabeza_sola);
      host = SinEspacios(lineas[i].substr(dos_puntos + 1));
    }
  }
  if ((version == "HTTP/1.1" && !host) || (host && !HostDeEsteOrdenador(*host, puerto))) {
    return Error(400, "Petición no válida: la dirección no es la de este ordenador.", !cabeza_sola);
  }

  if (destino.empty() || destino.front() != '/') return Error(400, kNoValida, !cabeza_sola);
  const std::optional<std::string> ruta = Decodificar(destino);
  if (!ruta) return Error(400, kNoValida, !cabeza_sola);
  // The path's parts: "." and ".." are refused, hidden names not found,
  // empty parts ("//") dropped.
  std::string relativa;
  std::string_view resto = *ruta;
  bool oculto = false;
  while (!resto.empty()) {
    const std::size_t barra = resto.find('/');
    const std::string_view parte = resto.substr(0, barra);
    resto = barra == std::string_view::npos ? std::string_view() : resto.substr(barra + 1);
    if (parte.empty()) continue;
    if (parte == "." || parte == "..") return Error(400, kNoValida, !cabeza_sola);
    if (parte.front() == '.') oculto = true;
    if (!relativa.empty()) relativa += '/';
    relativa += parte;
  }
  if (ruta->back() == '/') relativa += relativa.empty() ? "index.html" : "/index.html";
  if (oculto) return Error(404, kNoEncontrado, !cabeza_sola);

  LecturaFichero fichero = LeerFicheroDentro(carpeta, relativa, kMaximoFicheroWeb);
  if (!fichero) return Error(404, kNoEncontrado, !cabeza_sola);
  return Responder(200, TipoWeb(relativa), std::move(fichero.texto), !cabeza_sola);
}

}  // namespace io
