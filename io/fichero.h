// Reading and saving the user's files safely: every file the program reads
// (programs, practices, fault scenarios, sealed files) and every file it
// saves goes through here.
//
// A path may name anything: a FIFO nobody writes, a serial device, a
// folder, a socket. Opening such a thing the ordinary way can wait for
// ever (a FIFO) or act on hardware (a serial port's lines move when it is
// opened), and the program's window would freeze with it. So a file is
// looked at before it is opened, opened without blocking, checked again on
// the open descriptor, and read with a bound; a save never opens what is
// at the path at all, but writes a new file beside it and renames it over.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace io {

// The reason for the system error `causa`, in Spanish, as it ends a
// message: "no existe", "el disco está lleno", "no tienes permiso".
std::string MotivoError(int causa);

// What a thing that is not a regular file is, as it ends a message:
// "es una carpeta, no un fichero", "es una tubería (FIFO), no un fichero
// normal", "es un dispositivo, no un fichero normal", "es un socket, no un
// fichero normal".
std::string QueNoEsFichero(mode_t modo);

// Why `ruta` cannot be read as a file: nothing when it is a regular file
// (through links) or when there is nothing there; else the reason, as
// QueNoEsFichero or MotivoError give it. Looks without opening, for a
// file that another library opens (the settings file, which QSettings
// reads): a FIFO there would block it.
std::string ProblemaFichero(const std::string& ruta);

// The size as a message says it: "64 KiB", "1 MiB", "100 bytes".
std::string TextoTamano(std::size_t bytes);

// A file read whole, or why not.
struct LecturaFichero {
  std::string texto;
  // Empty when the file was read; else the reason, in Spanish, without
  // the file's name ("es una carpeta, no un fichero", "ocupa más de 64
  // KiB"), for the caller's own sentence.
  std::string error;
  // The file is a regular file larger than the bound: the caller may say
  // it in words of its own ("no es una práctica").
  bool demasiadoGrande = false;

  explicit operator bool() const { return error.empty(); }
};

// Reads the regular file `ruta` (links are followed), of at most `maximo`
// bytes. Anything else is refused without waiting: a FIFO, a device (not
// even opened), a folder, a socket; and so is a file larger than `maximo`,
// of which no more than maximo + 1 bytes are read.
LecturaFichero LeerFichero(const std::string& ruta, std::size_t maximo);

// Reads the regular file `relativa` (a path relative to `carpeta`, as a
// request names it) of at most `maximo` bytes, and only if it lies inside
// `carpeta`: a "..", an absolute path or a symbolic link that leads out is
// refused ("está fuera de la carpeta"), as LeerFichero refuses what is no
// regular file, without opening it. Relative links that stay inside are
// followed; an absolute link is refused, wherever it points.
// The kernel resolves the path beneath the folder's descriptor (openat2
// with RESOLVE_BENEATH), so a link swapped in meanwhile cannot lead out.
LecturaFichero LeerFicheroDentro(const std::string& carpeta, const std::string& relativa,
                                 std::size_t maximo);

// Why a save failed.
struct FalloEscritura {
  // True when nothing was written yet: the path is no file to save over
  // (a folder, a FIFO, a device), or the new file could not be made in
  // its folder.
  bool alCrear = false;
  std::string motivo;  // as MotivoError or QueNoEsFichero give it
};

// Saves `contenido` as the file `ruta`, whole or not at all: it is written
// into a new file beside `ruta`, every write checked, flushed to the disk
// (fsync), then renamed over `ruta` and the folder flushed too. On any
// failure (a full disk among them) the old file is left as it was and the
// new one removed. A symbolic link at `ruta` is replaced by the file,
// never written through; anything else there that is not a regular file
// is refused untouched. A file saved over keeps its permissions.
std::optional<FalloEscritura> EscribirFichero(const std::string& ruta, std::string_view contenido);

}  // namespace io
