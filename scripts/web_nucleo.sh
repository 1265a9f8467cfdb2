#!/bin/bash
# The core the browser edition shares with the desktop, built with Debian's
# emscripten: sim/, plc/, the cycle (link/ciclo.cpp) and the Qt-free
# renderer compile to WebAssembly, and a smoke test draws one scene under
# node and must give the same pixels as the native build of the same test.
#
#   bash scripts/web_nucleo.sh     (output in build-web/)
#
# Installs emscripten from Debian's packages if it is missing. The artwork
# and glyph atlas come from the artwork tool, built natively (normal preset).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
source "$RAIZ/scripts/emscripten.sh"
cd "$RAIZ"

preparar_emscripten

SALIDA="$RAIZ/build-web"
mkdir -p "$SALIDA/obj"

# The renderer's data, as the desktop build generates it.
datos_arte "$SALIDA/datos_arte.cpp"

FUENTES=(sim/*.cpp plc/*.cpp link/ciclo.cpp link/historial.cpp render/dibujo.cpp
  render/escena_nucleo.cpp "$SALIDA/datos_arte.cpp")
OPCIONES=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ")

OPCIONES_WEB=("${OPCIONES[@]}")

compilar_objetos "$SALIDA/obj" "${FUENTES[@]}"

# The smoke test: a single file (the .wasm inside) for node.
em++ "${OPCIONES_WEB[@]}" -sSINGLE_FILE=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 \
  tests/render/humo_web.cpp "${objetos[@]}" -o "$SALIDA/humo.js"
# The same as a separate .wasm, for its size.
em++ "${OPCIONES_WEB[@]}" -sALLOW_MEMORY_GROWTH=1 \
  tests/render/humo_web.cpp "${objetos[@]}" -o "$SALIDA/humo_wasm.js"

# The native build of the same test, from the same sources.
g++ "${OPCIONES[@]}" tests/render/humo_web.cpp "${FUENTES[@]}" -o "$SALIDA/humo_nativo"

web="$(node "$SALIDA/humo.js")"
nativo="$("$SALIDA/humo_nativo")"
echo "web:    $web"
echo "nativo: $nativo"
echo "wasm:   $(stat -c %s "$SALIDA/humo_wasm.wasm") bytes"
if [ "$web" != "$nativo" ]; then
  echo "El núcleo compilado a WebAssembly no dibuja lo mismo que el nativo." >&2
  exit 1
fi
echo "Núcleo web: correcto."
