#!/usr/bin/env bash
# Instala lo que falte, compila y arranca el simulador.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

bash "$RAIZ/scripts/setup.sh"
DIR="$RAIZ/build"
configurar normal
compilar normal --target maqueta
exec "$DIR/app/maqueta" "$@"
