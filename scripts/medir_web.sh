#!/usr/bin/env bash
# The web edition's speed: builds the page (scripts/web.sh --compilar) and
# the grader's module for the web beside it, serves the page on a free port
# of localhost and measures it in Debian's chromium headless with
# playwright-core (bench/web/pagina.mjs): load time, sizes, CPU at rest and
# with examples/plc/ciclo_completo.txt running with its ladder, grading
# speed against the desktop's.
#
# Usage: scripts/medir_web.sh [desktop rig seconds graded per CPU second]
#   SEGUNDOS=20 CARGAS=9 scripts/medir_web.sh ...   longer windows, more loads
# Prints one row per figure, fields separated by ';', the rows of
# scripts/bench.sh's table:
#   measure;value;reference;share of the reference;goal;met
set -euo pipefail
pedidos="${NUCLEOS:-}"
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
NUCLEOS="${pedidos:-$NUCLEOS}"
source "$RAIZ/scripts/emscripten.sh"
cd "$RAIZ"
escritorio=${1:-0}

bash "$RAIZ/scripts/web.sh" --compilar >&2
preparar_emscripten >&2
SALIDA="$RAIZ/build-web"
PAGINA="$SALIDA/pagina"

# The grader: link/'s Qt-free core with the C export the node check uses
# (tests/web/correccion_web.cpp), with the page's compiler options and
# objects, as one file with the .wasm inside, loaded into the page by the
# benchmark only.
nucleo=$(sed -n 's/^add_library(maqueta_nucleo STATIC \(.*\))$/\1/p' "$RAIZ/link/CMakeLists.txt")
[ -n "$nucleo" ] || { echo "No encuentro la lista de maqueta_nucleo en link/CMakeLists.txt" >&2; exit 1; }
fuentes=(sim/*.cpp plc/*.cpp)
for f in $nucleo; do fuentes+=("link/$f"); done
fuentes+=(tests/web/correccion_web.cpp)
OPCIONES_WEB=(-std=c++20 -O2 -Wall -Wextra -I"$RAIZ")
compilar_objetos "$SALIDA/obj" "${fuentes[@]}"
mkdir -p "$SALIDA/banco"
em++ "${OPCIONES_WEB[@]}" "${objetos[@]}" -o "$SALIDA/banco/corrector.js" \
  -sENVIRONMENT=web -sSINGLE_FILE=1 -sMODULARIZE=1 -sEXPORT_NAME=CrearCorrector \
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_CorregirPractica,_malloc,_free \
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,HEAPU8 >&2

# The browser and its driver, as the page's tests have them.
if [ ! -x /usr/bin/chromium ]; then
  echo "Instalando chromium (paquetes de Debian)" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends chromium >&2
fi
if [ ! -d "$SALIDA/node_modules/playwright-core" ]; then
  echo "Instalando playwright-core (registro de npm)..." >&2
  (cd "$SALIDA" && npm install --no-save --no-audit --no-fund playwright-core >/dev/null)
fi

puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$PAGINA" >"$SALIDA/servidor_banco.log" 2>&1 &
servidor=$!
trap 'kill "$servidor" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$puerto/')" \
    2>/dev/null; then break; fi
  sleep 0.1
done

NODE_PATH="$SALIDA/node_modules" URL_PAGINA="http://127.0.0.1:$puerto/" PAGINA="$PAGINA" \
  CICLO="$RAIZ/examples/plc/ciclo_completo.txt" PRACTICAS="$RAIZ/examples/practicas" \
  CORRECTOR="$SALIDA/banco/corrector.js" ESCRITORIO="$escritorio" node bench/web/pagina.mjs
