#!/usr/bin/env bash
# Compila con emscripten (WebAssembly) el núcleo de link/ que no usa Qt (el
# ciclo, el historial de señales y el corrector), con sim/ y plc/, y corrige
# en node cada práctica de examples/practicas con su solución y con su
# programa erróneo; cada veredicto, su motivo y su tiempo han de ser los que
# da `maqueta --corregir` con los mismos ficheros.
#   bash scripts/web_nucleo_link.sh      (carpeta build-web-link/)
#   NUCLEOS=4 bash scripts/web_nucleo_link.sh   compila como mucho 4 ficheros a la vez
# Instala emscripten y node-acorn de Debian si faltan.
set -euo pipefail
pedidos="${NUCLEOS:-}"
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
NUCLEOS="${pedidos:-$NUCLEOS}"
source "$RAIZ/scripts/emscripten.sh"

SALIDA="$RAIZ/build-web-link"
inicio=$(date +%s.%N)
Desde() { awk -v desde="$1" -v ahora="$(date +%s.%N)" 'BEGIN { printf "%.1f s", ahora - desde }'; }

preparar_emscripten

# The desktop's verdicts come from its own program.
echo "Compilando maqueta (escritorio)..."
configurar normal
compilar normal --target maqueta >/dev/null
MAQUETA="$RAIZ/build/app/maqueta"

# The core's sources as link/CMakeLists.txt lists them, so that this build
# and the desktop's never differ; sim/ and plc/ are plain C++ throughout.
nucleo=$(sed -n 's/^add_library(maqueta_nucleo STATIC \(.*\))$/\1/p' "$RAIZ/link/CMakeLists.txt")
if [ -z "$nucleo" ]; then
  echo "No encuentro la lista de maqueta_nucleo en link/CMakeLists.txt" >&2
  exit 1
fi
fuentes=("$RAIZ"/sim/*.cpp "$RAIZ"/plc/*.cpp)
for f in $nucleo; do fuentes+=("$RAIZ/link/$f"); done
fuentes+=("$RAIZ/tests/web/correccion_web.cpp")

version=$(sed -n 's/^project(maqueta VERSION \([0-9.]*\).*/\1/p' "$RAIZ/CMakeLists.txt")
OPCIONES=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ" "-DMAQUETA_VERSION=\"$version\"")

rm -rf "$SALIDA"
mkdir -p "$SALIDA/obj"
echo "Compilando con em++ ($(em++ --version | head -n 1)): ${#fuentes[@]} ficheros..."
compilacion=$(date +%s.%N)
OPCIONES_WEB=("${OPCIONES[@]}")
compilar_objetos "$SALIDA/obj" "${fuentes[@]}"
echo "  compilado en $(Desde "$compilacion")"

enlazado=$(date +%s.%N)
em++ "${OPCIONES[@]}" "${objetos[@]}" -o "$SALIDA/correccion_web.js" \
  -sSINGLE_FILE=1 -sMODULARIZE=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 \
  -sEXPORTED_FUNCTIONS=_CorregirPractica,_malloc,_free -sEXPORTED_RUNTIME_METHODS=UTF8ToString
echo "  enlazado en $(Desde "$enlazado"): $(du -h "$SALIDA/correccion_web.js" | cut -f1)" \
  "(correccion_web.js, con el .wasm dentro)"

echo "Corrigiendo las prácticas de examples/practicas en node $(node --version)..."
correccion=$(date +%s.%N)
estado=0
node "$RAIZ/tests/web/correccion_web.js" "$SALIDA/correccion_web.js" \
  "$RAIZ/examples/practicas" "$MAQUETA" || estado=$?
echo "  corregido en $(Desde "$correccion"); en total $(Desde "$inicio")"
exit $estado
