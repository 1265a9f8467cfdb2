#!/usr/bin/env bash
# Builds in Release (build-rel/) and runs every benchmark program of bench/,
# then measures the program itself at rest under Xvfb
# (scripts/medir_reposo.sh), and prints one table: each figure (the median
# of five runs) beside the reference that gives it meaning, its share of
# that reference, the goal and whether it is met.
#   bash scripts/bench.sh
#   bash scripts/bench.sh --web   the web edition instead, in headless
#                                 chromium (scripts/medir_web.sh): load
#                                 time, sizes, CPU at rest and running,
#                                 grading speed beside the desktop's
#
# A benchmark tells the table its reference with its label (the text) and
# the counter referencia_ms, and its goal with objetivo_ms (an absolute
# time) or objetivo_pct (a share of the reference); 0 or absent: no goal.
# A benchmark that measures memory instead sets the counter kib (the figure
# in KiB; -1 or absent: a time) and objetivo_kib. All benchmarks of one
# program must set the same counters: the CSV report takes its columns from
# the first and aborts on a counter it lacks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

web=0
case "${1:-}" in
  "") ;;
  --web) web=1 ;;
  *)
    echo "uso: bash scripts/bench.sh [--web]" >&2
    exit 2
    ;;
esac

bash "$RAIZ/scripts/setup.sh"
DIR="$RAIZ/build-rel"
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT

# The benchmark programs: every add_executable(bench_...) under bench/.
programas=$(sed -n 's/^add_executable(\(bench_[A-Za-z0-9_]*\).*/\1/p' "$RAIZ"/bench/*/CMakeLists.txt |
  sort)
# The web edition's table compares its grading with the desktop's, so it
# needs only the program that grades.
if [ "$web" = 1 ]; then programas=bench_historial; fi
configurar bench
# shellcheck disable=SC2086  # one target per word
compilar bench --target maqueta $programas >"$trabajo/compilacion.log" 2>&1 || {
  cat "$trabajo/compilacion.log" >&2
  exit 1
}

# One benchmark program's CSV report into table rows:
#   measure;value;reference;share;goal;met
# Only the medians of the repetitions are kept; labels hold no commas, and
# a comma inside a quoted name is kept out of the split (\034 in between).
read -r -d '' FILAS_CSV <<'AWK' || true
BEGIN { FS = ","; OFS = "," }
{
  linea = ""; entre = 0
  for (i = 1; i <= length($0); i++) {
    ch = substr($0, i, 1)
    if (ch == "\"") entre = !entre
    else if (ch == "," && entre) ch = "\034"
    linea = linea ch
  }
  $0 = linea
}
/^name,/ {
  for (i = 1; i <= NF; i++) { c = $i; gsub(/"/, "", c); col[c] = i }
  next
}
!("name" in col) { next }
{
  for (i = 1; i <= NF; i++) gsub(/"/, "", $i)
  nombre = $col["name"]
  gsub(/\034/, ",", nombre)
  error = ($col["error_occurred"] == "true")
  if (!error && nombre !~ /_median$/) next
  sub(/_(mean|median|stddev|cv)$/, "", nombre)
  sub(/\/real_time$/, "", nombre)
  sub(/\/iterations:[0-9]+(\/manual_time)?$/, "", nombre)
  sub(/^BM_/, "", nombre)
  nombre = prefijo ": " nombre
  if (nombre in visto) next
  visto[nombre] = 1
  if (error) { print nombre ";error: " $col["error_message"] ";-;-;-;NO"; next }

  if (("kib" in col) && $col["kib"] >= 0) {
    kib = $col["kib"]; meta = ("objetivo_kib" in col) ? $col["objetivo_kib"] : 0
    print nombre ";" sprintf("%.0f KiB", kib) ";" ($col["label"] == "" ? "-" : $col["label"]) \
      ";-;" (meta > 0 ? "< " meta " KiB" : "-") ";" (meta > 0 ? (kib < meta ? "sí" : "NO") : "-")
    next
  }
  unidad = $col["time_unit"]
  ms = $col["real_time"] * (unidad == "ns" ? 1e-6 : unidad == "us" ? 1e-3 : unidad == "s" ? 1e3 : 1)
  ref = ("referencia_ms" in col) ? $col["referencia_ms"] : ""
  ref_texto = $col["label"] == "" ? "-" : $col["label"]
  parte = ref > 0 ? sprintf("%.3g %%", ms / ref * 100) : "-"
  objetivo = "-"; cumplido = "-"
  if (("objetivo_ms" in col) && $col["objetivo_ms"] > 0) {
    objetivo = "< " $col["objetivo_ms"] " ms"
    cumplido = (ms < $col["objetivo_ms"]) ? "sí" : "NO"
  } else if (("objetivo_pct" in col) && $col["objetivo_pct"] > 0 && ref > 0) {
    objetivo = "< " $col["objetivo_pct"] " %"
    cumplido = (ms / ref * 100 < $col["objetivo_pct"]) ? "sí" : "NO"
  }
  print nombre ";" tiempo(ms) ";" ref_texto ";" parte ";" objetivo ";" cumplido
}
function tiempo(ms) {
  if (ms < 0.001) return sprintf("%.1f ns", ms * 1e6)
  if (ms < 1) return sprintf("%.1f µs", ms * 1e3)
  return sprintf("%.2f ms", ms)
}
AWK

# The rows as a table; widths count characters, not bytes (mawk counts
# bytes: the UTF-8 continuation bytes are left out).
read -r -d '' TABLA <<'AWK' || true
BEGIN {
  FS = ";"
  n = split("medida;mediana;referencia;parte;objetivo;cumplido", cabecera, ";")
  for (j = 1; j <= n; j++) { celda[0, j] = cabecera[j]; ancho[j] = anchura(cabecera[j]) }
  filas = 0
}
{
  filas++
  for (j = 1; j <= n; j++) {
    celda[filas, j] = $j
    if (anchura($j) > ancho[j]) ancho[j] = anchura($j)
  }
  if ($6 != "-") { objetivos++; if ($6 == "sí") cumplidos++ }
}
END {
  for (i = 0; i <= filas; i++) {
    linea = ""
    for (j = 1; j <= n; j++) {
      t = celda[i, j]
      # Figures to the right, texts to the left.
      relleno = sprintf("%" (ancho[j] - anchura(t)) "s", "")
      linea = linea (j == 2 || j == 4 ? relleno t : t relleno) (j < n ? "  " : "")
    }
    sub(/ +$/, "", linea)
    print linea
    if (i == 0) {
      linea = ""
      for (j = 1; j <= n; j++) linea = linea sprintf("%" ancho[j] "s", "") (j < n ? "  " : "")
      gsub(/ /, "-", linea)
      print linea
    }
  }
  printf "\nObjetivos cumplidos: %d de %d\n", cumplidos, objetivos
}
function anchura(t) {
  gsub(/[\200-\277]/, "", t)
  return length(t)
}
AWK

fallos=0
filas="$trabajo/filas"
: >"$filas"

if [ "$web" = 1 ]; then
  # The desktop's row of every shipped practice, and its rate for the
  # page's: rig seconds graded (referencia_ms) per CPU second (cpu_time).
  ruta=$(find "$DIR/bench" -type f -name bench_historial -perm -u+x | head -n1)
  echo "midiendo la corrección en el escritorio ..." >&2
  "$ruta" --benchmark_filter='^corregir las prácticas de ejemplo' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$trabajo/escritorio.csv" \
    2>"$trabajo/escritorio.log" || {
    cat "$trabajo/escritorio.log" >&2
    exit 1
  }
  awk -v prefijo="escritorio" "$FILAS_CSV" "$trabajo/escritorio.csv" >>"$filas"
  escritorio=$(awk -F, '/^name,/ { gsub(/"/, ""); for (i = 1; i <= NF; i++) col[$i] = i; next }
    /_median"/ {
      gsub(/"[^"]*"/, "x")
      u = $col["time_unit"]; cpu = $col["cpu_time"] * (u == "ns" ? 1e-6 : u == "us" ? 1e-3 : u == "s" ? 1e3 : 1)
      print $col["referencia_ms"] / cpu
    }' "$trabajo/escritorio.csv")
  echo "midiendo la página ..." >&2
  if ! bash "$RAIZ/scripts/medir_web.sh" "$escritorio" >>"$filas"; then
    echo "web: la medida falló;-;-;-;-;NO" >>"$filas"
    fallos=1
  fi
  echo
  awk "$TABLA" "$filas"
  exit "$fallos"
fi

for programa in $programas; do
  ruta=$(find "$DIR/bench" -type f -name "$programa" -perm -u+x | head -n1)
  echo "midiendo $programa ..." >&2
  if "$ruta" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv >"$trabajo/$programa.csv" 2>"$trabajo/$programa.log"; then
    awk -v prefijo="${programa#bench_}" "$FILAS_CSV" "$trabajo/$programa.csv" >>"$filas"
  else
    cat "$trabajo/$programa.log" >&2
    echo "${programa#bench_}: el programa falló;-;-;-;-;NO" >>"$filas"
    fallos=1
  fi
done

echo "midiendo maqueta en reposo ..." >&2
if ! bash "$RAIZ/scripts/medir_reposo.sh" "$DIR" >>"$filas"; then
  echo "maqueta en reposo: la medida falló;-;-;-;-;NO" >>"$filas"
  fallos=1
fi

echo
awk "$TABLA" "$filas"
exit "$fallos"
