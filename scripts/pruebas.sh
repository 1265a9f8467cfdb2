#!/usr/bin/env bash
# Instala lo que falte, compila y pasa todas las pruebas.
#   bash scripts/pruebas.sh               pruebas normales (carpeta build/)
#   bash scripts/pruebas.sh --sanitizado  con AddressSanitizer y UBSan (carpeta build-san/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

bash "$RAIZ/scripts/setup.sh"
if [ "${1:-}" = "--sanitizado" ]; then
  DIR="$RAIZ/build-san"
  configurar "$DIR" -DMAQUETA_SANITIZE=ON -DMAQUETA_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$RAIZ/scripts/lsan.supp:print_suppressions=0"
else
  DIR="$RAIZ/build"
  configurar "$DIR"
fi
cmake --build "$DIR" -j"$NUCLEOS"
ctest --test-dir "$DIR" --output-on-failure -j"$NUCLEOS"
