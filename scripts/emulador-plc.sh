#!/usr/bin/env bash
# Instala lo que falte, compila y arranca el emulador de autómata maqueta-plc
# con las opciones que se le den (bash scripts/emulador-plc.sh --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

bash "$RAIZ/scripts/setup.sh"
DIR="$RAIZ/build"
configurar normal
compilar normal --target maqueta-plc >/dev/null
exec "$DIR/tools/plc/maqueta-plc" "$@"
