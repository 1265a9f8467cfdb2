#include "io/fichero.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// The browser edition compiles this file too (emscripten), without openat2.
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace io {

namespace {

// Closes on every way out, keeping errno as the failure left it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      const int error = errno;
      ::close(fd_);
      errno = error;
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }
  // Closes now and says whether the close itself went well (on some file
  // systems a write's failure shows only here).
  bool Cerrar() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool EscribirTodo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    const ssize_t n = ::write(fd, datos.data(), datos.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Carpeta(const std::string& ruta) {
  const std::size_t barra = ruta.find_last_of('/');
  if (barra == std::string::npos) return ".";
  if (barra == 0) return "/";
  return ruta.substr(0, barra);
}

}  // namespace

std::string MotivoError(int causa) {
  switch (causa) {
    case ENOENT:
      return "no existe";
    case ENOTDIR:
      return "una parte de la ruta no es una carpeta";
    case EACCES:
    case EPERM:
      return "no tienes permiso";
    case EISDIR:
      return "es una carpeta, no un fichero";
    case ENOSPC:
      return "el disco está lleno";
    case EDQUOT:
      return "has llenado tu cuota de disco";
    case EFBIG:
      return "el fichero se hace más grande de lo que el sistema deja";
    case EROFS:
      return "el disco es de solo lectura";
    case EIO:
      return "error de entrada y salida en el disco";
    case ELOOP:
      return "es un enlace simbólico";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EMFILE:
    case ENFILE:
      return "hay demasiados ficheros abiertos";
    case EBUSY:
    case ETXTBSY:
      return "está en uso";
    default:
      return std::strerror(causa);
  }
}

std::string QueNoEsFichero(mode_t modo) {
  if (S_ISDIR(modo)) return "es una carpeta, no un fichero";
  if (S_ISFIFO(modo)) return "es una tubería (FIFO), no un fichero normal";
  if (S_ISCHR(modo) || S_ISBLK(modo)) return "es un dispositivo, no un fichero normal";
  if (S_ISSOCK(modo)) return "es un socket, no un fichero normal";
  return "no es un fichero normal";
}

std::string ProblemaFichero(const std::string& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? std::string() : MotivoError(errno);
  }
  return S_ISREG(st.st_mode) ? std::string() : QueNoEsFichero(st.st_mode);
}

std::string TextoTamano(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
    return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  }
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

// The rest of a read, once `fd` (opened with O_NONBLOCK) is known to be a
// regular file whose status is `st`.
LecturaFichero LeerAbierto(int fd, const struct stat& st, std::size_t maximo) {
  LecturaFichero r;
  const auto fallo = [&r](std::string motivo) {
    r.texto.clear();
    r.error = std::move(motivo);
    return r;
  };
  const auto grande = [&] {
    r.demasiadoGrande = true;
    return fallo("ocupa más de " + TextoTamano(maximo));
  };
  if (static_cast<std::uint64_t>(st.st_size) > maximo) return grande();
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return fallo(MotivoError(errno));
  }
  // The file may grow while it is read: never more than one byte past the
  // bound.
  r.texto.resize(std::min(static_cast<std::size_t>(st.st_size), maximo) + 1);
  std::size_t leidos = 0;
  for (;;) {
    if (leidos == r.texto.size()) {
      if (leidos > maximo) return grande();
      r.texto.resize(std::min(maximo + 1, r.texto.size() * 2));
    }
    const ssize_t n = ::read(fd, r.texto.data() + leidos, r.texto.size() - leidos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fallo(MotivoError(errno));
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  r.texto.resize(leidos);
  return r;
}

LecturaFichero Fallo(std::string motivo) {
  LecturaFichero r;
  r.error = std::move(motivo);
  return r;
}

#ifdef __linux__
// openat2(2), which glibc 2.36 does not wrap.
int AbrirDebajo(int carpeta, const std::string& relativa, std::uint64_t opciones) {
  open_how como{};
  como.flags = opciones;
  como.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, carpeta, relativa.c_str(), &como, sizeof como));
}

#endif

constexpr char kFuera[] = "está fuera de la carpeta";

// Where the kernel has no openat2 (before Linux 5.6, or a sandbox that
// forbids it): the real path of the file, through its links, must lie
// under the real path of the folder.
LecturaFichero LeerDentroSinOpenat2(const std::string& carpeta, const std::string& relativa,
                                    std::size_t maximo) {
  char* raiz = ::realpath(carpeta.c_str(), nullptr);
  if (raiz == nullptr) return Fallo(MotivoError(errno));
  const std::string base = std::string(raiz) + "/";
  std::free(raiz);
  char* real = ::realpath((carpeta + "/" + relativa).c_str(), nullptr);
  if (real == nullptr) return Fallo(MotivoError(errno));
  const std::string ruta = real;
  std::free(real);
  if (!ruta.starts_with(base)) return Fallo(kFuera);
  return LeerFichero(ruta, maximo);
}

}  // namespace

LecturaFichero LeerFichero(const std::string& ruta, std::size_t maximo) {
  // Looked at first: a device is never opened (opening a serial port moves
  // its lines).
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return Fallo(MotivoError(errno));
  if (!S_ISREG(st.st_mode)) return Fallo(QueNoEsFichero(st.st_mode));
  // O_NONBLOCK: what is there now may have been swapped for a FIFO since,
  // and opening that must not wait for a writer.
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd() < 0) return Fallo(MotivoError(errno));
  if (::fstat(fd.fd(), &st) != 0) return Fallo(MotivoError(errno));
  if (!S_ISREG(st.st_mode)) return Fallo(QueNoEsFichero(st.st_mode));
  return LeerAbierto(fd.fd(), st, maximo);
}

LecturaFichero LeerFicheroDentro(const std::string& carpeta, const std::string& relativa,
                                 std::size_t maximo) {
  if (relativa.empty() || relativa.front() == '/') return Fallo(kFuera);
#ifdef __linux__
  Descriptor raiz(::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (raiz.fd() < 0) return Fallo(MotivoError(errno));
  // Looked at first through O_PATH, which opens nothing: a device inside is
  // never opened.
  Descriptor visto(AbrirDebajo(raiz.fd(), relativa, O_PATH | O_CLOEXEC));
  if (visto.fd() < 0 && (errno == ENOSYS || errno == EPERM)) {
    return LeerDentroSinOpenat2(carpeta, relativa, maximo);
  }
  if (visto.fd() < 0) return Fallo(errno == EXDEV ? kFuera : MotivoError(errno));
  struct stat antes {};
  if (::fstat(visto.fd(), &antes) != 0) return Fallo(MotivoError(errno));
  if (!S_ISREG(antes.st_mode)) return Fallo(QueNoEsFichero(antes.st_mode));
  // Then opened, resolved the same way: it must still be the file looked at.
  Descriptor fd(AbrirDebajo(raiz.fd(), relativa, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd() < 0) return Fallo(errno == EXDEV ? kFuera : MotivoError(errno));
  struct stat st {};
  if (::fstat(fd.fd(), &st) != 0) return Fallo(MotivoError(errno));
  if (!S_ISREG(st.st_mode)) return Fallo(QueNoEsFichero(st.st_mode));
  if (st.st_dev != antes.st_dev || st.st_ino != antes.st_ino)
    return Fallo("ha cambiado al abrirlo");
  return LeerAbierto(fd.fd(), st, maximo);
#else
  return LeerDentroSinOpenat2(carpeta, relativa, maximo);
#endif
}

std::optional<FalloEscritura> EscribirFichero(const std::string& ruta, std::string_view contenido) {
  const auto al_crear = [](std::string motivo) { return FalloEscritura{true, std::move(motivo)}; };
  // What is at the path is only looked at, never opened: a link is
  // replaced by the file (rename acts on the link itself), a regular file
  // too; anything else is refused as it is.
  struct stat antes {};
  const bool habia = ::lstat(ruta.c_str(), &antes) == 0;
  if (habia && !S_ISREG(antes.st_mode) && !S_ISLNK(antes.st_mode)) {
    return al_crear(QueNoEsFichero(antes.st_mode));
  }
  // A new file beside it: with O_EXCL nothing that is already there, a
  // link least of all, is opened.
  std::string nuevo;
  int abierto = -1;
  for (int intento = 0; abierto < 0 && intento < 100; ++intento) {
    nuevo = ruta + ".guardando-" + std::to_string(::getpid()) + "-" + std::to_string(intento);
    abierto = ::open(nuevo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (abierto < 0 && errno != EEXIST) break;
  }
  if (abierto < 0) return al_crear(MotivoError(errno));
  Descriptor fd(abierto);
  // A file written over keeps its permissions.
  if (habia && S_ISREG(antes.st_mode)) ::fchmod(fd.fd(), antes.st_mode & 07777);
  // Every write, the flush to the disk and the close are checked before
  // the old file is touched: a full disk shows in one of them.
  const bool bien = EscribirTodo(fd.fd(), contenido) && ::fsync(fd.fd()) == 0 && fd.Cerrar() &&
                    ::rename(nuevo.c_str(), ruta.c_str()) == 0;
  if (!bien) {
    const int error = errno;
    ::unlink(nuevo.c_str());
    return FalloEscritura{false, MotivoError(error)};
  }
  // The rename itself made durable. The file is in place by now whatever
  // this says, so its failure (a file system that cannot flush a folder)
  // is no failure of the save.
  const int carpeta = ::open(Carpeta(ruta).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (carpeta >= 0) {
    ::fsync(carpeta);
    ::close(carpeta);
  }
  return std::nullopt;
}

}  // namespace io
