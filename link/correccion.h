// The practice grader: a student's program runs on a simulated CQM1 and
// drives the rig through the same cycle, channels and pace as a session,
// on a clock of its own that runs as fast as the machine allows; the
// practice's checker sees the PLC's outputs after every scan and the rig
// after every cycle. Nothing waits and nothing runs on another thread, so
// the same program always gets the same verdict, on the command line and
// in the window alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/historial.h"
#include "plc/programa.h"
#include "sim/practica.h"

namespace enlace {

class HistorialSenales;

// The PLC's scan period, as the simulated CQM1 of a session runs it.
inline constexpr int kCicloCQM1Ms = 10;

// Runs `programa` from the practice's start up to its time, or up to the
// first check that breaks, on a PLC of its own that starts as a download
// leaves it (work bits, counters and holding words cleared). `registro`,
// if given, gets the rig after every cycle, timed on the grader's clock
// from 0 (for a window to replay the run).
// `marcas`, if given, gets the checks' moments (sim::Comprobador::Marcas).
sim::Veredicto Corregir(const sim::Practica& p, const plc::Programa& programa,
                        HistorialSenales* registro = nullptr,
                        std::vector<sim::Marca>* marcas = nullptr);
// A program as the reader left it: one with errors is the verdict "no
// carga: …"; the reader's warnings go to the verdict's `avisos`. The
// window's check and the command line both come here.
sim::Veredicto CorregirLeido(const sim::Practica& p, const plc::ProgramaLeido& leido,
                             HistorialSenales* registro = nullptr,
                             std::vector<sim::Marca>* marcas = nullptr);
// A program text: one that does not load is the verdict "no carga: línea
// 3: …", with time 0; bytes that are no program at all say what they are
// (NoEsPrograma). The web page grades the texts it is given here.
sim::Veredicto CorregirTexto(const sim::Practica& p, std::string_view texto,
                             HistorialSenales* registro = nullptr,
                             std::vector<sim::Marca>* marcas = nullptr);
// The verdict of bytes that do not load because they are no program at
// all: text in UTF-16, a binary file, nothing but blanks and comments ("no
// carga: el fichero está en UTF-16; …"); nothing for any other bytes.
std::optional<sim::Veredicto> NoEsPrograma(std::string_view bytes);
// Whether the verdict is that of a program that did not load.
bool NoCarga(const sim::Veredicto& v);

// The verdict's line, as the command line prints it and the practice's
// window starts its text: "Correcta (6,00 s)", "Incorrecta a los 1,09 s:
// …", "No carga: línea 3: …".
std::string LineaVeredicto(const sim::Veredicto& v);
// The text of a verdict as the practice's window shows it: the line, each
// check with its points, then the reader's warnings under "Avisos del
// programa:".
std::string TextoVeredicto(const sim::Veredicto& v);
// The marks of a check's diagram: each check where it broke or was met
// (`marcas`, from the grader) and, for a correct run, "Correcta" at its
// end.
std::vector<sim::Marca> MarcasVeredicto(const sim::Veredicto& v, std::vector<sim::Marca> marcas);

// ---- Files ----
// Grading a program file reads it (io/, link/correccion_fichero.cpp): it is
// the desktop's, in maqueta_link, and not in the core that the web page
// shares (maqueta_nucleo).

// A program file, read as the simulated CQM1 reads it.
sim::Veredicto CorregirFichero(const sim::Practica& p, const std::string& ruta);
// The same, and the run's signal record, cycle by cycle, in `traza` (left
// empty for a program that does not load).
sim::Veredicto CorregirFichero(const sim::Practica& p, const std::string& ruta, Traza& traza);

}  // namespace enlace
