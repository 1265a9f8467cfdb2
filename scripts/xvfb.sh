# shellcheck shell=bash
# Sourced by the scripts that run the program on an X display.
#
#   arrancar_xvfb <work folder>   starts a private Xvfb when DISPLAY is unset
#                                 and exports DISPLAY for it; XVFB_PID is its
#                                 process ("" when a display was already
#                                 there), for the caller to end on exit.
#   esperar_ventana <title part>  waits up to 10 s for a top-level window
#                                 whose title holds the text; prints its
#                                 line of `xwininfo -root -tree`.
#   arrancar_maqueta <program>    makes a work folder (TRABAJO), starts Xvfb
#                                 as above and the program (its errors in
#                                 $TRABAJO/maqueta.log, its process in
#                                 PID_MAQUETA), waits for the main window and
#                                 keeps its line in VENTANA. The program
#                                 starts as on a first run: its settings go
#                                 to the work folder, never to the user's.
#                                 On exit the shell ends both and removes
#                                 the work folder.

arrancar_xvfb() {
  local trabajo=$1
  XVFB_PID=""
  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it to fd 5.
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$trabajo/display" 2>"$trabajo/xvfb.log" &
    # shellcheck disable=SC2034  # the caller's, to end on exit
    XVFB_PID=$!
    local _
    for _ in $(seq 100); do
      [ -s "$trabajo/display" ] && break
      sleep 0.1
    done
    if [ ! -s "$trabajo/display" ]; then
      echo "Xvfb no arranca" >&2
      cat "$trabajo/xvfb.log" >&2
      return 1
    fi
    local numero
    numero=$(tr -d '\n' <"$trabajo/display")
    export DISPLAY=":$numero"
  fi
  # Qt draws on the display through xcb, whatever the caller's setting.
  export QT_QPA_PLATFORM=xcb
  # Under AddressSanitizer: libxkbcommon-x11, loaded by xcb, strndup()s
  # strings of X replies that end without a NUL, as strndup allows, and
  # strict_string_checks reports that as an overflow. Only that library's
  # calls are let through; the checks stay on for everything else.
  if [ -n "${ASAN_OPTIONS:-}" ]; then
    printf 'interceptor_via_lib:libxkbcommon-x11.so\n' >"$trabajo/asan.supp"
    export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$trabajo/asan.supp"
  fi
}

esperar_ventana() {
  local titulo=$1 linea _
  for _ in $(seq 100); do
    linea=$(xwininfo -root -tree 2>/dev/null | grep -F -- "$titulo" | head -n1 || true)
    if [ -n "$linea" ]; then
      printf '%s\n' "$linea"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

terminar_maqueta() {
  [ -n "${PID_MAQUETA:-}" ] && kill "$PID_MAQUETA" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${TRABAJO:-}" ] && rm -rf "$TRABAJO"
  return 0
}

arrancar_maqueta() {
  local programa=$1
  TRABAJO=$(mktemp -d)
  XVFB_PID=""
  PID_MAQUETA=""
  trap terminar_maqueta EXIT
  arrancar_xvfb "$TRABAJO"
  XDG_CONFIG_HOME="$TRABAJO/config" "$programa" 2>"$TRABAJO/maqueta.log" &
  PID_MAQUETA=$!
  VENTANA=$(esperar_ventana 'MAQUETA DE SIMULACI') || {
    echo "la ventana no aparece" >&2
    cat "$TRABAJO/maqueta.log" >&2
    return 1
  }
}
