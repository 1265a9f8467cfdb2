// What the tests of files share: a folder with one of each thing a path
// may name that is no regular file, and a small disk that fills up.
// Plain POSIX, header only, so that every test program may use it.
#pragma once

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace prueba {

// A fresh folder under the temporary folder, removed with what it holds.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "maqueta-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) != nullptr) ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    std::error_code e;
    if (!ruta_.empty()) std::filesystem::remove_all(ruta_, e);
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const std::string& Ruta() const { return ruta_; }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

// One of each thing that is no regular file, each with the reason the
// program gives for it (io::QueNoEsFichero's words).
struct NoFichero {
  std::string ruta;
  std::string motivo;
};

class NoFicheros {
 public:
  NoFicheros() {
    const std::string tubo = carpeta_ / "tubo";
    const std::string subcarpeta = carpeta_ / "carpeta";
    const std::string socket = carpeta_ / "socket";
    ::mkfifo(tubo.c_str(), 0600);
    ::mkdir(subcarpeta.c_str(), 0700);
    escucha_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un direccion{};
    direccion.sun_family = AF_UNIX;
    std::strncpy(direccion.sun_path, socket.c_str(), sizeof direccion.sun_path - 1);
    ::bind(escucha_, reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion);
    ::listen(escucha_, 1);
    todos_ = {{tubo, "es una tubería (FIFO), no un fichero normal"},
              {subcarpeta, "es una carpeta, no un fichero"},
              {"/dev/null", "es un dispositivo, no un fichero normal"},
              {socket, "es un socket, no un fichero normal"}};
  }
  ~NoFicheros() {
    if (escucha_ >= 0) ::close(escucha_);
  }
  NoFicheros(const NoFicheros&) = delete;
  NoFicheros& operator=(const NoFicheros&) = delete;

  const std::vector<NoFichero>& Todos() const { return todos_; }
  // The folder of the FIFO, the folder and the socket.
  const CarpetaTemporal& Carpeta() const { return carpeta_; }

 private:
  CarpetaTemporal carpeta_;
  int escucha_ = -1;
  std::vector<NoFichero> todos_;
};

// A tmpfs of `bytes` mounted on a fresh folder: a disk that fills up.
// Mounting needs root (or a mount namespace of one's own); without it
// Montado() is false and Motivo() says why, for the test's skip message.
class DiscoPequeno {
 public:
  explicit DiscoPequeno(std::size_t bytes = 64 * 1024) {
    const std::string opciones = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", carpeta_.Ruta().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                opciones.c_str()) == 0) {
      montado_ = true;
    } else {
      motivo_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) +
                "): run the tests as root to try a full disk";
    }
  }
  ~DiscoPequeno() {
    if (montado_) ::umount2(carpeta_.Ruta().c_str(), MNT_DETACH);
  }
  DiscoPequeno(const DiscoPequeno&) = delete;
  DiscoPequeno& operator=(const DiscoPequeno&) = delete;

  bool Montado() const { return montado_; }
  const std::string& Motivo() const { return motivo_; }
  std::string operator/(const std::string& nombre) const { return carpeta_ / nombre; }
  // Fills what room is left with the file "relleno.bin": after it, any
  // byte more fails as on a full disk.
  void Llenar() const {
    const std::string relleno = carpeta_ / "relleno.bin";
    FILE* f = std::fopen(relleno.c_str(), "wb");
    if (f == nullptr) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string bloque(4096, 'r');
    while (std::fwrite(bloque.data(), 1, bloque.size(), f) == bloque.size()) {
    }
    for (int i = 0; i < 4096 && std::fputc('r', f) != EOF; ++i) {
    }
    std::fclose(f);
  }
  // The names in the disk's folder, to see that nothing was left behind.
  std::vector<std::string> Nombres() const {
    std::vector<std::string> nombres;
    std::error_code e;
    for (const auto& entrada : std::filesystem::directory_iterator(carpeta_.Ruta(), e)) {
      nombres.push_back(entrada.path().filename().string());
    }
    std::sort(nombres.begin(), nombres.end());
    return nombres;
  }

 private:
  CarpetaTemporal carpeta_;
  bool montado_ = false;
  std::string motivo_;
};

}  // namespace prueba
