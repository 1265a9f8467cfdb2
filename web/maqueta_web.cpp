// The functions the page calls (web/maqueta.js): plain C functions over one
// web::Pagina, so that the page needs no binding library. Texts come back
// as pointers to UTF-8 that stay valid until the next call that returns
// one.
#include <emscripten/emscripten.h>

#include <string>

#include "web/exportar.h"

web::Pagina& web::LaPagina() {
  static Pagina pagina;
  return pagina;
}

using web::LaPagina;

const char* web::Devolver(std::string texto) {
  static std::string devuelto;
  devuelto = std::move(texto);
  return devuelto.c_str();
}

using web::Devolver;

extern "C" {

EMSCRIPTEN_KEEPALIVE int maqueta_ciclo(double ahora_ms) {
  return LaPagina().Ciclo(ahora_ms);
}
EMSCRIPTEN_KEEPALIVE void maqueta_tick_demo() {
  LaPagina().TickDemo();
}

// The picture at the zoom, R G B A bytes, and its size.
EMSCRIPTEN_KEEPALIVE const unsigned char* maqueta_imagen() {
  return LaPagina().Imagen().data();
}
EMSCRIPTEN_KEEPALIVE int maqueta_ancho() {
  return LaPagina().AnchoImagen();
}
EMSCRIPTEN_KEEPALIVE int maqueta_alto() {
  return LaPagina().AltoImagen();
}
EMSCRIPTEN_KEEPALIVE void maqueta_ampliacion(int porcentaje) {
  LaPagina().PonerAmpliacion(porcentaje);
}

EMSCRIPTEN_KEEPALIVE void maqueta_valvula(int valvula) {
  LaPagina().ConmutarValvula(valvula);
}
EMSCRIPTEN_KEEPALIVE void maqueta_mano() {
  LaPagina().ConmutarMano();
}
EMSCRIPTEN_KEEPALIVE void maqueta_pieza() {
  LaPagina().ConmutarPieza();
}
EMSCRIPTEN_KEEPALIVE void maqueta_pulsar_pantalla(int x, int y) {
  LaPagina().PulsarEnPantalla(x, y);
}
EMSCRIPTEN_KEEPALIVE void maqueta_click_en_pantalla(int activo) {
  LaPagina().PonerClickEnPantalla(activo != 0);
}
EMSCRIPTEN_KEEPALIVE void maqueta_demo(int en_marcha) {
  LaPagina().PonerDemo(en_marcha != 0);
}
EMSCRIPTEN_KEEPALIVE int maqueta_demo_en_marcha() {
  return LaPagina().DemoEnMarcha() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void maqueta_sonido(int activo) {
  LaPagina().PonerSonido(activo != 0);
}
EMSCRIPTEN_KEEPALIVE int maqueta_sonido_activo() {
  return LaPagina().Sonido() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int maqueta_click_en_pantalla_activo() {
  return LaPagina().ClickEnPantalla() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void maqueta_velocidad(int pasos) {
  LaPagina().PonerVelocidadGeneral(pasos);
}

// S0..S9, D0..D7 (as published), the strokes.
EMSCRIPTEN_KEEPALIVE int maqueta_salida(int n) {
  return n >= 0 && n < 10 && LaPagina().Estado().Salidas[n] ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int maqueta_detector(int n) {
  return n >= 0 && n < 8 && LaPagina().Estado().DetectoresPublicados[n] ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int maqueta_posicion(int actuador) {
  return actuador >= 0 && actuador < 4 ? LaPagina().Estado().Posiciones[actuador] : 0;
}
// Colours as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int maqueta_color_salida(int n) {
  return n >= 0 && n < 10 ? static_cast<int>(LaPagina().ColoresSalidas()[n]) : 0;
}
EMSCRIPTEN_KEEPALIVE int maqueta_color_lampara(int n) {
  return n >= 0 && n < 8 ? static_cast<int>(LaPagina().Lamparas()[n]) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_rotulo_valvula(int valvula) {
  return Devolver(valvula >= 0 && valvula < 4 ? LaPagina().RotulosValvulas()[valvula] : "");
}

// The captions of both panels: 0 and 1 the inputs' title and subtitle,
// 2..9 beside the lamps, 10 and 11 the outputs' title and subtitle, 12..21
// the captions of S0..S9.
EMSCRIPTEN_KEEPALIVE const char* maqueta_rotulo(int n) {
  const enlace::Rotulos& r = LaPagina().Rotulos();
  if (n == 0) return Devolver(r.titulo_entradas);
  if (n == 1) return Devolver(r.subtitulo_entradas);
  if (n >= 2 && n < 10) return Devolver(r.entradas[n - 2]);
  if (n == 10) return Devolver(r.titulo_salidas);
  if (n == 11) return Devolver(r.subtitulo_salidas);
  if (n >= 12 && n < 22) return Devolver(r.salidas[n - 12]);
  return Devolver("");
}

// The mode's controls: 0 the status box's model line (Label21), 1 its
// state line (Label31), 2 the caption of SpeedButton7; 3 "1" when
// SpeedButton7 is enabled, else "".
EMSCRIPTEN_KEEPALIVE const char* maqueta_vista(int n) {
  const web::Pagina& p = LaPagina();
  if (n == 0) return Devolver(p.Modelo());
  if (n == 1) return Devolver(p.EstadoEnlace());
  if (n == 2) return Devolver(p.Puerto());
  if (n == 3) return Devolver(p.PuertoActivo() ? "1" : "");
  return Devolver("");
}

EMSCRIPTEN_KEEPALIVE void maqueta_modo_cqm1(int cqm1) {
  LaPagina().PonerModoCQM1(cqm1 != 0);
}
// Why the last click on the PLC button left the mode as it was; "" when
// it was taken. Lines are separated by "\r".
EMSCRIPTEN_KEEPALIVE const char* maqueta_fallo_modo() {
  return Devolver(LaPagina().FalloModo());
}
EMSCRIPTEN_KEEPALIVE int maqueta_en_modo_cqm1() {
  return LaPagina().ModoCQM1() ? 1 : 0;
}
// The reader's errors, one a line; "" when the program loaded.
EMSCRIPTEN_KEEPALIVE const char* maqueta_cargar_programa(const char* texto) {
  return Devolver(LaPagina().CargarPrograma(texto));
}
EMSCRIPTEN_KEEPALIVE int maqueta_tiene_programa() {
  return LaPagina().TienePrograma() ? 1 : 0;
}
// 0 PROGRAM, 1 MONITOR, 2 RUN.
EMSCRIPTEN_KEEPALIVE void maqueta_modo_plc(int modo) {
  if (modo >= 0 && modo <= 2) LaPagina().PonerModoPLC(static_cast<plc::ModoPLC>(modo));
}
EMSCRIPTEN_KEEPALIVE int maqueta_leer_modo_plc() {
  return static_cast<int>(LaPagina().ModoPLC());
}
EMSCRIPTEN_KEEPALIVE int maqueta_bit_plc(int palabra, int bit) {
  return LaPagina().BitPLC(palabra, bit) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* maqueta_escalera() {
  return Devolver(LaPagina().EscaleraJson());
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_flujo() {
  return Devolver(LaPagina().FlujoTexto());
}

// A state of the drawing tests (tests/web/estados.txt); 0 when the line is
// not one.
EMSCRIPTEN_KEEPALIVE int maqueta_estado_prueba(const char* linea) {
  return LaPagina().EstadoPrueba(linea) ? 1 : 0;
}

}  // extern "C"
