#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each one for the
# given number of seconds (60 when not given), starting from the seed corpora
# of fuzz/corpus/. New inputs and crash reproducers go under fuzz-out/; the
# seeds in the repository are not touched.
#   scripts/fuzz.sh [seconds]
set -euo pipefail

SEGUNDOS="${1:-60}"
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
CONSTRUCCION="$RAIZ/build-fuzz"
SALIDA="$RAIZ/fuzz-out"

configurar fuzz
compilar fuzz >/dev/null

fallos=0
for objetivo in respuesta emulador recibir modbus programa escalera escenario practica opciones; do
  corpus="$SALIDA/$objetivo/corpus"
  mkdir -p "$corpus"
  cp -n "$RAIZ/fuzz/corpus/$objetivo/"* "$corpus/" 2>/dev/null || true
  registro="$SALIDA/$objetivo/registro.txt"
  if "$CONSTRUCCION/fuzz/fuzz_$objetivo" -max_total_time="$SEGUNDOS" -print_final_stats=1 \
      -artifact_prefix="$SALIDA/$objetivo/" "$corpus" >"$registro" 2>&1; then
    estado="sin fallos"
  else
    estado="FALLO (ver $registro y $SALIDA/$objetivo/crash-*)"
    fallos=1
  fi
  ejecuciones="$(sed -n 's/^stat::number_of_executed_units: *//p' "$registro" | tail -1)"
  echo "fuzz_$objetivo: ${ejecuciones:-?} ejecuciones en $SEGUNDOS s, $estado"
done
exit "$fallos"
