#!/bin/bash
# The browser edition: builds the page (the rig's core compiled to
# WebAssembly with Debian's emscripten, and the static files of web/) into
# build-web/pagina/, then serves it on localhost with maqueta --web.
#
#   bash scripts/web.sh             build and serve (Ctrl+C stops it)
#   bash scripts/web.sh --compilar  build only
#   bash scripts/web.sh --pruebas   build, serve with maqueta --web on a
#                                   free port, run the tests in headless
#                                   chromium, stop (scripts/pruebas.sh runs it)
#
# Installs what is missing: the desktop build's packages (scripts/setup.sh),
# emscripten and node-acorn from Debian's
# packages, for the tests also chromium and playwright-core (npm registry,
# into build-web/node_modules; no browser is downloaded).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
source "$RAIZ/scripts/emscripten.sh"
cd "$RAIZ"

accion="servir"
case "${1:-}" in
  "") ;;
  --compilar) accion="compilar" ;;
  --pruebas) accion="pruebas" ;;
  *)
    echo "uso: bash scripts/web.sh [--compilar | --pruebas]" >&2
    exit 2
    ;;
esac

# The desktop build's packages first: the artwork tool that makes the
# renderer's data is built natively. Quick when nothing is missing.
bash "$RAIZ/scripts/setup.sh"

preparar_emscripten

SALIDA="$RAIZ/build-web"
PAGINA="$SALIDA/pagina"
# Made afresh: what it holds is what the package installs.
rm -rf "$PAGINA"
mkdir -p "$SALIDA/obj" "$PAGINA"

# The renderer's data, as the desktop build generates it.
arte="$SALIDA/datos_arte.cpp"
datos_arte "$arte"

FUENTES=(sim/*.cpp plc/*.cpp link/ciclo.cpp link/historial.cpp link/fuente.cpp link/correccion.cpp
  io/fichero.cpp link/intercambio.cpp link/mandos.cpp link/forzado.cpp link/fuente_cqm1.cpp
  link/palabras.cpp render/dibujo.cpp render/escena_nucleo.cpp web/pagina.cpp web/opciones.cpp web/json.cpp "$arte")
# A real PLC over Web Serial: the desktop's Host Link client and exchange,
# which report failures as exceptions. Only these are compiled with them:
# Asyncify must instrument every function an exception's clean-up passes
# through, and the rest of the core needs none.
FUENTES_SERIE=(io/Curplc.cpp io/Curserie.cpp io/error.cpp io/espera.cpp io/puertos.cpp
  link/intercambio_plc.cpp web/serie.cpp web/serie_web.cpp)
OPCIONES=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ")

OPCIONES_WEB=("${OPCIONES[@]}")

# What the connection modes do and show, shared with the desktop.
FUENTES+=(link/vista_modo.cpp)

compilar_objetos "$SALIDA/obj" "${FUENTES[@]}" web/maqueta_web.cpp web/practicas_web.cpp \
  web/opciones_web.cpp web/mandos_web.cpp
objetos_nucleo=("${objetos[@]}")
OPCIONES_WEB=("${OPCIONES[@]}" -fexceptions)
compilar_objetos "$SALIDA/obj_serie" "${FUENTES_SERIE[@]}"
objetos+=("${objetos_nucleo[@]}")
# The Host Link client waits for the line synchronously; Asyncify lets those
# waits give the page back to the browser (see web/serie_web.cpp). Only the
# functions that can be under a wait are instrumented: the exports that
# start one, the web PLC, the shared exchange, io's client and line, and the
# fixed pause through std::function; calls through an exception's clean-up
# (invoke_*) are watched as waits. The rig, the PLC simulator and the
# drawing stay as fast and small as without it. A function missing here
# would break a wait: ASINCRONO_COMPROBADO=1 builds with Asyncify's checks,
# which stop at such a wait (the browser tests pass with it).
ASINCRONO=(-fexceptions -sASYNCIFY "-sASYNCIFY_IMPORTS=['invoke_*']"
  "-sASYNCIFY_ONLY=['maqueta_serie_conectar','maqueta_serie_intercambiar','*dynCall_*','web::Automata::*','*LineaWeb::*','enlace::ColaIntercambio::Sondeo()','enlace::ConectarPLC*','enlace::EscribirDetectoresPLC*','enlace::EscribirMandosPLC*','enlace::DispositivoPLC::*','io::*','std::__2::__function::__func<*>::operator()(int&&)']")
if [ "${ASINCRONO_COMPROBADO:-0}" = 1 ]; then ASINCRONO+=(-sASSERTIONS=1); fi

# The module: maqueta.js loads maqueta_web.wasm beside it.
em++ "${OPCIONES[@]}" "${ASINCRONO[@]}" "${objetos[@]}" -o "$PAGINA/maqueta_web.js" \
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=CrearMaqueta \
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,HEAPU8 -sEXPORTED_FUNCTIONS=_malloc,_free
cp web/*.html web/*.js web/*.css "$PAGINA/"
# The shipped practices (their files, without the solutions) inside the
# page, so that it lists and opens them offline.
python3 - examples/practicas "$PAGINA/practicas_incluidas.js" <<'FIN'
import json, pathlib, sys
carpeta, destino = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
practicas = [{"nombre": f.name, "texto": f.read_text(encoding="utf-8")}
             for f in sorted(carpeta.glob("*.ini"))]
destino.write_text("// Made by scripts/web.sh from examples/practicas.\n"
                   "window.maquetaPracticasIncluidas = " +
                   json.dumps(practicas, ensure_ascii=False, indent=0) + ";\n", encoding="utf-8")
FIN
echo "Página: $PAGINA ($(du -sb "$PAGINA" | cut -f1) bytes; wasm $(stat -c %s "$PAGINA/maqueta_web.wasm") bytes)"

if [ "$accion" = "compilar" ]; then exit 0; fi

# Served as an installed PC serves it: maqueta --web, on 127.0.0.1:8040
# (or the next free port, or PUERTO), opening the browser where there is a
# display.
if [ "$accion" = "servir" ]; then
  compilar normal --target maqueta >/dev/null
  exec env MAQUETA_WEB="$PAGINA" "$RAIZ/build/app/maqueta" --web ${PUERTO:+--puerto "$PUERTO"}
fi

# --pruebas: the desktop renderer's pictures, the browser and its driver.
# The desktop's pictures: the renderer built natively, zoomed by Qt as the
# window paints it.
g++ "${OPCIONES[@]}" -fPIC tests/web/referencia.cpp "${FUENTES[@]}" \
  $(pkg-config --cflags --libs Qt6Gui) -o "$SALIDA/referencia"
rm -rf "$SALIDA/referencia_img"
mkdir -p "$SALIDA/referencia_img"
QT_QPA_PLATFORM=offscreen "$SALIDA/referencia" tests/web/estados.txt "$SALIDA/referencia_img"
# The same with display options, colours and names of their own.
rm -rf "$SALIDA/referencia_opciones"
mkdir -p "$SALIDA/referencia_opciones"
QT_QPA_PLATFORM=offscreen "$SALIDA/referencia" tests/web/opciones.txt "$SALIDA/referencia_opciones"
# The desktop program, for the practices' verdicts and to serve the page,
# and the PLC emulator the real-PLC tests talk to, built natively.
compilar normal --target maqueta maqueta-plc >/dev/null
# Chromium, and npm where node brings none (Debian's packages).
bash "$RAIZ/scripts/setup.sh" --pruebas
if [ ! -d "$SALIDA/node_modules/playwright-core" ]; then
  echo "Instalando playwright-core (registro de npm)..."
  (cd "$SALIDA" && npm install --no-save --no-audit --no-fund playwright-core >/dev/null)
fi

# Served by the program's own server, as `maqueta --web` serves it on an
# installed PC, on a free port it prints.
MAQUETA_WEB="$PAGINA" build/app/maqueta --web --sin-navegador --puerto 0 \
  >"$SALIDA/servidor.log" 2>&1 &
servidor=$!
trap 'kill "$servidor" 2>/dev/null || true' EXIT
puerto="$(puerto_web "$SALIDA/servidor.log" "$servidor")"
if [ -z "$puerto" ]; then
  cat "$SALIDA/servidor.log" >&2
  exit 1
fi
MAQUETA_PLC="$RAIZ/build/tools/plc/maqueta-plc" NODE_PATH="$SALIDA/node_modules" URL_PAGINA="http://127.0.0.1:$puerto/" \
  REFERENCIAS="$SALIDA/referencia_img" ESTADOS="$RAIZ/tests/web/estados.txt" \
  REFERENCIAS_OPCIONES="$SALIDA/referencia_opciones" ESTADOS_OPCIONES="$RAIZ/tests/web/opciones.txt" \
  CAPTURA="$SALIDA/captura.png" MAQUETA="$RAIZ/build/app/maqueta" \
  PRACTICAS="$RAIZ/examples/practicas" node tests/web/pruebas.mjs
