// The record's files: the exports saved whole by GuardarFichero and the
// whole-run VCD written as it happens. POSIX, desktop only: the core
// (link/historial.cpp) builds the same texts without any file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "io/fichero.h"
#include "link/historial.h"
#include "link/historial_vcd.h"

namespace enlace {

using vcd::EncabezadoVCD;
using vcd::Marca;
using vcd::ValorVCD;
using vcd::VolcadoInicial;

namespace {

// What is at `ruta` that the record must not write to: a symbolic link,
// or anything else that is not a regular file; empty when nothing is there
// or a regular file is.
std::string Impedimento(const std::string& ruta) {
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "es un enlace simbólico";
  if (!S_ISREG(st.st_mode)) return io::QueNoEsFichero(st.st_mode);
  return {};
}

std::string Texto(void (*escribir)(std::ostream&, const Traza&), const Traza& t) {
  std::ostringstream salida;
  escribir(salida, t);
  return std::move(salida).str();
}

}  // namespace

void GuardarFichero(const std::string& ruta, std::string_view contenido) {
  struct stat antes {};
  const bool habia = ::lstat(ruta.c_str(), &antes) == 0 && S_ISREG(antes.st_mode);
  const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(ruta, contenido);
  if (!fallo) return;
  throw std::runtime_error((fallo->alCrear ? "No se pudo crear " : "No se pudo escribir ") + ruta +
                           ": " + fallo->motivo +
                           (habia ? "; el fichero que había queda como estaba" : ""));
}

void GuardarVCD(const std::string& ruta, const Traza& t) {
  GuardarFichero(
      ruta,
      Texto([](std::ostream& s, const Traza& traza) { EscribirVCD(s, traza, FechaActual()); }, t));
}

void GuardarCSV(const std::string& ruta, const Traza& t) {
  GuardarFichero(ruta, Texto(&EscribirCSV, t));
}

// ---- EscritorVCD ----

EscritorVCD::EscritorVCD(const std::string& ruta) : ruta_(ruta) {
  const auto fallo = [&ruta](const std::string& motivo) {
    return std::runtime_error("No se pudo crear el registro " + ruta + ": " + motivo);
  };
  // A device is not even opened (opening a serial port moves its lines).
  if (std::string impedimento = Impedimento(ruta); !impedimento.empty()) {
    throw fallo(impedimento);
  }
  // O_NOFOLLOW: a link that appeared since is refused, not followed;
  // O_NONBLOCK: a pipe does not hold the program up. Nothing is emptied
  // before the open file is known to be a regular file of one name.
  const int fd =
      ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    const std::string impedimento = Impedimento(ruta);
    throw fallo(impedimento.empty() ? io::MotivoError(error) : impedimento);
  }
  struct stat st {};
  std::string motivo;
  if (::fstat(fd, &st) != 0) {
    motivo = io::MotivoError(errno);
  } else if (!S_ISREG(st.st_mode)) {
    motivo = io::QueNoEsFichero(st.st_mode);
  } else if (st.st_nlink > 1) {
    motivo = "el fichero tiene otros nombres (enlaces duros)";
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             ::ftruncate(fd, 0) != 0) {
    motivo = io::MotivoError(errno);
  } else if ((fichero_ = ::fdopen(fd, "wb")) == nullptr) {
    motivo = io::MotivoError(errno);
  }
  if (!motivo.empty()) {
    ::close(fd);
    throw fallo(motivo);
  }
  linea_.reserve(1024);
  // The header at once: a run stopped before its first cycle still leaves
  // a file that the viewers open.
  Escribir(EncabezadoVCD(FechaActual()));
}

EscritorVCD::~EscritorVCD() {
  Cerrar();
}

void EscritorVCD::Escribir(const std::string& texto) {
  if (!fichero_ || !error_.empty()) return;
  if (std::fwrite(texto.data(), 1, texto.size(), fichero_) != texto.size() ||
      std::fflush(fichero_) != 0) {
    error_ = "No se pudo escribir el registro " + ruta_ + ": " + io::MotivoError(errno);
  }
}

void EscritorVCD::Anotar(std::uint64_t, std::int64_t ms, const sim::EstadoMaqueta& e,
                         std::uint16_t panel) {
  if (!fichero_) return;
  const ValoresSenales v = ValoresDe(e, panel);
  if (empezado_) ms = std::max(ms, msEscrito_);  // never back in the file
  msFinal_ = ms;
  if (!empezado_) {
    empezado_ = true;
    anterior_ = v;
    msEscrito_ = ms;
    Escribir(VolcadoInicial(v, ms));
    return;
  }
  if (v == anterior_) return;
  linea_.clear();
  if (ms != msEscrito_) {
    Marca(linea_, ms);
    msEscrito_ = ms;
  }
  for (int i = 0; i < kNumSenales; ++i) {
    if (v[i] != anterior_[i]) ValorVCD(linea_, i, v[i], anterior_[i]);
  }
  anterior_ = v;
  Escribir(linea_);
}

void EscritorVCD::Cerrar() {
  if (!fichero_) return;
  if (empezado_ && msFinal_ > msEscrito_) {
    linea_.clear();
    Marca(linea_, msFinal_);
    msEscrito_ = msFinal_;
    Escribir(linea_);
  }
  // On the disk before it is called complete: a failure that shows only
  // at the flush is still reported.
  if (error_.empty() && (std::fflush(fichero_) != 0 || ::fsync(::fileno(fichero_)) != 0)) {
    error_ = "No se pudo escribir el registro " + ruta_ + ": " + io::MotivoError(errno);
  }
  if (std::fclose(fichero_) != 0 && error_.empty()) {
    error_ = "No se pudo escribir el registro " + ruta_ + ": " + io::MotivoError(errno);
  }
  fichero_ = nullptr;
}

}  // namespace enlace
