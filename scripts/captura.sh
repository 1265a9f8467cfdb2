#!/usr/bin/env bash
# The program for real: runs maqueta on an X display (a private Xvfb when
# DISPLAY is unset), waits until the rig rests at place 1, takes a
# screenshot of the screen into <build-dir>/captura/maqueta.png, checks a
# few of its pixels, and ends the program with SIGTERM, which must close it
# cleanly.
#
# Usage: scripts/captura.sh <build-dir>
# scripts/medir_reposo.sh measures the program at rest.
set -euo pipefail

build=${1:?"uso: $0 <carpeta de compilación>"}
programa="$build/app/maqueta"
carpeta="$build/captura"
png="$carpeta/maqueta.png"
[ -x "$programa" ] || { echo "no existe $programa" >&2; exit 1; }
mkdir -p "$carpeta"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# The main window: its size and absolute position, from the window tree.
arrancar_maqueta "$programa" || exit 1
linea=$VENTANA
[[ $linea =~ ([0-9]+)x([0-9]+)[+-][0-9-]+[+-][0-9-]+[[:space:]]+\+(-?[0-9]+)\+(-?[0-9]+) ]] || {
  echo "geometría ilegible: $linea" >&2
  exit 1
}
geometria="${BASH_REMATCH[*]:1}"
read -r ancho alto x y <<<"$geometria"
# The client area is 632 x 438 below the menu bar; the drawing sits at
# (2, 51) in it.
cliente_x=$x
cliente_y=$((y + alto - 438))
pantalla_x=$((cliente_x + 2))
pantalla_y=$((cliente_y + 51))
echo "ventana ${ancho}x${alto}+${x}+${y}, dibujo en +${pantalla_x}+${pantalla_y}"

pixel() {  # pixel <x> <y>: the colour as RRGGBB
  convert "$png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 |
    tr -d '#' | tr 'a-f' 'A-F'
}

# Name, place (relative to the drawing or to the client area) and colour.
# Place 1: A at 160, B, C and D at 80, so D0, D2, D5 and D7 are lime.
comprobaciones_dibujo=(
  "D0 505 299 00FF00"
  "D2 250 296 00FF00"
  "D5 330 48 00FF00"
  "D7 410 106 00FF00"
  "D1 348 299 FF0000"
)
# The lamps of the window's input panel (Shape1, Shape2).
comprobaciones_panel=(
  "Shape1 561 333 00FF00"
  "Shape2 561 346 E3E3E3"
)

fallos=()
comprobar() {  # comprobar <origen x> <origen y> <comprobaciones...>
  local ox=$1 oy=$2
  shift 2
  local c nombre px py esperado visto
  for c in "$@"; do
    read -r nombre px py esperado <<<"$c"
    visto=$(pixel $((ox + px)) $((oy + py)))
    [ "$visto" = "$esperado" ] || fallos+=("$nombre en ($px, $py): $visto, se esperaba $esperado")
  done
}

# Wait for the rig to come to rest at place 1: every check passes.
for _ in $(seq 40); do
  sleep 0.5
  import -window root "$png"
  fallos=()
  comprobar "$cliente_x" "$cliente_y" "${comprobaciones_panel[@]}"
  comprobar "$pantalla_x" "$pantalla_y" "${comprobaciones_dibujo[@]}"
  [ ${#fallos[@]} -eq 0 ] && break
done

if [ ${#fallos[@]} -ne 0 ]; then
  printf 'FALLO: %s\n' "${fallos[@]}" >&2
  exit 1
fi

# A clean end on SIGTERM.
kill -TERM "$PID_MAQUETA"
estado=0
for _ in $(seq 50); do
  kill -0 "$PID_MAQUETA" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$PID_MAQUETA" 2>/dev/null; then
  echo "FALLO: maqueta no termina tras SIGTERM" >&2
  exit 1
fi
wait "$PID_MAQUETA" || estado=$?
PID_MAQUETA=""
if [ "$estado" -ne 0 ]; then
  echo "FALLO: maqueta terminó con estado $estado" >&2
  cat "$TRABAJO/maqueta.log" >&2
  exit 1
fi
echo "captura correcta: $png"
