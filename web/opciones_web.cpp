// The functions of the page's options (web/opciones.js): the "Dibujar"
// flags, the colours, the actuators' names and speeds, the hints and the
// start values, over the page's one web::Pagina.
#include <emscripten/emscripten.h>

#include <string>

#include "sim/manual.h"
#include "web/exportar.h"

using web::Devolver;
using web::LaPagina;

namespace {

bool Actuador(int k) {
  return k >= 0 && k < 4;
}

}  // namespace

extern "C" {

// Flags in the order of the "Dibujar" submenu (web::Pagina::Opcion).
EMSCRIPTEN_KEEPALIVE void maqueta_poner_opcion(int opcion, int valor) {
  LaPagina().PonerOpcionDibujo(opcion, valor != 0);
}
EMSCRIPTEN_KEEPALIVE int maqueta_opcion(int opcion) {
  return LaPagina().OpcionDibujo(opcion) ? 1 : 0;
}
// Colours as 0xRRGGBB, in the order of the "Colores" submenu.
EMSCRIPTEN_KEEPALIVE void maqueta_poner_color(int color, int valor) {
  LaPagina().PonerColor(color, static_cast<sim::Color>(valor));
}
EMSCRIPTEN_KEEPALIVE int maqueta_color(int color) {
  return static_cast<int>(LaPagina().ColorElegido(color));
}

EMSCRIPTEN_KEEPALIVE void maqueta_poner_nombre(int actuador, const char* texto) {
  LaPagina().PonerNombre(actuador, texto);
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_nombre(int actuador) {
  return Devolver(Actuador(actuador) ? LaPagina().Estado().NombreActuador[actuador] : "");
}
// The caption of the actuator's entry in "Velocidad", and its dialog's.
EMSCRIPTEN_KEEPALIVE const char* maqueta_rotulo_actuador(int actuador) {
  if (!Actuador(actuador)) return Devolver("");
  return Devolver("Actuador '" + LaPagina().Estado().NombreActuador[actuador] + "'");
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_titulo_velocidad(int actuador) {
  if (!Actuador(actuador)) return Devolver("");
  return Devolver("Ajuste de la velocidad del Actuador " +
                  LaPagina().Estado().NombreActuador[actuador]);
}

// The speeds the rig runs with now (the demo's, if it changed them): the
// dialog opens on them.
EMSCRIPTEN_KEEPALIVE int maqueta_velocidad_salida(int salida) {
  return salida >= 0 && salida < 8 ? LaPagina().Estado().VelocidadPorSalida[salida] : 0;
}
EMSCRIPTEN_KEEPALIVE void maqueta_poner_velocidad_actuador(int actuador, int salida, int entrada) {
  LaPagina().PonerVelocidadActuador(actuador, salida, entrada);
}
EMSCRIPTEN_KEEPALIVE int maqueta_porcentaje_velocidad(int posicion) {
  return sim::PorcentajeVelocidad(posicion);
}

EMSCRIPTEN_KEEPALIVE void maqueta_poner_ayuda(int activa) {
  LaPagina().PonerAyudaEnPantalla(activa != 0);
}
EMSCRIPTEN_KEEPALIVE int maqueta_ayuda() {
  return LaPagina().Opciones().ayuda_en_pantalla ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int maqueta_puede_valores_iniciales() {
  return LaPagina().PuedeVolverAValoresIniciales() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void maqueta_valores_iniciales() {
  LaPagina().ValoresIniciales();
}
// The choices as the page keeps them (localStorage "maqueta.opciones").
EMSCRIPTEN_KEEPALIVE const char* maqueta_texto_opciones() {
  return Devolver(LaPagina().TextoOpciones());
}
EMSCRIPTEN_KEEPALIVE void maqueta_poner_texto_opciones(const char* texto) {
  LaPagina().PonerTextoOpciones(texto);
}

}  // extern "C"
