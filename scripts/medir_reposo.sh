#!/usr/bin/env bash
# The program at rest: runs maqueta on an X display (a private Xvfb when
# DISPLAY is unset), lets the rig come to rest at place 1, and over the next
# 10 s measures the CPU time it uses (the nanoseconds on a CPU that
# /proc/<pid>/task/*/schedstat counts, every thread: finer than the clock
# ticks of /proc/<pid>/stat), then its peak resident memory (VmHWM). Ends
# it with SIGTERM.
#
# Usage: scripts/medir_reposo.sh <build-dir> [seconds]
# Prints one row per figure, fields separated by ';', the rows of
# scripts/bench.sh's table:
#   measure;value;reference;share of the reference;goal;met
set -euo pipefail

build=${1:?"uso: $0 <carpeta de compilación> [segundos]"}
segundos=${2:-10}
programa="$build/app/maqueta"
[ -x "$programa" ] || { echo "no existe $programa" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

arrancar_maqueta "$programa" || exit 1
# At 80 pixels a cycle the rig reaches place 1 within a few cycles; the
# second leaves the start-up work (fonts, first drawings) behind.
sleep 1

# Nanoseconds on a CPU, all threads together.
ns() {
  cat /proc/"$PID_MAQUETA"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}
antes=$(ns)
sleep "$segundos"
despues=$(ns)
pico_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PID_MAQUETA/status")
kill -0 "$PID_MAQUETA" 2>/dev/null || {
  echo "maqueta terminó durante la medida" >&2
  cat "$TRABAJO/maqueta.log" >&2
  exit 1
}

awk -v ns=$((despues - antes)) -v s="$segundos" -v kb="$pico_kb" 'BEGIN {
  ms = ns / 1e6
  parte = ms / (s * 1000) * 100
  printf "maqueta en reposo: CPU en %d s;%.1f ms;%d s de un núcleo (antes: 1.9-2.4 %%);%.2g %%;< 0.1 %%;%s\n",
    s, ms, s, parte, (parte < 0.1 ? "sí" : "NO")
  printf "maqueta en reposo: memoria residente máxima;%.1f MiB;-;-;-;-\n", kb / 1024
}'
