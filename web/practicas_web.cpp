// The page's practices (web/practicas.js): a practice read from its text,
// its statement, and «Comprobar», which grades the program loaded in the
// page's simulated CQM1 with the desktop's grader (enlace::CorregirLeido,
// as the practice's window does), on a PLC and a rig of its own: the
// page's rig is not touched. The answers are JSON, valid until the next
// call; the texts are the window's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/correccion.h"
#include "link/historial.h"
#include "link/mandos.h"
#include "sim/estado.h"
#include "sim/practica.h"
#include "sim/texto.h"
#include "web/exportar.h"
#include "web/json.h"

namespace {

using web::Devolver;
using web::Json;

// A practice file longer than this is no practice a teacher wrote (the
// window's limit).
constexpr int kMaximoPractica = 64 * 1024;

std::optional<sim::Practica> practica;

// The check's diagram as the page draws it: the window's layout at 100 %
// (ui/diagrama.h), 900 pixels wide, the whole run in view with room after
// it for the last mark's text.
constexpr int kAnchoDiagrama = 900, kIzquierdaDiagrama = 72, kDerechaDiagrama = 8;
// The last check's record, its scale and cursors, for the clicks on it.
enlace::Traza traza;
enlace::EscalaDiagrama escala;
std::int64_t cursores[2] = {0, 0};

// What the cursors read, under the diagram and beside its axis.
void Lectura(std::string& s) {
  s += "\"cursores\":[" + std::to_string(cursores[0]) + "," + std::to_string(cursores[1]) +
       "],\"lectura\":";
  Json(s, enlace::LecturaCursores(cursores[0], cursores[1]));
  s += ",\"delta\":";
  Json(s, "Δ " + enlace::SegundosExactos(std::llabs(cursores[1] - cursores[0])));
}

// A number as JavaScript reads it back, to the last bit.
std::string Numero(double x) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.17g", x);
  return texto;
}

// "[ms,valor]".
void Punto(std::string& s, std::int64_t ms, std::int64_t valor) {
  s += '[' + std::to_string(ms) + ',' + std::to_string(valor) + ']';
}

// The check's run as the page's diagram draws it, read from its record as
// the window's diagram reads it (enlace::RecorrerTraza, LineaActuador):
// "desde" and "hasta" the time in view (the whole run and the verdict's
// moment), "fin" the last cycle recorded; the flags' changes ("pistas"),
// each actuator's line, the steps, the practice's inputs, the checks' marks
// and the cursors at the start and at the verdict.
std::string Diagrama(const sim::Practica& p, const sim::Veredicto& v, const enlace::Traza& t,
                     const std::vector<sim::Marca>& marcas) {
  const std::int64_t hasta = std::max(t.msFinal, t.msInicial + v.ms);
  escala = {t.msInicial,
            std::max(0.5, static_cast<double>(hasta - t.msInicial) /
                              (kAnchoDiagrama - kDerechaDiagrama - kIzquierdaDiagrama - 60)),
            kIzquierdaDiagrama};
  std::string s = "{\"desde\":" + std::to_string(t.msInicial) +
                  ",\"hasta\":" + std::to_string(hasta) +
                  ",\"msPorPixel\":" + Numero(escala.msPorPixel) +
                  ",\"fin\":" + std::to_string(t.msFinal) + ",\"pistas\":[";
  const enlace::ContenidoTraza c = enlace::RecorrerTraza(t, t.msInicial, t.msFinal);
  const auto& series = c.series;
  std::string pasos;
  for (const enlace::ContenidoTraza::Paso& paso : c.pasos) {
    if (!pasos.empty()) pasos += ',';
    Punto(pasos, paso.ms, paso.numero);
  }
  // S0..S9, D0..D7, the piece in the hand and the hand's place.
  for (int k = 0; k < enlace::kPosicionA; ++k) {
    if (k > 0) s += ',';
    s += "{\"nombre\":";
    Json(s, k == enlace::kPiezaEnMano ? "Pieza"
            : k == enlace::kManoEn    ? "Lugar"
                                      : enlace::SenalesHistorial()[k].nombre);
    s += ",\"tipo\":\"";
    s += k < enlace::kD0             ? "salida"
         : k < enlace::kPiezaEnMano  ? "detector"
         : k == enlace::kPiezaEnMano ? "pieza"
                                     : "lugar";
    s += "\",\"cambios\":[";
    for (std::size_t i = 0; i < series[k].size(); ++i) {
      if (i > 0) s += ',';
      Punto(s, series[k][i].ms, series[k][i].valor);
    }
    s += "]}";
  }
  s += "],\"actuadores\":[";
  for (int a = 0; a < 4; ++a) {
    if (a > 0) s += ',';
    s += "{\"nombre\":\"" + std::string(1, static_cast<char>('A' + a)) +
         "\",\"limite\":" + std::to_string(sim::kLimite[a]) + ",\"puntos\":[";
    const auto linea =
        enlace::LineaActuador(series[enlace::kPosicionA + a], c.previo[a], t.msFinal);
    for (std::size_t i = 0; i < linea.size(); ++i) {
      if (i > 0) s += ',';
      Punto(s, linea[i].first, linea[i].second);
    }
    s += "]}";
  }
  s += "],\"pasos\":[" + pasos + "],\"estimulos\":[";
  const std::vector<sim::EntradaEnTiempo> entradas = sim::EntradasEnTiempo(p);
  for (std::size_t k = 0; k < entradas.size(); ++k) {
    if (k > 0) s += ',';
    s += "{\"nombre\":";
    Json(s, sim::NombreBit(entradas[k].bit));
    s += ",\"encendida\":[";
    for (std::size_t i = 0; i < entradas[k].encendida.size(); ++i) {
      if (i > 0) s += ',';
      Punto(s, entradas[k].encendida[i].first, entradas[k].encendida[i].second);
    }
    s += "]}";
  }
  s += "],\"marcas\":[";
  const std::vector<sim::Marca> todas = enlace::MarcasVeredicto(v, marcas);
  for (std::size_t k = 0; k < todas.size(); ++k) {
    if (k > 0) s += ',';
    s += "{\"ms\":" + std::to_string(todas[k].ms) + ",\"texto\":";
    Json(s, todas[k].texto);
    s += std::string(",\"cumplida\":") + (todas[k].cumplida ? "true" : "false") + "}";
  }
  cursores[0] = t.msInicial;
  cursores[1] = t.msInicial + v.ms;
  s += "],";
  Lectura(s);
  return s + "}";
}

}  // namespace

extern "C" {

// The longest practice file the page reads, in bytes.
EMSCRIPTEN_KEEPALIVE int maqueta_practica_maximo() {
  return kMaximoPractica;
}

// Reads the practice `nombre` from `n` bytes of `texto` (not read, and may
// be null, when `n` is over maqueta_practica_maximo) and keeps it for
// «Comprobar»: {"error": the window's message} when it does not read (the
// practice kept before stays), else {"titulo", "ventana" (the window's
// title), "enunciado", "avisos" (the practice's warnings as the window
// lists them, "" without any)}.
EMSCRIPTEN_KEEPALIVE const char* maqueta_practica_abrir(const char* nombre, const char* texto,
                                                        int n) {
  std::string s = "{";
  if (n > kMaximoPractica) {
    s += "\"error\":";
    Json(s, "«" + std::string(nombre) + "» no es una práctica: tiene más de 64 KiB.");
    return Devolver(s + "}");
  }
  sim::LecturaPractica l = sim::LeerPractica(std::string_view(texto, static_cast<std::size_t>(n)));
  if (!l.practica) {
    s += "\"error\":";
    Json(s, "La práctica «" + std::string(nombre) + "» tiene errores:\n" + l.error);
    return Devolver(s + "}");
  }
  practica = std::move(*l.practica);
  // Its inputs on the operator panel while it is open, as the window's.
  web::LaPagina().PonerMandosPractica(
      enlace::MandosDePractica(*practica, std::string_view(texto, static_cast<std::size_t>(n))));
  std::string avisos;
  for (const std::string& a : practica->avisos)
    avisos += (avisos.empty() ? "Avisos de la práctica:\n  " : "\n  ") + a;
  s += "\"titulo\":";
  Json(s, practica->titulo);
  s += ",\"ventana\":";
  Json(s, practica->titulo.empty() ? "Práctica" : "Práctica: " + practica->titulo);
  s += ",\"enunciado\":";
  Json(s, practica->enunciado);
  s += ",\"avisos\":";
  Json(s, avisos);
  return Devolver(s + "}");
}

// The title of a practice's text, for a list; "" when it does not read.
EMSCRIPTEN_KEEPALIVE const char* maqueta_practica_titulo(const char* texto, int n) {
  const sim::LecturaPractica l =
      sim::LeerPractica(std::string_view(texto, static_cast<std::size_t>(n)));
  std::string s;
  Json(s, l.practica ? l.practica->titulo : "");
  return Devolver(s);
}

// Grades the program loaded in the simulated CQM1 against the practice
// kept: {"error"} without a practice or a program; else the verdict:
// "linea" (as `maqueta --corregir` prints it), "texto" (as the window
// shows it), "correcta", "no_carga", "motivo", "segundos", "nota" ("7,50",
// as the class's table writes it), "comprobaciones", "avisos", "titulo" (of
// the diagram's window) and "diagrama" (Diagrama above).
EMSCRIPTEN_KEEPALIVE const char* maqueta_practica_comprobar() {
  std::string s = "{";
  const std::optional<plc::ProgramaLeido>& leido = web::LaPagina().ProgramaCargado();
  if (!practica || !leido) {
    s += "\"error\":";
    Json(s, !practica ? "Abre antes una práctica."
                      : "El CQM1 simulado no tiene programa: cárgalo con «Cargar en el "
                        "autómata» y vuelve a comprobar.");
    return Devolver(s + "}");
  }
  enlace::HistorialSenales registro;
  std::vector<sim::Marca> marcas;
  const sim::Veredicto v = enlace::CorregirLeido(*practica, *leido, &registro, &marcas);
  traza = enlace::Traza{};
  registro.Copiar(traza);
  char nota[32];
  std::snprintf(nota, sizeof nota, "%.2f", v.nota);
  for (char& c : nota) {
    if (c == '.') c = ',';
  }
  s += "\"linea\":";
  Json(s, enlace::LineaVeredicto(v));
  s += ",\"texto\":";
  Json(s, enlace::TextoVeredicto(v));
  s += std::string(",\"correcta\":") + (v.correcta ? "true" : "false") +
       ",\"no_carga\":" + (enlace::NoCarga(v) ? "true" : "false") + ",\"motivo\":";
  Json(s, v.motivo);
  s += ",\"segundos\":";
  Json(s, sim::TextoSegundos(v.ms));
  s += ",\"nota\":";
  Json(s, nota);
  s += ",\"comprobaciones\":";
  Json(s, v.comprobaciones);
  s += ",\"avisos\":";
  Json(s, v.avisos);
  s += ",\"titulo\":";
  Json(s, practica->titulo.empty() ? "Comprobación" : "Comprobación: " + practica->titulo);
  if (traza.empezada) s += ",\"diagrama\":" + Diagrama(*practica, v, traza, marcas);
  return Devolver(s + "}");
}

// «Cerrar» the practice, as closing its window: its controls leave the
// panel, and «Comprobar» has none until another is opened.
EMSCRIPTEN_KEEPALIVE void maqueta_practica_cerrar() {
  practica.reset();
  web::LaPagina().PonerMandosPractica({});
}

// A click on pixel column `x` of the check's diagram (its own pixels, at
// 100 %) puts cursor `cual` (1 the left button, 2 the right) as the
// window's diagram puts it (enlace::CursorEnColumna): {"cursores",
// "lectura", "delta"}; "" off the tracks or without a diagram.
EMSCRIPTEN_KEEPALIVE const char* maqueta_practica_cursor(int cual, int x) {
  if (!traza.empezada || (cual != 1 && cual != 2) || x < kIzquierdaDiagrama ||
      x > kAnchoDiagrama - kDerechaDiagrama) {
    return Devolver("");
  }
  cursores[cual - 1] = enlace::CursorEnColumna(traza, x, escala);
  std::string s = "{";
  Lectura(s);
  return Devolver(s + "}");
}

}  // extern "C"
