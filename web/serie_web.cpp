// A real PLC from the page: the exports of web::Automata, and the line it
// talks over, io::LineaSerie on the page's Web Serial port (web/serie.js
// puts it in Module.lineaSerie).
//
// The Host Link client is synchronous: a read waits for its byte. In the
// browser that wait is a promise, so the module is built with Asyncify: a
// call that must wait (a read with nothing buffered, a write, a fixed
// pause) unwinds the WebAssembly stack, gives the page back to the browser
// and resumes when the promise settles. The page keeps drawing and
// answering meanwhile, and a silent PLC ends in the client's own time-outs.
// Threads with SharedArrayBuffer would need a cross-origin isolated server,
// which a school's web server or Moodle does not give. A byte already
// buffered is taken without unwinding, so a reply costs one wait, not one
// per character. Only one waiting call may run at once: the page connects,
// then exchanges until the link ends. Only the functions that can be under
// a wait are instrumented (ASYNCIFY_ONLY in scripts/web.sh), so the rest of
// the core stays as small and fast as without it.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "io/error.h"
#include "io/espera.h"
#include "io/linea_serie.h"
#include "web/exportar.h"
#include "web/serie.h"

namespace {

// Module.lineaSerie's answers: a byte (0..255), 0 for a done operation, or
// one of these; -3 is the browser refusing the operation.
constexpr int kNada = -1;     // nothing within the wait
constexpr int kPerdida = -2;  // the port went away (adapter unplugged)

// clang-format off
EM_ASYNC_JS(int, linea_abrir, (int baudios, int bits, int paridad, int stop), {
  return await Module['lineaSerie'].abrir(baudios, bits, paridad, stop);
});
EM_ASYNC_JS(int, linea_escribir, (const char* bytes, int n, int espera_ms), {
  return await Module['lineaSerie'].escribir(HEAPU8.slice(bytes, bytes + n), espera_ms);
});
EM_JS(int, linea_tomar, (), {
  return Module['lineaSerie'].tomar();
});
EM_ASYNC_JS(int, linea_esperar, (int espera_ms), {
  return await Module['lineaSerie'].esperar(espera_ms);
});
EM_JS(int, linea_descartar, (), {
  return Module['lineaSerie'].descartar();
});
EM_ASYNC_JS(void, linea_cerrar, (), {
  await Module['lineaSerie'].cerrar();
});
// clang-format on

class LineaWeb : public io::LineaSerie {
 public:
  void Abrir(const io::AjustesLinea& a) override {
    // Web Serial knows 7 or 8 data bits and no, even or odd parity.
    int paridad = 0;
    if (a.paridad == io::ParidadLinea::kPar) paridad = 1;
    if (a.paridad == io::ParidadLinea::kImpar) paridad = 2;
    if ((a.bits_datos != 7 && a.bits_datos != 8) || a.paridad == io::ParidadLinea::kMarca ||
        a.paridad == io::ParidadLinea::kEspacio) {
      throw io::ErrorMaqueta(
          "El navegador no puede poner la línea en ese formato: usa 7 u 8 bits de datos y "
          "paridad par, impar o ninguna");
    }
    if (linea_abrir(a.baudios, a.bits_datos, paridad, a.bits_stop) != 0) {
      throw io::ErrorMaqueta(
          "No se pudo abrir el puerto serie: puede que lo tenga otro programa o que el "
          "adaptador se haya desconectado");
    }
    espera_escritura_ms_ = a.espera_escritura_ms;
  }
  void Escribir(std::string_view bytes) override {
    if (bytes.empty()) return;
    const int r =
        linea_escribir(bytes.data(), static_cast<int>(bytes.size()), espera_escritura_ms_);
    if (r == kPerdida) throw io::ErrorLineaPerdida();
    if (r != 0) throw io::ErrorMaqueta("No se pudo enviar");
  }
  std::optional<char> LeerByte(int espera_ms) override {
    int b = linea_tomar();
    if (b == kNada && espera_ms > 0) b = linea_esperar(espera_ms);
    if (b == kPerdida) throw io::ErrorLineaPerdida();
    if (b < 0) return std::nullopt;
    return static_cast<char>(b);
  }
  void Descartar() override {
    if (linea_descartar() == kPerdida) throw io::ErrorLineaPerdida();
  }
  void Cerrar() noexcept override { linea_cerrar(); }
  std::string Nombre() const override { return "Puerto elegido en el navegador"; }

 private:
  int espera_escritura_ms_ = 100;
};

// The client's fixed waits (after waking the link, before the model and
// the test) give the page back to the browser too.
const io::SustitutoDormir dormir_en_la_pagina([](int ms) {
  if (ms > 0) emscripten_sleep(static_cast<unsigned>(ms));
});

web::Automata& ElAutomata() {
  static web::Automata automata(web::LaPagina(), std::make_unique<LineaWeb>());
  return automata;
}

const char* Devolver(const std::optional<std::string>& texto) {
  return web::Devolver(texto.value_or(""));
}

}  // namespace

extern "C" {

// The line as the desktop's settings: 0 2400, 1 9600, 2 19200 baud;
// parity 0 none, 1 even, 2 odd; data bits 7 or 8; stop bits 1 or 2; the
// wait per reply character in ms; the PLC's mode 0 RUN, 1 MONITOR,
// 2 PROGRAM. "" once connected, else why not.
EMSCRIPTEN_KEEPALIVE const char* maqueta_serie_conectar(int velocidad, int paridad, int bits,
                                                        int stop, int espera, int modo) {
  enlace::AjustesPLC a;
  if (velocidad >= 0 && velocidad <= 2) a.velocidad = static_cast<io::TVelocidadPuerto>(velocidad);
  if (paridad >= 0 && paridad <= 2) a.paridad = static_cast<io::TParidad>(paridad);
  if (bits == 7 || bits == 8) a.nbits = bits == 7 ? io::nb7 : io::nb8;
  if (stop == 1 || stop == 2) a.stop = stop == 1 ? io::bs1 : io::bs2;
  if (espera >= 0 && espera <= 10000) a.espera = espera;
  if (modo >= 0 && modo <= 2) a.modo = static_cast<io::TModoPLC>(modo);
  return Devolver(ElAutomata().Conectar(a));
}
// Until the link ends: "" when it was asked to, else the failure's message.
EMSCRIPTEN_KEEPALIVE const char* maqueta_serie_intercambiar() {
  return Devolver(ElAutomata().Intercambiar());
}
EMSCRIPTEN_KEEPALIVE void maqueta_serie_parar() {
  ElAutomata().Parar();
}
EMSCRIPTEN_KEEPALIVE int maqueta_serie_conectado() {
  return ElAutomata().Conectado() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int maqueta_serie_activo() {
  return web::LaPagina().AutomataReal() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_serie_modelo() {
  return Devolver(ElAutomata().TextoModelo());
}
EMSCRIPTEN_KEEPALIVE const char* maqueta_serie_estado() {
  return Devolver(ElAutomata().TextoEstado());
}

}  // extern "C"
