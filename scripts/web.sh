#!/bin/bash
# The browser edition: builds the page (the rig's core compiled to
# WebAssembly with Debian's emscripten, and the static files of web/) into
# build-web/pagina/, then serves it on localhost.
#
#   bash scripts/web.sh             build and serve (Ctrl+C stops it)
#   bash scripts/web.sh --compilar  build only
#   bash scripts/web.sh --pruebas   build, serve on a free port, run the
#                                   tests in headless chromium, stop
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
mkdir -p "$SALIDA/obj" "$PAGINA"

# The renderer's data, as the desktop build generates it.
arte="$SALIDA/datos_arte.cpp"
datos_arte "$arte"

FUENTES=(sim/*.cpp plc/*.cpp link/ciclo.cpp link/historial.cpp link/fuente.cpp io/fichero.cpp
  render/dibujo.cpp render/escena_nucleo.cpp web/pagina.cpp "$arte")
OPCIONES=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ")

OPCIONES_WEB=("${OPCIONES[@]}")

# What the connection modes do and show, shared with the desktop.
FUENTES+=(link/vista_modo.cpp)

compilar_objetos "$SALIDA/obj" "${FUENTES[@]}"

# The module: maqueta.js loads maqueta_web.wasm beside it.
em++ "${OPCIONES_WEB[@]}" web/maqueta_web.cpp "${objetos[@]}" -o "$PAGINA/maqueta_web.js" \
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=CrearMaqueta \
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,HEAPU8 -sEXPORTED_FUNCTIONS=_malloc,_free
cp web/*.html web/*.js web/*.css "$PAGINA/"
echo "Página: $PAGINA ($(du -sb "$PAGINA" | cut -f1) bytes; wasm $(stat -c %s "$PAGINA/maqueta_web.wasm") bytes)"

if [ "$accion" = "compilar" ]; then exit 0; fi

# A free port on localhost.
puerto_libre() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

if [ "$accion" = "servir" ]; then
  puerto="${PUERTO:-8040}"
  echo "Abre http://localhost:$puerto/ en el navegador (Ctrl+C para terminar)."
  exec python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$PAGINA"
fi

# --pruebas: the desktop renderer's pictures, the browser and its driver.
# The desktop's pictures: the renderer built natively, zoomed by Qt as the
# window paints it.
g++ "${OPCIONES[@]}" -fPIC tests/web/referencia.cpp "${FUENTES[@]}" \
  $(pkg-config --cflags --libs Qt6Gui) -o "$SALIDA/referencia"
rm -rf "$SALIDA/referencia_img"
mkdir -p "$SALIDA/referencia_img"
QT_QPA_PLATFORM=offscreen "$SALIDA/referencia" tests/web/estados.txt "$SALIDA/referencia_img"
if [ ! -x /usr/bin/chromium ]; then instalar chromium; fi
if [ ! -d "$SALIDA/node_modules/playwright-core" ]; then
  echo "Instalando playwright-core (registro de npm)..."
  (cd "$SALIDA" && npm install --no-save --no-audit --no-fund playwright-core >/dev/null)
fi

puerto="$(puerto_libre)"
python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$PAGINA" >"$SALIDA/servidor.log" 2>&1 &
servidor=$!
trap 'kill "$servidor" 2>/dev/null || true' EXIT
# Until it answers.
for _ in $(seq 50); do
  if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$puerto/')" \
    2>/dev/null; then break; fi
  sleep 0.1
done
NODE_PATH="$SALIDA/node_modules" URL_PAGINA="http://127.0.0.1:$puerto/" \
  REFERENCIAS="$SALIDA/referencia_img" ESTADOS="$RAIZ/tests/web/estados.txt" \
  CAPTURA="$SALIDA/captura.png" node tests/web/pruebas.mjs
