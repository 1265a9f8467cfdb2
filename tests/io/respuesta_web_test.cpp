// The web edition's server, one request at a time: the page's files with
// the media types a browser needs, and nothing else: no path that leaves
// the folder, however it is written or linked, no folder listed, no
// method but GET and HEAD, no Host but this computer's.
#include "io/respuesta_web.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ficheros_raros.h"

namespace {

using prueba::CarpetaTemporal;

constexpr int kPuerto = 8040;

void Escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

// The value of the header field `nombre`, or "-" when it is not there.
std::string Campo(const std::string& cabecera, const std::string& nombre) {
  const std::size_t i = cabecera.find("\r\n" + nombre + ": ");
  if (i == std::string::npos) return "-";
  const std::size_t inicio = i + nombre.size() + 4;
  return cabecera.substr(inicio, cabecera.find("\r\n", inicio) - inicio);
}

std::string Peticion(const std::string& destino, const std::string& metodo = "GET",
                     const std::string& host = "127.0.0.1:8040") {
  return metodo + " " + destino + " HTTP/1.1\r\nHost: " + host +
         "\r\nUser-Agent: prueba\r\nAccept: */*\r\n\r\n";
}

class RespuestaWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    Escribir(carpeta_ / "index.html", "<!DOCTYPE html><p>maqueta</p>");
    wasm_ = std::string("\0asm\1\0\0\0", 8) + std::string(100000, '\x7f');
    Escribir(carpeta_ / "maqueta_web.wasm", wasm_);
    Escribir(carpeta_ / "maqueta.js", "export {};");
    Escribir(carpeta_ / "estilo.css", "body {}");
    Escribir(carpeta_ / ".oculto", "no");
    ::mkdir((carpeta_ / "sub").c_str(), 0755);
    Escribir(carpeta_ / "sub/nota.txt", "nota");
    ::mkfifo((carpeta_ / "tubo").c_str(), 0600);
    Escribir(afuera_ / "secreto.txt", "secreto");
    ::symlink("maqueta.js", (carpeta_ / "dentro.js").c_str());
    // Absolute, even to a file inside: the kernel refuses it beneath the
    // folder.
    ::symlink((carpeta_ / "maqueta.js").c_str(), (carpeta_ / "absoluto.js").c_str());
    ::symlink((afuera_ / "secreto.txt").c_str(), (carpeta_ / "fuera.txt").c_str());
    ::symlink(afuera_.Ruta().c_str(), (carpeta_ / "afuera").c_str());
  }
  io::RespuestaWeb Pedir(const std::string& peticion) {
    return io::ResponderPeticion(peticion, carpeta_.Ruta(), kPuerto);
  }

  CarpetaTemporal carpeta_;
  CarpetaTemporal afuera_;
  std::string wasm_;
};

TEST_F(RespuestaWeb, ServesThePagesFilesWithTheTypesABrowserNeeds) {
  struct Caso {
    std::string destino;
    std::string tipo;
    std::string cuerpo;
  };
  const std::vector<Caso> casos = {
      {"/", "text/html; charset=utf-8", "<!DOCTYPE html><p>maqueta</p>"},
      {"/index.html", "text/html; charset=utf-8", "<!DOCTYPE html><p>maqueta</p>"},
      {"/maqueta_web.wasm", "application/wasm", wasm_},
      {"/maqueta.js?v=2#arriba", "text/javascript; charset=utf-8", "export {};"},
      {"/estilo.css", "text/css; charset=utf-8", "body {}"},
      {"/sub/nota.txt", "text/plain; charset=utf-8", "nota"},
      {"//sub//nota.txt", "text/plain; charset=utf-8", "nota"},
      {"/%73ub/nota.txt", "text/plain; charset=utf-8", "nota"},
      // A link that stays inside the folder.
      {"/dentro.js", "text/javascript; charset=utf-8", "export {};"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.destino);
    const io::RespuestaWeb r = Pedir(Peticion(c.destino));
    EXPECT_EQ(r.estado, 200);
    EXPECT_TRUE(r.cabecera.starts_with("HTTP/1.1 200 OK\r\n")) << r.cabecera;
    EXPECT_TRUE(r.cabecera.ends_with("\r\n\r\n"));
    EXPECT_EQ(Campo(r.cabecera, "Content-Type"), c.tipo);
    EXPECT_EQ(Campo(r.cabecera, "Content-Length"), std::to_string(c.cuerpo.size()));
    EXPECT_EQ(Campo(r.cabecera, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(Campo(r.cabecera, "Connection"), "close");
    EXPECT_TRUE(r.cuerpo == c.cuerpo);
  }
  // HEAD: the same fields, no body.
  const io::RespuestaWeb cabeza = Pedir(Peticion("/maqueta_web.wasm", "HEAD"));
  EXPECT_EQ(cabeza.estado, 200);
  EXPECT_EQ(Campo(cabeza.cabecera, "Content-Length"), std::to_string(wasm_.size()));
  EXPECT_EQ(cabeza.cuerpo, "");
  // A request of HTTP/1.0 may come without Host; the other names of this
  // computer are fine.
  EXPECT_EQ(Pedir("GET /estilo.css HTTP/1.0\r\n\r\n").estado, 200);
  EXPECT_EQ(Pedir(Peticion("/", "GET", "localhost:8040")).estado, 200);
  EXPECT_EQ(Pedir(Peticion("/", "GET", "[::1]:8040")).estado, 200);
}

TEST_F(RespuestaWeb, RefusesEveryPathThatLeavesTheFolderOrIsNoFileOfIt) {
  struct Caso {
    std::string destino;
    int estado;
  };
  const std::vector<Caso> casos = {
      {"/../secreto.txt", 400},
      {"/sub/../../secreto.txt", 400},
      {"/%2e%2e/secreto.txt", 400},
      {"/%2E%2E%2Fsecreto.txt", 400},
      {"/..%2f..%2f..%2fetc%2fpasswd", 400},
      {"/sub/%2e/nota.txt", 400},
      {"/sub%5cnota.txt", 400},
      {"/index.html%00.txt", 400},
      {"/%0d%0aSet-Cookie:%20a=b", 400},
      {"/%zz", 400},
      {"/%4", 400},
      {"index.html", 400},
      {"http://127.0.0.1:8040/index.html", 400},
      {"*", 400},
      // Twice encoded: a name with a % in it, which is not there.
      {"/%252e%252e/secreto.txt", 404},
      // An absolute path is a path under the folder.
      {"/etc/passwd", 404},
      {"//etc/passwd", 404},
      // Links that lead out, a hidden file, folders (never listed), a FIFO
      // (refused without waiting for a writer), a missing file.
      {"/fuera.txt", 404},
      {"/absoluto.js", 404},
      {"/afuera/secreto.txt", 404},
      {"/.oculto", 404},
      {"/sub", 404},
      {"/sub/", 404},
      {"/tubo", 404},
      {"/no-esta.html", 404},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.destino);
    const io::RespuestaWeb r = Pedir(Peticion(c.destino));
    EXPECT_EQ(r.estado, c.estado);
    EXPECT_EQ(Campo(r.cabecera, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.cuerpo.find("secreto"), std::string::npos);
    EXPECT_EQ(Campo(r.cabecera, "Content-Length"), std::to_string(r.cuerpo.size()));
  }
  EXPECT_EQ(Pedir(Peticion("/no-esta.html")).cuerpo,
            "404 No encontrado: la edición web de la maqueta no tiene nada en esa dirección.\n");
  EXPECT_EQ(Pedir(Peticion("/no-esta.html", "HEAD")).cuerpo, "");
}

TEST_F(RespuestaWeb, TakesOnlyGetAndHeadFromThisComputer) {
  for (const std::string metodo : {"POST", "PUT", "DELETE", "OPTIONS", "TRACE", "get"}) {
    SCOPED_TRACE(metodo);
    const io::RespuestaWeb r = Pedir(Peticion("/index.html", metodo));
    EXPECT_EQ(r.estado, 405);
    EXPECT_EQ(Campo(r.cabecera, "Allow"), "GET, HEAD");
    EXPECT_EQ(r.cuerpo, "405 Método no permitido: aquí solo se atienden GET y HEAD.\n");
  }
  // Another name (a page elsewhere whose name is made to point here),
  // another port, no Host in HTTP/1.1, two of them.
  for (const std::string& peticion :
       {Peticion("/", "GET", "maqueta.example.org:8040"), Peticion("/", "GET", "127.0.0.1:8041"),
        Peticion("/", "GET", "127.0.0.1"), std::string("GET / HTTP/1.1\r\n\r\n"),
        std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1:8040\r\nHost: otro:8040\r\n\r\n")}) {
    SCOPED_TRACE(peticion);
    const io::RespuestaWeb r = Pedir(peticion);
    EXPECT_EQ(r.estado, 400);
    EXPECT_TRUE(r.cuerpo.starts_with("400 Petición no válida")) << r.cuerpo;
  }
  // Request lines that are not one.
  for (const std::string& peticion :
       {std::string("GET /\r\n\r\n"),
        std::string("GET  / HTTP/1.1\r\nHost: 127.0.0.1:8040\r\n\r\n"),
        std::string("GET / HTTP/2\r\n\r\n"), std::string("\r\n\r\n"), std::string(""),
        std::string("GET / HTTP/1.1\r\nsin dos puntos\r\n\r\n")}) {
    SCOPED_TRACE(peticion);
    EXPECT_EQ(Pedir(peticion).estado, 400);
  }
  const io::RespuestaWeb larga = io::RespuestaDemasiadoLarga();
  EXPECT_EQ(larga.estado, 431);
  EXPECT_EQ(larga.cuerpo, "431 La petición es demasiado larga.\n");
}

}  // namespace
