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
cd "$RAIZ"

if ! command -v em++ >/dev/null 2>&1; then
  echo "Instalando emscripten (paquete de Debian)..."
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y emscripten
fi
# Debian's emscripten finds its node modules (acorn) there, whatever node
# runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

SALIDA="$RAIZ/build-web"
mkdir -p "$SALIDA/obj"

# The renderer's data, as the desktop build generates it.
if [ ! -d build ]; then configurar normal; fi
compilar normal --target maqueta-arte >/dev/null
QT_QPA_PLATFORM=offscreen build/tools/arte/maqueta-arte --nucleo render/art "$SALIDA/datos_arte.cpp"

FUENTES=(sim/*.cpp plc/*.cpp link/ciclo.cpp link/historial.cpp render/dibujo.cpp
  render/escena_nucleo.cpp "$SALIDA/datos_arte.cpp")
OPCIONES=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ")

# emscripten 3.1.6's library lacks std::make_unique_for_overwrite, which the
# signal record (link/historial.cpp) uses: until the record does without it,
# the browser build supplies it.
cat >"$SALIDA/compat.h" <<'FIN'
#pragma once
#include <memory>
#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif
FIN
OPCIONES_WEB=("${OPCIONES[@]}" -include "$SALIDA/compat.h")

# One object per source, in parallel; each is rebuilt only when its source
# is newer (the headers are few and shared: a header change wants a clean
# build-web/obj).
objetos=()
for f in "${FUENTES[@]}"; do
  o="$SALIDA/obj/$(echo "${f#"$RAIZ"/}" | tr '/' '_').o"
  objetos+=("$o")
  if [ ! -f "$o" ] || [ "$f" -nt "$o" ]; then
    em++ "${OPCIONES_WEB[@]}" -c "$f" -o "$o" &
    while [ "$(jobs -rp | wc -l)" -ge "$NUCLEOS" ]; do wait -n; done
  fi
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done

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
