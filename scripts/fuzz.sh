#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#   scripts/fuzz.sh [seconds]  random fuzzing, each target for the given
#                              seconds (60 when not given), from the seeds of
#                              fuzz/corpus/ and the findings of
#                              fuzz/regresiones/; new inputs and crash
#                              reproducers go under fuzz-out/, what is
#                              committed is not touched
#   scripts/fuzz.sh --ci       what CI runs, the same answer for the same
#                              commit: first every kept finding of
#                              fuzz/regresiones/ once, then each target from
#                              the committed inputs only, with a fixed seed
#                              and a fixed number of runs
# A finding (a crash-, leak-, timeout- or oom- file under fuzz-out/) is
# mended, then kept in fuzz/regresiones/TARGET/ under a name that says what it
# found.
set -euo pipefail

# The targets (fuzz/fuzz_NAME.cpp), each with the number of inputs CI's run
# makes of it: about 10 seconds each on one core. A new target is
# one line here and its executable in fuzz/CMakeLists.txt.
OBJETIVOS=(
  respuesta:2000000
  emulador:400000
  recibir:250000
  modbus:800000
  programa:30000
  escalera:80000
  escenario:400000
  practica:150000
  opciones:700000
  peticion:700000
)
SEMILLA_CI=1

modo=largo
SEGUNDOS=60
case "${1:-}" in
  "") ;;
  --ci) modo=ci ;;
  *[!0-9]* | 0)
    echo "uso: $0 [segundos | --ci]" >&2
    exit 2
    ;;
  *) SEGUNDOS="$1" ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
CONSTRUCCION="$RAIZ/build-fuzz"
SALIDA="$RAIZ/fuzz-out"

configurar fuzz
compilar fuzz >/dev/null

# The committed inputs of a target, in the order of their paths: its seeds
# (corpus) or its kept findings (regresiones), or both. In a git checkout only
# what git tracks, so that nothing left in those folders by hand counts.
entradas_comprometidas() {
  local o="$1" d
  shift
  for d in "$@"; do
    if git -C "$RAIZ" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      git -C "$RAIZ" ls-files -z -- "fuzz/$d/$o/" | xargs -0 -r -I{} echo "$RAIZ/{}"
    elif [ -d "$RAIZ/fuzz/$d/$o" ]; then
      find "$RAIZ/fuzz/$d/$o" -maxdepth 1 -type f
    fi
  done | LC_ALL=C sort
}

# The fuzzer learns from the values its target compares, addresses among
# them, so CI's run is made the same at the address level: no address
# randomisation where the system allows it, and the same arguments and
# environment whatever the checkout's folder (relative paths from a folder of
# the run, nothing inherited from the caller).
fijo=(env -i PATH=/usr/local/bin:/usr/bin:/bin)
if setarch "$(uname -m)" -R true 2>/dev/null; then fijo+=(setarch "$(uname -m)" -R); fi

if [ "$modo" = ci ]; then
  trabajo="$(mktemp -d)"
  trap 'rm -rf "$trabajo"' EXIT
  rm -rf "$SALIDA/ci"
  # The kept findings first, each run once as it is.
  fallos=0
  for entrada in "${OBJETIVOS[@]}"; do
    o="${entrada%%:*}"
    mapfile -t regresiones < <(entradas_comprometidas "$o" regresiones)
    [ ${#regresiones[@]} -eq 0 ] && continue
    if "$CONSTRUCCION/fuzz/fuzz_$o" "${regresiones[@]}" >"$trabajo/$o.regresiones" 2>&1; then
      if [ ${#regresiones[@]} -eq 1 ]; then
        echo "fuzz_$o: 1 regresión, sin fallos"
      else
        echo "fuzz_$o: ${#regresiones[@]} regresiones, sin fallos"
      fi
    else
      mkdir -p "$SALIDA/ci"
      cp "$trabajo/$o.regresiones" "$SALIDA/ci/$o.regresiones.txt"
      echo "fuzz_$o: FALLA una regresión (ver $SALIDA/ci/$o.regresiones.txt)"
      fallos=1
    fi
  done
  [ "$fallos" -eq 0 ] || exit 1

  # Then the fuzzing, from the committed inputs only: each in a folder of its
  # own, in the order of their names, so that the fuzzer reads them in the
  # same order on every checkout; what it finds goes to a folder of this run.
  # The targets run side by side, one per core; each has its own log. An
  # input that takes a minute is a hang (they take milliseconds), reported as
  # such rather than after libFuzzer's twenty minutes.
  correr() {
    local o="$1" ejecuciones="$2" n=0 f
    local dir="$trabajo/$o"
    local carpetas=(nuevas)
    mkdir -p "$dir/nuevas" "$dir/artefactos"
    ln -s "$CONSTRUCCION/fuzz/fuzz_$o" "$dir/objetivo"
    while read -r f; do
      n=$((n + 1))
      mkdir "$dir/$n"
      cp "$f" "$dir/$n/"
      carpetas+=("$n")
    done < <(entradas_comprometidas "$o" corpus regresiones)
    if (cd "$dir" && "${fijo[@]}" ./objetivo -seed="$SEMILLA_CI" -runs="$ejecuciones" \
      -reload=0 -timeout=60 -print_final_stats=1 -artifact_prefix=artefactos/ "${carpetas[@]}" \
      >registro.txt 2>&1); then
      echo 0 >"$dir/estado"
    else
      echo 1 >"$dir/estado"
    fi
  }
  for entrada in "${OBJETIVOS[@]}"; do
    correr "${entrada%%:*}" "${entrada##*:}" &
    while [ "$(jobs -rp | wc -l)" -ge "$NUCLEOS" ]; do sleep 0.2; done
  done
  wait
  for entrada in "${OBJETIVOS[@]}"; do
    o="${entrada%%:*}"
    dir="$trabajo/$o"
    cobertura="$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*\(cov: [0-9]* ft: [0-9]*\).*/\1/p' \
      "$dir/registro.txt" | tail -1)"
    if [ "$(cat "$dir/estado")" = 0 ]; then
      echo "fuzz_$o: ${entrada##*:} ejecuciones con semilla $SEMILLA_CI, ${cobertura:-?}, sin fallos"
    else
      mkdir -p "$SALIDA/ci/$o"
      cp "$dir/registro.txt" "$dir"/artefactos/* "$SALIDA/ci/$o/" 2>/dev/null || true
      echo "fuzz_$o: FALLO (ver $SALIDA/ci/$o/)"
      tail -n 30 "$dir/registro.txt" >&2
      fallos=1
    fi
  done
  exit "$fallos"
fi

fallos=0
for entrada in "${OBJETIVOS[@]}"; do
  objetivo="${entrada%%:*}"
  corpus="$SALIDA/$objetivo/corpus"
  mkdir -p "$corpus"
  for d in corpus regresiones; do
    cp -n "$RAIZ/fuzz/$d/$objetivo/"* "$corpus/" 2>/dev/null || true
  done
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
