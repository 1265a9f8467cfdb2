// The answers of maqueta --web's server on any request head, over a small
// folder made for the run in the temporary folder (a file, a subfolder, a
// link inside, and links to a file outside it): the answer is always a
// whole HTTP/1.1 response whose length field is its body's, and whatever
// the request, nothing is sent but the folder's own files: the text
// outside, never.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "io/respuesta_web.h"

namespace {

constexpr std::string_view kIndice = "<!DOCTYPE html><p>dentro</p>";
constexpr std::string_view kNota = "nota de dentro";
constexpr std::string_view kSecreto = "SECRETO-DE-FUERA";

std::string raiz;     // the run's folder, removed at exit
std::string carpeta;  // the one served, inside it

void Escribir(const std::string& ruta, std::string_view texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

void Borrar() {
  std::error_code e;
  std::filesystem::remove_all(raiz, e);
}

void Preparar() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "fuzz-web-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
  raiz = plantilla;
  std::atexit(Borrar);
  carpeta = raiz + "/web";
  ::mkdir(carpeta.c_str(), 0755);
  ::mkdir((carpeta + "/sub").c_str(), 0755);
  ::mkdir((raiz + "/fuera").c_str(), 0755);
  Escribir(carpeta + "/index.html", kIndice);
  Escribir(carpeta + "/sub/nota.txt", kNota);
  Escribir(raiz + "/fuera/secreto.txt", kSecreto);
  ::symlink("index.html", (carpeta + "/atajo.html").c_str());
  ::symlink("../fuera/secreto.txt", (carpeta + "/fuera.txt").c_str());
  ::symlink("../../fuera", (carpeta + "/sub/arriba").c_str());
  ::symlink((raiz + "/fuera/secreto.txt").c_str(), (carpeta + "/absoluto.txt").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Preparar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const std::string_view peticion(reinterpret_cast<const char*>(datos), n);
  const io::RespuestaWeb r = io::ResponderPeticion(peticion, carpeta, 8040);
  const std::string linea = "HTTP/1.1 " + std::to_string(r.estado) + " ";
  if (!r.cabecera.starts_with(linea) || !r.cabecera.ends_with("\r\n\r\n")) std::abort();
  if (r.estado != 200 && r.estado != 400 && r.estado != 404 && r.estado != 405) std::abort();
  if (r.cuerpo.find(kSecreto) != std::string::npos) std::abort();
  if (r.estado == 200 && !r.cuerpo.empty() && r.cuerpo != kIndice && r.cuerpo != kNota) {
    std::abort();
  }
  // The length field is the body's, or with HEAD's empty body the file's.
  const std::string largo = "\r\nContent-Length: " + std::to_string(r.cuerpo.size()) + "\r\n";
  if (!r.cuerpo.empty() && r.cabecera.find(largo) == std::string::npos) std::abort();
  return 0;
}
