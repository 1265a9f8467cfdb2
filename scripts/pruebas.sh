#!/usr/bin/env bash
# Instala lo que falte, compila y pasa todas las pruebas.
#   bash scripts/pruebas.sh               pruebas normales (carpeta build/)
#   bash scripts/pruebas.sh --sanitizado  con AddressSanitizer y UBSan (carpeta build-san/)
#   bash scripts/pruebas.sh --hilos       con ThreadSanitizer, las pruebas de io, link, ui y
#                                         el emulador (carpeta build-tsan/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

bash "$RAIZ/scripts/setup.sh"
case "${1:-}" in
  --sanitizado) PRESET=sanitizado ;;
  --hilos) PRESET=hilos ;;
  *) PRESET=normal ;;
esac
# The preset holds the folder, the sanitizers' options, and for --hilos the
# programs built and the tests left out (the screenshot test needs the
# program itself).
configurar "$PRESET"
compilar "$PRESET"
(cd "$RAIZ" && ctest --preset "$PRESET" -j"$NUCLEOS")
