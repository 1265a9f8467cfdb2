// The signal record: every change of the rig's signals with its time, kept
// while the program runs, for the signal diagram and for the VCD and CSV
// exports.
//
// The cycle calls HistorialSenales::Anotar once per cycle. The record keeps
// only changes: a cycle in which nothing changed costs a comparison with
// the previous cycle's values and touches no memory of its own beyond
// them, and no cycle allocates (the store is one block taken at
// construction, whose pages the system supplies only as they are used).
//
// Memory is bounded: the record keeps the last `capacidad` changes. When a
// new change finds it full, the oldest change is folded into the starting
// values, so a copy always starts from a complete state (at the time of
// the newest change folded) and never shows a signal as unknown.
//
// One thread writes (the one that runs the cycle: Anotar, and Vaciar from
// any thread); any thread may read (Copiar). The cycle takes the lock only
// in a cycle with changes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/estado.h"

namespace enlace {

// The signals of the record, in the order of every export.
enum SenalRegistro : int {
  kS0 = 0,            // S0..S9: the ten controller outputs (S8 hand, S9 feeder)
  kD0 = 10,           // D0..D7: the eight detectors
  kPiezaEnMano = 18,  // 1 while the hand holds a piece
  kManoEn = 19,       // the place the hand stands at, 1..10; 0 between places
  kPosicionA = 20,    // A..D: positions in drawing pixels (A 0..160, others 0..80)
  // Panel0..Panel15: the operator panel's controls, in the panel's order
  // (link/panel.h): the bit an input gives the PLC, 1 while a lamp is lit;
  // 0 where the panel has no control.
  kPanel0 = 24,
  kNumSenales = 40
};
inline constexpr int kMandosRegistro = kNumSenales - kPanel0;

struct DescripcionSenal {
  const char* nombre;  // as in the exports: "S0", "D7", "PiezaEnMano", "A"
  int bits;            // 1 for a flag; for a number, the bits its values take
};

const std::array<DescripcionSenal, kNumSenales>& SenalesHistorial();
constexpr bool EsBit(int senal) {
  return senal < kManoEn || senal >= kPanel0;
}

using ValoresSenales = std::array<std::int32_t, kNumSenales>;

// The signals of a rig state; `panel`, bit k = Panel<k>.
ValoresSenales ValoresDe(const sim::EstadoMaqueta& e, std::uint16_t panel = 0);

struct Cambio {
  std::uint64_t ciclo;
  std::int64_t ms;
  std::int32_t valor;
  std::uint8_t senal;
};

// A reader's copy of the record: the values at the start, then every
// change in order, up to the last cycle noted.
struct Traza {
  bool empezada = false;  // false until the first cycle was noted
  ValoresSenales inicial{};
  std::uint64_t cicloInicial = 0;
  std::int64_t msInicial = 0;
  std::deque<Cambio> cambios;
  std::uint64_t cicloFinal = 0;
  std::int64_t msFinal = 0;
  // Changes folded into `inicial` because the record was full, since the
  // record was last emptied.
  std::uint64_t descartados = 0;

  // The values after every change up to and including time `ms`.
  ValoresSenales ValoresEn(std::int64_t ms) const;
  ValoresSenales ValoresFinales() const;

  // Where an incremental copy stands in the record (HistorialSenales::Copiar).
  std::uint64_t siguiente = 0;
  std::uint64_t primero = 0;
  std::uint64_t vaciados = 0;
};

// ---- A record as a diagram reads it ----
// The window's signal diagram (ui/diagrama.cpp) and the web page's check
// diagram (web/practicas_web.cpp) both draw from these.

// One stretch of a signal: its value from `ms` on, set in cycle `ciclo`.
struct TramoSenal {
  std::int64_t ms = 0;
  std::int32_t valor = 0;
  std::uint64_t ciclo = 0;
};

// The signals within a stretch of time, and the steps in it: a step at
// every moment a detector changes, numbered from the record's start.
struct ContenidoTraza {
  std::int64_t inicio = 0, fin = -1;  // the stretch of time with data
  std::array<std::vector<TramoSenal>, kNumSenales> series;
  // Before the stretch: the last change of each actuator, for the slope
  // of the first move in it.
  std::array<TramoSenal, 4> previo{};
  struct Paso {
    std::int64_t ms;
    int numero;
  };
  std::vector<Paso> pasos;
};
ContenidoTraza RecorrerTraza(const Traza& t, std::int64_t desde, std::int64_t hasta);

// An actuator's position over time up to `fin`, as the corners (time,
// position) of a line: it moves once a cycle, so a change one cycle after
// the previous one is a slope from it; after a rest the move starts one
// cycle (as long as the cycles in between lasted) before it. `serie` is
// one of ContenidoTraza's series of A..D, `previo` its `previo`; nothing
// for an empty series.
std::vector<std::pair<std::int64_t, std::int32_t>> LineaActuador(
    const std::vector<TramoSenal>& serie, const TramoSenal& previo, std::int64_t fin);

// A diagram's time scale: the time at the tracks' left edge, which is
// pixel column `izquierda`, and the milliseconds a pixel column spans.
struct EscalaDiagrama {
  std::int64_t desde = 0;
  double msPorPixel = 20.0;
  int izquierda = 72;
};
// The pixel column of a time, and the time of a pixel column.
int ColumnaDeMs(std::int64_t ms, const EscalaDiagrama& e);
std::int64_t MsDeColumna(int x, const EscalaDiagrama& e);
// The time of the change nearest to `ms` within `tolerancia` ms, if any.
std::optional<std::int64_t> FlancoCercano(const Traza& t, std::int64_t ms, std::int64_t tolerancia);
// Where a click on pixel column `x` puts a cursor: on the change nearest
// to the time under it within six pixels, so that an edge is easy to
// catch, or else at that time.
std::int64_t CursorEnColumna(const Traza& t, int x, const EscalaDiagrama& e);
// What the cursors read: "Cursor 1: 12,340 s   Cursor 2: 13,580 s   Δ
// 1,240 s", each part only with its cursors; without any, how to set them.
std::string LecturaCursores(std::optional<std::int64_t> cursor1,
                            std::optional<std::int64_t> cursor2);
// Milliseconds as seconds with three decimals after a comma: "12,340 s".
std::string SegundosExactos(std::int64_t ms);

class HistorialSenales {
 public:
  // About 6 MB at most; at 25 cycles a second with all four actuators
  // moving all the time (about 100 changes a second) that is the last 40
  // minutes or more.
  static constexpr std::size_t kCapacidadPorDefecto = std::size_t{1} << 18;

  explicit HistorialSenales(std::size_t capacidad = kCapacidadPorDefecto);
  HistorialSenales(const HistorialSenales&) = delete;
  HistorialSenales& operator=(const HistorialSenales&) = delete;

  // One cycle: `ms` is the time of the run in milliseconds, never going
  // back. The first call sets the starting values. `panel`: the panel's
  // controls, bit k = Panel<k>.
  void Anotar(std::uint64_t ciclo, std::int64_t ms, const sim::EstadoMaqueta& e,
              std::uint16_t panel = 0);

  // Starts over from the values of the last cycle noted.
  void Vaciar();

  // Brings `t` up to date: appends what it lacks when it is an earlier
  // copy of this record, else copies the whole record into it.
  void Copiar(Traza& t) const;
  Traza Copia() const;

  std::size_t Capacidad() const { return capacidad_; }

 private:
  void Guardar(const Cambio& c);

  const std::size_t capacidad_;
  // Read by the cycle without the lock; written only under it.
  ValoresSenales anterior_{};
  std::atomic<bool> empezado_{false};
  std::atomic<std::uint64_t> cicloFinal_{0};
  std::atomic<std::int64_t> msFinal_{0};

  mutable std::mutex mutex_;
  std::unique_ptr<Cambio[]> anillo_;  // change number n at n % capacidad_
  ValoresSenales inicial_{};
  std::uint64_t cicloInicial_ = 0;
  std::int64_t msInicial_ = 0;
  std::uint64_t primero_ = 0;  // number of the oldest change kept
  std::uint64_t total_ = 0;    // number of the next change
  std::uint64_t descartados_ = 0;
  std::uint64_t vaciados_ = 0;
};

// ---- Exports ----

// VCD (IEEE 1364 value change dump) that both GTKWave and sigrok (PulseView,
// sigrok-cli, libsigrok 0.5.2 onwards) open: time in ms, one $var per signal
// under the names of SenalesHistorial, $dumpvars with the starting values,
// and the time of the last cycle at the end. `fecha` goes into $date.
//
// Flags are 1-bit wires. A number (ManoEn, A..D) is written twice: as a
// `real`, which GTKWave shows as a number or as an analog trace, and bit by
// bit as 1-bit wires "A [0]".."A [7]" in the module "bits", for sigrok.
// The panel's controls come last, as 1-bit wires in the module "panel", so
// that every other variable keeps its place and its identifier.
// libsigrok 0.5.2 reads only 1-bit wire and reg variables: it skips real
// values, but a multi-bit value ("b1010 x") ends its reading of the file
// there, so no vector value is ever written.
void EscribirVCD(std::ostream& salida, const Traza& t, const std::string& fecha);

// CSV, comma-separated, one header row ("ciclo,ms,S0,...,D"), then one row
// with every value at the start, one at every time something changed and
// one at the last cycle: each row is the whole state, so a chart of any
// column against "ms" is the diagram. Every value is an integer, so the
// file reads the same whatever the spreadsheet's decimal separator.
void EscribirCSV(std::ostream& salida, const Traza& t);

// The date for $date: the local time as "2024-05-17 10:42:03".
std::string FechaActual();

// What the cycle notes the rig into every cycle besides its record
// (Ciclo::PonerEscritor): on the desktop, the whole-run VCD file.
class Anotador {
 public:
  virtual ~Anotador() = default;
  // `panel`: the operator panel's controls, bit k = Panel<k>.
  virtual void Anotar(std::uint64_t ciclo, std::int64_t ms, const sim::EstadoMaqueta& e,
                      std::uint16_t panel) = 0;
};

// ---- Files ----
// What follows writes files (POSIX, link/historial_fichero.cpp): it is the
// desktop's, in maqueta_link, and not in the core that the web page shares
// (maqueta_nucleo), which gives the same texts through EscribirVCD and
// EscribirCSV.

// Writes `contenido` as the file `ruta`, whole or not at all, by
// io::EscribirFichero (io/fichero.h): into a new file beside it, flushed to
// the disk, then renamed over it, so that a full disk leaves the old file
// as it was. A symbolic link at `ruta` is replaced by the file, never
// written through, so that its target is left as it was; anything else
// there that is not a regular file (a folder, a FIFO, a device) is refused.
// On failure raises std::runtime_error with a Spanish message naming the
// file ("No se pudo crear RUTA: motivo", "No se pudo escribir RUTA: el
// disco está lleno; el fichero que había queda como estaba").
void GuardarFichero(const std::string& ruta, std::string_view contenido);

// The exports, written by GuardarFichero.
void GuardarVCD(const std::string& ruta, const Traza& t);
void GuardarCSV(const std::string& ruta, const Traza& t);

// The VCD of a whole run, written as it happens (maqueta --registro): the
// header at once, the starting values at the first cycle, then each
// cycle's changes, flushed to the file at once so that nothing is lost
// when the program is stopped. Cerrar writes the time of the last cycle,
// flushes it to the disk (fsync) and closes; the destructor calls it.
class EscritorVCD : public Anotador {
 public:
  // Creates the file, or empties a regular file of that name; raises
  // std::runtime_error ("No se pudo crear el registro RUTA: motivo") when
  // it cannot. It never writes through a link: a symbolic link, anything
  // that is not a regular file (a device, a pipe) and a file with other
  // names (hard links) are refused untouched.
  explicit EscritorVCD(const std::string& ruta);
  ~EscritorVCD() override;
  EscritorVCD(const EscritorVCD&) = delete;
  EscritorVCD& operator=(const EscritorVCD&) = delete;

  void Anotar(std::uint64_t ciclo, std::int64_t ms, const sim::EstadoMaqueta& e,
              std::uint16_t panel = 0) override;
  void Cerrar();

  // False once a write failed (disk full, device gone); the writer then
  // writes nothing more and Error() says why.
  bool Correcto() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  void Escribir(const std::string& texto);

  std::string ruta_;
  std::FILE* fichero_ = nullptr;
  bool empezado_ = false;
  ValoresSenales anterior_{};
  std::int64_t msEscrito_ = -1;  // the last "#" written
  std::int64_t msFinal_ = 0;
  std::string error_;
  std::string linea_;  // reused between cycles
};

}  // namespace enlace
