// The page's exports for the operator panel, the forcing by hand and the
// table of words (web/mandos.js), over the same web::Pagina as
// maqueta_web.cpp.
#include <emscripten/emscripten.h>

#include <string>

#include "web/exportar.h"

using web::Devolver;
using web::LaPagina;

extern "C" {

// The panel as the settings keep it (link/mandos.h), and back: 0 when the
// text is no panel.
EMSCRIPTEN_KEEPALIVE const char* maqueta_panel() {
  return Devolver(LaPagina().TextoPanel());
}
EMSCRIPTEN_KEEPALIVE int maqueta_poner_panel(const char* texto) {
  return LaPagina().PonerPanel(texto) ? 1 : 0;
}
// The kinds in the configuration form's order: [["pulsador", "Pulsador
// (NA)"], ...].
EMSCRIPTEN_KEEPALIVE const char* maqueta_tipos_mando() {
  std::string s = "[";
  for (const enlace::TipoMando t : enlace::kTiposMando) {
    if (s.size() > 1) s += ',';
    s += "[\"" + enlace::TextoTipo(t) + "\",\"" + enlace::NombreDeTipo(t) + "\"]";
  }
  return Devolver(s + "]");
}
// 0: the panel's as shown; 1: those of a first run («Valores
// iniciales»); 2: the student's own, for «Configurar…».
EMSCRIPTEN_KEEPALIVE const char* maqueta_mandos(int cuales) {
  return Devolver(LaPagina().MandosJson(cuales));
}
// Grows whenever the panel's controls change (a practice opened or
// closed): the page builds them again.
EMSCRIPTEN_KEEPALIVE double maqueta_revision_mandos() {
  return static_cast<double>(LaPagina().Mandos().Revision());
}
// The «Configurar…» form's rows; "" when taken, else why not.
EMSCRIPTEN_KEEPALIVE const char* maqueta_configurar_panel(const char* filas) {
  return Devolver(LaPagina().ConfigurarPanel(filas));
}
EMSCRIPTEN_KEEPALIVE void maqueta_accionar_mando(int mando, int pulsado) {
  LaPagina().AccionarMando(mando, pulsado != 0);
}
EMSCRIPTEN_KEEPALIVE int maqueta_mando_de_tecla(const char* tecla) {
  return LaPagina().MandoDeTecla(tecla);
}
// Per control one character: 1 actuated or lit, 0 not.
EMSCRIPTEN_KEEPALIVE const char* maqueta_estado_mandos() {
  std::string s;
  for (std::size_t i = 0; i < LaPagina().Mandos().Mandos().size(); ++i) {
    s += LaPagina().MandoActivo(static_cast<int>(i)) ? '1' : '0';
  }
  return Devolver(s);
}

EMSCRIPTEN_KEEPALIVE const char* maqueta_menu_elemento(int elemento) {
  return Devolver(LaPagina().MenuElemento(elemento));
}
// 1 or 0: forced to it; 2: the forcing taken off.
EMSCRIPTEN_KEEPALIVE const char* maqueta_forzar_elemento(int elemento, int accion) {
  return Devolver(LaPagina().ForzarElemento(elemento, accion));
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_palabras() {
  return Devolver(LaPagina().PalabrasJson());
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_cambiar_palabra(int palabra, const char* texto) {
  return Devolver(LaPagina().CambiarPalabra(palabra, texto));
}

}  // extern "C"
