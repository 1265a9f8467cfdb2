#!/usr/bin/env bash
# Instala lo que falte, compila y pasa todas las pruebas.
#   bash scripts/pruebas.sh               pruebas normales (carpeta build/), y las de la
#                                         edición web: en un Chromium sin ventana, y su
#                                         corrección frente a la de maqueta --corregir
#                                         (carpetas build-web/ y build-web-link/)
#   bash scripts/pruebas.sh --sanitizado  con AddressSanitizer y UBSan (carpeta build-san/)
#   bash scripts/pruebas.sh --hilos       con ThreadSanitizer, las pruebas de io, link, ui y
#                                         el emulador (carpeta build-tsan/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

case "${1:-}" in
  --sanitizado) PRESET=sanitizado ;;
  --hilos) PRESET=hilos ;;
  *) PRESET=normal ;;
esac
if [ "$PRESET" = normal ]; then
  bash "$RAIZ/scripts/setup.sh" --pruebas
else
  bash "$RAIZ/scripts/setup.sh"
fi
# The preset holds the folder, the sanitizers' options, and for --hilos the
# programs built and the tests left out (the screenshot test needs the
# program itself).
configurar "$PRESET"
compilar "$PRESET"
(cd "$RAIZ" && ctest --preset "$PRESET" -j"$NUCLEOS")
if [ "$PRESET" = normal ]; then
  # The web edition in a real browser, served by maqueta --web; then the
  # grader compiled to WebAssembly, every shipped practice's verdict
  # against the desktop's.
  bash "$RAIZ/scripts/web.sh" --pruebas
  bash "$RAIZ/scripts/web_nucleo_link.sh"
fi
