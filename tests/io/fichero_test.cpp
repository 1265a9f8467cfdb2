// Reading and saving the user's files: what is no regular file is refused
// at once and left as it was, a file is read within its bound, and a save
// on a disk that fills up leaves the old file whole.
#include "io/fichero.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ficheros_raros.h"

namespace {

using prueba::CarpetaTemporal;
using prueba::DiscoPequeno;
using prueba::NoFicheros;

void Escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream texto;
  texto << f.rdbuf();
  return texto.str();
}

TEST(LeerFichero, ReadsARegularFileWholeUpToItsBound) {
  CarpetaTemporal carpeta;
  const std::string ruta = carpeta / "programa.txt";
  Escribir(ruta, std::string(1000, 'x'));
  const io::LecturaFichero justo = io::LeerFichero(ruta, 1000);
  ASSERT_TRUE(justo) << justo.error;
  EXPECT_EQ(justo.texto, std::string(1000, 'x'));
  // Through a link, as a user's shortcut to an example.
  ASSERT_EQ(::symlink(ruta.c_str(), (carpeta / "atajo.txt").c_str()), 0);
  EXPECT_EQ(io::LeerFichero(carpeta / "atajo.txt", 1000).texto, std::string(1000, 'x'));
  Escribir(carpeta / "vacio.txt", "");
  const io::LecturaFichero vacio = io::LeerFichero(carpeta / "vacio.txt", 1000);
  EXPECT_TRUE(vacio);
  EXPECT_EQ(vacio.texto, "");

  const io::LecturaFichero grande = io::LeerFichero(ruta, 999);
  EXPECT_FALSE(grande);
  EXPECT_TRUE(grande.demasiadoGrande);
  EXPECT_EQ(grande.error, "ocupa más de 999 bytes");
  EXPECT_EQ(grande.texto, "");
  EXPECT_EQ(io::LeerFichero(ruta, 512).error, "ocupa más de 512 bytes");
  EXPECT_EQ(io::TextoTamano(64 * 1024), "64 KiB");
  EXPECT_EQ(io::TextoTamano(1024 * 1024), "1 MiB");

  const io::LecturaFichero falta = io::LeerFichero(carpeta / "no-esta.txt", 1000);
  EXPECT_FALSE(falta);
  EXPECT_FALSE(falta.demasiadoGrande);
  EXPECT_EQ(falta.error, "no existe");
}

// A FIFO (with no writer, or one that holds it open and never writes), a
// folder, a device, a socket, and a link to any of them: refused at once,
// each in its own words. A reader that waited would hang this test.
TEST(LeerFichero, RefusesAtOnceWhatIsNoRegularFile) {
  NoFicheros raros;
  const std::string tubo = raros.Todos().front().ruta;
  const std::string enlace = raros.Carpeta() / "enlace-al-tubo";
  ASSERT_EQ(::symlink(tubo.c_str(), enlace.c_str()), 0);
  std::vector<prueba::NoFichero> casos = raros.Todos();
  casos.push_back({"/dev/zero", "es un dispositivo, no un fichero normal"});
  casos.push_back({enlace, "es una tubería (FIFO), no un fichero normal"});
  for (const prueba::NoFichero& c : casos) {
    SCOPED_TRACE(c.ruta);
    const io::LecturaFichero l = io::LeerFichero(c.ruta, 1 << 20);
    EXPECT_FALSE(l);
    EXPECT_FALSE(l.demasiadoGrande);
    EXPECT_EQ(l.error, c.motivo);
  }
  // A writer that keeps the FIFO open but sends nothing.
  const int escritor = ::open(tubo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(escritor, 0);
  EXPECT_EQ(io::LeerFichero(tubo, 1 << 20).error, "es una tubería (FIFO), no un fichero normal");
  ::close(escritor);
}

// Saving over what is no regular file is refused before anything is
// created: the FIFO, the folder, the device and the socket are still what
// they were, and nothing is left beside them.
TEST(EscribirFichero, RefusesWhatIsNoRegularFileAndLeavesItAsItWas) {
  NoFicheros raros;
  for (const prueba::NoFichero& c : raros.Todos()) {
    SCOPED_TRACE(c.ruta);
    struct stat antes {};
    ASSERT_EQ(::lstat(c.ruta.c_str(), &antes), 0);
    const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(c.ruta, "contenido\n");
    ASSERT_TRUE(fallo);
    EXPECT_TRUE(fallo->alCrear);
    EXPECT_EQ(fallo->motivo, c.motivo);
    struct stat despues {};
    ASSERT_EQ(::lstat(c.ruta.c_str(), &despues), 0);
    EXPECT_EQ(despues.st_mode, antes.st_mode);
    EXPECT_EQ(despues.st_ino, antes.st_ino);
  }
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(raros.Carpeta().Ruta())) {
    nombres.push_back(e.path().filename().string());
  }
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"carpeta", "socket", "tubo"}));
  EXPECT_TRUE(std::filesystem::is_empty(raros.Carpeta() / "carpeta"));
}

TEST(EscribirFichero, ReplacesTheFileWholeKeepingItsPermissions) {
  CarpetaTemporal carpeta;
  const std::string ruta = carpeta / "programa.txt";
  Escribir(ruta, std::string(5000, 'v'));
  ASSERT_EQ(::chmod(ruta.c_str(), 0640), 0);
  EXPECT_FALSE(io::EscribirFichero(ruta, "LD 000.00\nEND(01)\n"));
  EXPECT_EQ(Leer(ruta), "LD 000.00\nEND(01)\n");
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A folder that is not there: nothing made.
  const std::optional<io::FalloEscritura> fallo =
      io::EscribirFichero(carpeta / "no-esta/programa.txt", "x");
  ASSERT_TRUE(fallo);
  EXPECT_TRUE(fallo->alCrear);
  EXPECT_EQ(fallo->motivo, "no existe");
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(carpeta.Ruta())) {
    nombres.push_back(e.path().filename().string());
  }
  EXPECT_EQ(nombres, std::vector<std::string>{"programa.txt"});
}

// A disk of 64 KiB: a save that does not fit fails with the disk's own
// words, the old file keeps every byte, and the half-written new one is
// gone; the same save fits once there is room.
TEST(EscribirFichero, AFullDiskLeavesTheOldFileWhole) {
  DiscoPequeno disco(64 * 1024);
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  const std::string ruta = disco / "practica.ini";
  const std::string viejo(20 * 1024, 'v');
  ASSERT_FALSE(io::EscribirFichero(ruta, viejo));
  // Another file takes most of the rest.
  ASSERT_FALSE(io::EscribirFichero(disco / "otro.bin", std::string(30 * 1024, 'o')));

  const std::string nuevo(40 * 1024, 'n');
  const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(ruta, nuevo);
  ASSERT_TRUE(fallo) << "the disk did not fill up";
  EXPECT_FALSE(fallo->alCrear);
  EXPECT_EQ(fallo->motivo, "el disco está lleno");
  EXPECT_EQ(Leer(ruta), viejo);
  EXPECT_EQ(disco.Nombres(), (std::vector<std::string>{"otro.bin", "practica.ini"}));
  // Nor does a new file stay behind, cut.
  EXPECT_TRUE(io::EscribirFichero(disco / "nueva.ini", nuevo));
  EXPECT_EQ(disco.Nombres(), (std::vector<std::string>{"otro.bin", "practica.ini"}));

  ASSERT_EQ(::unlink((disco / "otro.bin").c_str()), 0);
  EXPECT_FALSE(io::EscribirFichero(ruta, nuevo));
  EXPECT_EQ(Leer(ruta), nuevo);
  EXPECT_EQ(disco.Nombres(), std::vector<std::string>{"practica.ini"});
}

// The settings' check looks without opening: a FIFO there is named, an
// absent file or a missing folder is no problem.
TEST(ProblemaFichero, NamesWhatIsNoRegularFileWithoutOpeningIt) {
  NoFicheros raros;
  for (const prueba::NoFichero& c : raros.Todos()) {
    EXPECT_EQ(io::ProblemaFichero(c.ruta), c.motivo) << c.ruta;
  }
  CarpetaTemporal carpeta;
  Escribir(carpeta / "maqueta.ini", "[a]\nb=1\n");
  EXPECT_EQ(io::ProblemaFichero(carpeta / "maqueta.ini"), "");
  EXPECT_EQ(io::ProblemaFichero(carpeta / "no-esta.ini"), "");
  EXPECT_EQ(io::ProblemaFichero(carpeta / "maqueta.ini/debajo.ini"), "");
}

// A file asked for by a path relative to a folder, as the web edition's
// server asks: read when it is inside, through links that stay inside;
// refused when the path or a link leads out, and at once when it is no
// regular file (the FIFO would block a reader).
TEST(LeerFicheroDentro, ReadsOnlyRegularFilesInsideTheFolder) {
  NoFicheros raros;  // its folder holds a FIFO, a folder and a socket
  const CarpetaTemporal& carpeta = raros.Carpeta();
  CarpetaTemporal afuera;
  Escribir(afuera / "secreto.txt", "secreto");
  Escribir(carpeta / "index.html", "<p>hola</p>");
  ASSERT_EQ(::mkdir((carpeta / "sub").c_str(), 0700), 0);
  Escribir(carpeta / "sub/nota.txt", "nota");
  for (const auto& [enlace, destino] : std::vector<std::pair<std::string, std::string>>{
           {"atajo.html", "index.html"},
           {"sub/arriba.html", "../index.html"},
           {"fuera.txt", afuera / "secreto.txt"},
           {"relativo.txt",
            "../" + afuera.Ruta().substr(afuera.Ruta().rfind('/') + 1) + "/secreto.txt"},
           {"otra", afuera.Ruta()},
           {"nulo", "/dev/null"}}) {
    ASSERT_EQ(::symlink(destino.c_str(), (carpeta / enlace).c_str()), 0) << enlace;
  }
  struct Caso {
    std::string relativa;
    std::string texto;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {"index.html", "<p>hola</p>", ""},
      {"sub/nota.txt", "nota", ""},
      {"sub/../index.html", "<p>hola</p>", ""},
      {"atajo.html", "<p>hola</p>", ""},
      {"sub/arriba.html", "<p>hola</p>", ""},
      {"fuera.txt", "", "está fuera de la carpeta"},
      {"relativo.txt", "", "está fuera de la carpeta"},
      {"otra/secreto.txt", "", "está fuera de la carpeta"},
      {"../" + afuera.Ruta().substr(afuera.Ruta().rfind('/') + 1) + "/secreto.txt", "",
       "está fuera de la carpeta"},
      {afuera / "secreto.txt", "", "está fuera de la carpeta"},
      {"", "", "está fuera de la carpeta"},
      {"no-esta.html", "", "no existe"},
      {"tubo", "", "es una tubería (FIFO), no un fichero normal"},
      {"carpeta", "", "es una carpeta, no un fichero"},
      {"socket", "", "es un socket, no un fichero normal"},
      {"nulo", "", "está fuera de la carpeta"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.relativa);
    const io::LecturaFichero l = io::LeerFicheroDentro(carpeta.Ruta(), c.relativa, 1 << 20);
    EXPECT_EQ(l.error, c.error);
    EXPECT_EQ(l.texto, c.texto);
  }
  EXPECT_EQ(io::LeerFicheroDentro(carpeta.Ruta(), "index.html", 5).error, "ocupa más de 5 bytes");
}

}  // namespace
