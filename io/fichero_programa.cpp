#include "io/fichero_programa.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace io {

using plc::ProgramaLeido;

namespace {

ProgramaLeido Error(std::string texto) {
  ProgramaLeido error;
  error.errores.push_back(std::move(texto));
  return error;
}

}  // namespace

ProgramaLeido LeerFicheroPrograma(const std::string& ruta) {
  // Non-blocking, so that opening a FIFO nobody writes does not wait.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat datos {};
  if (fd < 0 || ::fstat(fd, &datos) != 0 || S_ISDIR(datos.st_mode)) {
    if (fd >= 0) ::close(fd);
    return Error("no se pudo leer el programa " + ruta);
  }
  std::string texto;
  char bloque[65536];
  for (;;) {
    const ssize_t n = ::read(fd, bloque, sizeof bloque);
    if (n > 0) {
      texto.append(bloque, static_cast<std::size_t>(n));
      if (texto.size() > plc::kTamanoMaximoPrograma) {
        ::close(fd);
        return Error("el programa " + ruta +
                     " ocupa más de 1 MiB, el máximo para un programa: no se lee (¿es el fichero "
                     "correcto?)");
      }
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // A pipe or a device with nothing to read yet.
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, kEsperaFicheroMs) > 0) continue;
      ::close(fd);
      return Error("no se pudo leer el programa " + ruta + ": no llega nada en " +
                   std::to_string(kEsperaFicheroMs / 1000) + " s");
    }
    ::close(fd);
    return Error("no se pudo leer el programa " + ruta);
  }
  ::close(fd);
  return plc::LeerPrograma(texto);
}

}  // namespace io
