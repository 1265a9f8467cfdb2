#!/usr/bin/env bash
# Instala lo que falte, compila y pasa todas las pruebas.
#   bash scripts/pruebas.sh               pruebas normales (carpeta build/)
#   bash scripts/pruebas.sh --sanitizado  con AddressSanitizer y UBSan (carpeta build-san/)
#   bash scripts/pruebas.sh --hilos       con ThreadSanitizer, las pruebas de io, link, ui y
#                                         el emulador (carpeta build-tsan/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

bash "$RAIZ/scripts/setup.sh"
FILTRO=()
OBJETIVOS=()
# The sanitizers' own advice: -O1, and line tables are enough for their
# reports. It also keeps these builds short.
SANEADO=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
case "${1:-}" in
  --sanitizado)
    DIR="$RAIZ/build-san"
    configurar "$DIR" -DMAQUETA_SANITIZE=ON -DMAQUETA_BENCH=OFF "${SANEADO[@]}"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$RAIZ/scripts/lsan.supp:print_suppressions=0"
    ;;
  --hilos)
    DIR="$RAIZ/build-tsan"
    configurar "$DIR" -DMAQUETA_SANITIZE=thread -DMAQUETA_BENCH=OFF "${SANEADO[@]}"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$RAIZ/scripts/tsan.supp"
    # Only these programs are built, so only their tests are there to run;
    # the screenshot test needs the program itself.
    OBJETIVOS=(--target test_io test_link test_ui test_plc)
    FILTRO=(-E 'captura_xvfb|_NOT_BUILT$')
    ;;
  *)
    DIR="$RAIZ/build"
    configurar "$DIR"
    ;;
esac
cmake --build "$DIR" -j"$NUCLEOS" "${OBJETIVOS[@]}"
ctest --test-dir "$DIR" --output-on-failure -j"$NUCLEOS" "${FILTRO[@]}"
