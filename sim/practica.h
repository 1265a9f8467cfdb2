// Practices that correct themselves: a text a teacher writes, with the
// statement, how the rig starts, what the operator presses and when, and
// what the controller must make the rig do; and the checker that watches
// the rig's states (and, when given, the controller's outputs after every
// scan) over time and says "Correcta" or the first check that broke; with
// points, the grade and every check met or not. Text only: the caller
// reads the file and drives the rig.
//
//   ; comments after ";" or "#", except inside [enunciado]
//   [practica]
//   titulo = A+ B+ A- B-
//
//   [enunciado]
//   Free text, shown to the student as written (blank lines kept).
//
//   [inicio]
//   cilindros = A- B- C+ D-   ; where each cylinder starts, at one end
//   piezas = 1 3              ; places with a piece
//   velocidad = 20            ; the rig's speed (80 60 40 20 4 1; 80 if not
//                             ; given), whatever the window's setting
//
//   [averias]
//   detector.D0 = siempre-apagado   ; fault scenario lines, as in its files
//
//   [estimulos]
//   1 s = pulsa 010.00        ; held 0,5 s, or "pulsa 010.00 durante 2 s"
//   3,5 s = enciende 010.02   ; a switch: stays on
//   8 s = apaga 010.02
//
//   [comprobar]
//   tiempo = 30 s             ; the run lasts this long; everything within it
//   secuencia = A+ B+ A- B-   ; the displacement steps, in order
//   secuencia = [010.00] A+ A-  ; A+ waits for a press of 010.00: it may
//                             ; start only after one that came (or is still
//                             ; held) once the step before ended; each
//                             ; press serves one step
//   secuencia = A+ (B+ C+) A- ; B+ and C+ at once: in any order once A+
//                             ; ended, each before the other arrives or
//                             ; not; A- when both arrived
//   repetir = 3               ; or: siempre | hasta 20 s | mientras 010.02
//                             ; | al menos 3 (three cycles or more);
//                             ; with hasta/mientras every cycle that fits
//                             ; is due: one that ends while more may start
//                             ; (100 ms later) obliges the next
//   tiempo-paso = 2 s         ; each step done within 2 s of when it may
//                             ; start: the end of the one before, or its
//                             ; press; without [..] in the sequence, the
//                             ; last input turned on counts as its press
//   piezas = 2                ; at the end, pieces exactly there ("ninguna")
//   mano = 1 vacia            ; at the end: the place, "vacia", "con pieza"
//   cilindros = A- B-         ; at the end, each at that end
//   nunca = dos-bobinas       ; never both coils of a valve at once
//   nunca = perder-pieza      ; the hand never loses the piece it carries:
//                             ; opened between places, or onto another piece
//   mover = A B C solo con D- ; A, B and C move only while D is at its - end
//   espera = 2 s tras A+      ; the step after A+ starts 2 s after A+ ended
//                             ; at the earliest (its time runs from then)
//   plazo = 1 s para A+       ; A+ done within 1 s of when it may start
//   plazo = 0,5 s tras 010.03 para A- B- 100.15
//                             ; from when 010.03 first turns on, within
//                             ; 0,5 s: A at A-, B at B-, 100.15 on; the
//                             ; sequence is cut there (an emergency stop)
//   a los 5,5 s = A- B- no 100.15  ; the state at that moment
//   salidas = 100.15 no 100.14     ; outputs of channel 100 at the end
//   nunca = 100.14            ; that output never on
//   puntos = 3                ; under a check: what it is worth. With
//                             ; points the grade is the points met over
//                             ; all, scaled to 10 (a check without a
//                             ; "puntos" line is worth 1); without any,
//                             ; all or nothing
//
// Each line of [comprobar] other than tiempo, repetir, tiempo-paso and
// puntos is one check (secuencia carries repetir and tiempo-paso). A
// practice that reads but contradicts itself (a stimulus after the end, a
// condition on the cylinder it restricts, a first step already done...)
// gets a warning with its line in Practica::avisos.
//
// "A+" is the valve's even coil (S0, S2, S4, S6) and "A-" its odd one, as
// the valve labels of the window name them: A+ takes A to 0 and A- to
// 160, B+ to 0 and B- to 80, C+ to 80 and C- to 0, D+ down and D- up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/averias.h"
#include "sim/estado.h"

namespace sim {

// One displacement step: an actuator and its "+" or "-" stroke.
struct Desplazamiento {
  int actuador = A;
  bool mas = true;
  bool operator==(const Desplazamiento&) const = default;
};
// "A+", "D-".
std::string NombreDesplazamiento(const Desplazamiento& d);
// The position at the end of that stroke.
std::int32_t FinDeCarrera(const Desplazamiento& d);

// A bit of the PLC's input words 000 to 015, as "010.02".
struct BitEntrada {
  int palabra = 0;
  int bit = 0;
  bool operator==(const BitEntrada&) const = default;
};
std::string NombreBit(const BitEntrada& b);

// A change of one input bit at a moment of the run (a press is two).
struct Estimulo {
  std::int64_t ms = 0;
  BitEntrada bit;
  bool valor = false;
};

enum class Repeticion { kVeces, kSiempre, kHasta, kMientras, kAlMenos };

// What the rig and the controller must show at a moment: cylinders at an
// end, outputs of channel 100 on or off ("A- B- 100.15 no 100.14").
struct EstadoPedido {
  std::array<std::optional<bool>, 4> cilindros{};  // at its "+" end, or "-"
  std::array<std::optional<bool>, 16> salidas{};   // 100.00 .. 100.15 on, or off
  bool Vacio() const;
};

// A check the practice writes, as the grade lists it.
struct Comprobacion {
  std::string texto;  // the line, "cilindros = A- B-"
  int linea = 0;
  int puntos = -1;  // -1: no "puntos" line after it
};

// "espera = 2 s tras A+": the step after A+ may not start before.
struct Espera {
  Desplazamiento tras;
  std::int64_t ms = 0;
  int comprobacion = -1;
};

// "plazo = 1 s para A+": that step done within 1 s of when it may start.
// "plazo = 0,5 s tras 010.03 para A- B-": from when that input first
// turns on, the state within 0,5 s; the sequence is cut there.
struct Plazo {
  std::int64_t ms = 0;
  std::optional<Desplazamiento> paso;
  std::optional<BitEntrada> tras;
  EstadoPedido estado;
  int comprobacion = -1;
};

// "a los 5,5 s = A- B-": the state at that moment.
struct PuntoControl {
  std::int64_t ms = 0;
  EstadoPedido estado;
  int comprobacion = -1;
};

// "mover = A B C solo con D-": the actuators that may move only while
// every condition holds.
struct SoloCon {
  std::array<bool, 4> actuadores{};
  std::vector<Desplazamiento> condiciones;  // each actuator at that end
};

struct Practica {
  std::string titulo;
  std::string enunciado;

  // The start.
  std::array<std::int32_t, 4> posiciones{};
  std::array<bool, 11> piezas{};  // places 1..10
  Averias averias;
  std::vector<Estimulo> estimulos;  // in order of time

  // The checks.
  std::int64_t tiempo_ms = 0;
  std::vector<Desplazamiento> secuencia;
  // For each step of the sequence, the input it waits for ("[010.00] A+"):
  // it may start only once that input is on after the step before ended,
  // and its time runs from then. Empty when no step names one: then the
  // time of a step runs from the last input turned on before it.
  std::vector<std::optional<BitEntrada>> pulsadores;
  // For each step, its group: steps at once, "(A+ B+)", share a number;
  // they start in any order once the step before ended, each may start
  // before the others arrive, and the next starts when all arrived. Empty
  // when the sequence has no group.
  std::vector<int> grupos;
  Repeticion repeticion = Repeticion::kVeces;
  int veces = 1;
  std::int64_t hasta_ms = 0;
  BitEntrada mientras;
  std::optional<std::int64_t> tiempo_paso_ms;
  std::optional<std::array<bool, 11>> piezas_final;
  std::optional<int> mano_final;                         // the place
  std::optional<bool> mano_con_pieza_final;              // holding a piece or not
  std::array<std::optional<bool>, 4> cilindros_final{};  // at its "+" end, or "-"
  bool dos_bobinas = false;
  bool perder_pieza = false;
  std::vector<SoloCon> solo_con;
  std::uint8_t velocidad = 80;                          // the rig's speed: 80, 60, 40, 20, 4 or 1
  std::array<std::optional<bool>, 16> salidas_final{};  // channel 100's bits at the end
  std::array<bool, 16> salidas_nunca{};                 // never on
  std::vector<Espera> esperas;
  std::vector<Plazo> plazos;
  std::vector<PuntoControl> puntos_control;

  // The checks, each line that checks something, with their points; the
  // index of each in it (-1: not written, or a practice built in code).
  std::vector<Comprobacion> comprobaciones;
  bool con_puntos = false;  // some check has "puntos"
  int c_secuencia = -1, c_piezas = -1, c_mano = -1, c_cilindros = -1, c_salidas = -1;
  int c_dos_bobinas = -1, c_perder_pieza = -1;
  std::array<int, 16> c_salidas_nunca{-1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<int> c_solo_con;  // one for each of solo_con
  // What is odd in a practice that reads: "Línea 7: …", for the teacher.
  std::vector<std::string> avisos;
};

struct LecturaPractica {
  // The practice, only when every line is valid.
  std::optional<Practica> practica;
  // Otherwise one Spanish message per bad line, "Línea n: ...", joined by
  // line breaks.
  std::string error;
};

LecturaPractica LeerPractica(std::string_view texto);

// Whether stimulus bit `b` is on at `ms`.
bool BitEnMomento(const Practica& p, const BitEntrada& b, std::int64_t ms);

// An input the practice presses, and when it is on: intervals [from, to),
// one still on at the end running to the practice's time. For a diagram's
// tracks, in the order the inputs first appear in [estimulos].
struct EntradaEnTiempo {
  BitEntrada bit;
  std::vector<std::pair<std::int64_t, std::int64_t>> encendida;
};
std::vector<EntradaEnTiempo> EntradasEnTiempo(const Practica& p);

// The rig as the practice starts: the positions, the valves holding each
// cylinder where it is, hand and feeder off, the pieces, the faults and
// the practice's speed. Names and modes are left as they are.
void PrepararInicio(const Practica& p, EstadoMaqueta& e);

// "4,32 s".
std::string TextoSegundos(std::int64_t ms);

// `s` as valid UTF-8, for a message: each byte that is not part of a valid
// sequence is written "\xFF".
std::string Utf8Valido(std::string_view s);
// Whether `s` is valid UTF-8 throughout.
bool EsUtf8(std::string_view s);

struct Veredicto {
  bool correcta = false;
  std::string motivo;   // "Correcta", or what broke
  std::int64_t ms = 0;  // rig time of the verdict
  // The grade, 0 to 10: all or nothing for a practice without points;
  // with points, the points of the checks met scaled to 10.
  double nota = 0;
  // With points, one line per check: met or not, and its points.
  std::vector<std::string> comprobaciones;
  // What the program reader warns of (a coil written by two OUTs...),
  // for the student to read after the verdict.
  std::vector<std::string> avisos;
  bool operator==(const Veredicto&) const = default;
};

// A check's moment in a run, for a diagram: where it broke, or where a
// check of a moment was met.
struct Marca {
  std::int64_t ms = 0;
  std::string texto;
  bool cumplida = false;
};

// Watches one run. The caller gives it the rig after every cycle, with
// the rig time, and ends the run at the practice's time at the latest.
class Comprobador {
 public:
  Comprobador(const Practica& p, const EstadoMaqueta& inicio);

  // The rig after a cycle at `ms`; false once a check broke (the run may
  // stop there: the verdict will not change).
  bool Observar(std::int64_t ms, const EstadoMaqueta& e);
  // The controller's ten outputs after one of its scans at `ms`, between
  // the cycles: a coil overlap of a single scan is seen, and a step starts
  // at the scan its coil came on, which is when the controller decided it
  // (not when the motion shows, a cycle or two later). Optional: without
  // it the checker judges at the cycles' resolution.
  // `palabra` is the output channel, 100: S0..S9 in its bits 0 to 9.
  bool ObservarSalidas(std::int64_t ms, std::uint16_t palabra);
  // The end of the run: the checks of the end, then the verdict.
  Veredicto Terminar(std::int64_t ms, const EstadoMaqueta& e);
  bool Roto() const { return fallo_.has_value(); }
  // The checks' moments so far, in order of time.
  std::vector<Marca> Marcas() const;

 private:
  // Check `c` broke at `ms`: only its first reason counts.
  void Fallar(int c, std::int64_t ms, std::string motivo);
  bool Rota(int c) const;
  // Whether the run may stop: a check broke and there are no points to
  // count, or every check broke.
  bool Parar() const;
  bool SecuenciaViva() const;
  std::optional<std::int64_t> EsperaAntes() const;
  std::int64_t PlazoPaso(int* comprobacion) const;
  void Estados(std::int64_t ms, const EstadoMaqueta& e);
  void SalidasNunca(std::int64_t ms);
  void Movimiento(std::int64_t ms, const Desplazamiento& d);
  // The end of the group paso_ starts (paso_ + 1 for a lone step).
  std::size_t FinGrupo() const;
  // When the controller decided stroke `d`, seen starting at `ms`.
  std::int64_t Decision(std::int64_t ms, const Desplazamiento& d);
  void MovimientoGrupo(std::int64_t ms, const Desplazamiento& d, std::size_t fin);
  // Whether the step or group expected may start now (its press, its
  // dwell, another cycle); false once it has failed.
  bool PuedeEmpezar(std::int64_t ms, std::int64_t decision, const Desplazamiento& d);
  void Llegada(std::int64_t ms, const Desplazamiento& d);
  bool QuedanRepeticiones(std::int64_t ms) const;
  // Whether another cycle must start, decided when the last one ended.
  void DecidirOtra(std::int64_t ms);
  bool DosBobinas(std::int64_t ms, std::uint16_t salidas);
  // The step expected now, if any.
  std::optional<Desplazamiento> Esperado(std::int64_t ms) const;
  // "ciclo 17, paso 1 (A+)" (without the cycle in a sequence done once),
  // for the step expected, or `adelante` steps after it.
  std::string Paso(std::size_t adelante = 0) const;
  // When the step expected may start: the end of the one before, or the
  // input it waits for, whichever is later; none while that input has not
  // come.
  // `flanco`, if given, gets the moment of the press that allows it.
  std::optional<std::int64_t> Permitido(std::int64_t* flanco = nullptr) const;
  void Plazos(std::int64_t ms);
  void ComprobarFinal(std::int64_t ms, const EstadoMaqueta& e);

  const Practica& p_;
  std::optional<Veredicto> fallo_;
  std::vector<std::optional<std::string>> motivos_;  // each check's, when it broke
  std::vector<std::int64_t> ms_motivos_;             // and when
  std::vector<Marca> cumplidas_;                     // checks of a moment met
  std::uint16_t salidas_ = 0;                        // channel 100 as last seen
  std::vector<bool> plazos_hechos_;                  // per plazo with "tras"
  std::vector<bool> puntos_hechos_;                  // per checkpoint
  std::optional<std::int64_t> corte_ms_;             // the sequence was cut
  std::array<std::int32_t, 4> posiciones_{};
  std::array<int, 4> sentido_{};  // moving: +1 toward its "+" end, -1 toward "-", 0 not
  std::array<bool, 11> piezas_{};
  bool pieza_en_mano_ = false;
  std::size_t paso_ = 0;      // within the repetition
  int repeticiones_ = 0;      // done
  bool en_curso_ = false;     // the step paso_ started and has not arrived
  std::int64_t desde_ = 0;    // the step's time runs from here
  std::size_t estimulo_ = 0;  // stimuli already past
  // From the scans: the direction each valve was last ordered to (+1 its
  // even coil alone, -1 its odd one) and the scan that ordered it.
  bool escaneos_ = false;
  std::array<int, 4> orden_{};
  std::array<std::int64_t, 4> orden_ms_{};
  std::array<std::int64_t, 4> arranque_ms_{};  // the last stroke seen starting
  std::vector<char> en_grupo_;         // per step of the group: 0 waiting, 1 moving, 2 arrived
  std::int64_t inicio_permitido_ = 0;  // when the step under way might start
  std::int64_t consumido_ = -1;        // the press the last waiting step took
  bool otra_pendiente_ = false;        // a cycle ended at fin_ms_: is another due?
  std::int64_t fin_ms_ = 0;
  bool obligada_ = false;  // another cycle must start
};

}  // namespace sim
