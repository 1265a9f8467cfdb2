#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the project needs and is missing.
# Safe to run again: it asks apt only for packages that are not there yet.
#   bash scripts/setup.sh              to build, run and test the desktop
#   bash scripts/setup.sh --pruebas    and to build the web edition and test
#                                      it in a browser (scripts/pruebas.sh)
#   bash scripts/setup.sh --paquete    and to build the Debian package, the
#                                      web edition in it
#   bash scripts/setup.sh --comprobar  and to build and check it
set -euo pipefail

PAQUETES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  libmodbus-dev libsodium-dev
  fonts-wine fonts-dejavu-core
  xvfb xauth imagemagick x11-utils
  sigrok-cli
  # The class's table is read back by LibreOffice Calc itself (tests/app).
  libreoffice-calc-nogui
)
# The web edition: Debian's emscripten, and acorn for its optimiser.
PAQUETES_WEB=(emscripten node-acorn)
# Its tests: Debian's chromium, driven by playwright-core, which npm fetches
# (scripts/web.sh); npm only when there is no npm, since a node that does
# not come from Debian brings its own.
PAQUETES_PRUEBAS=("${PAQUETES_WEB[@]}" chromium)
command -v npm >/dev/null 2>&1 || PAQUETES_PRUEBAS+=(npm)
# CPack's DEB generator: dpkg-shlibdeps, and file to find the programs.
PAQUETES_PAQUETE=(dpkg-dev file "${PAQUETES_WEB[@]}")
PAQUETES_COMPROBAR=(lintian desktop-file-utils appstream)

case "${1:-}" in
  "") ;;
  --pruebas) PAQUETES+=("${PAQUETES_PRUEBAS[@]}") ;;
  --paquete) PAQUETES+=("${PAQUETES_PAQUETE[@]}") ;;
  --comprobar) PAQUETES+=("${PAQUETES_PAQUETE[@]}" "${PAQUETES_COMPROBAR[@]}") ;;
  *)
    echo "uso: $0 [--pruebas | --paquete | --comprobar]" >&2
    exit 2
    ;;
esac

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Right after a fresh install the automatic updates often hold apt's lock:
# wait for them (apt says so while it waits) instead of failing.
ESPERA=(-o DPkg::Lock::Timeout=900)
Esperar() {
  if pgrep -x 'apt|apt-get|dpkg|unattended-upgr' >/dev/null 2>&1; then
    echo "Otro programa está instalando paquetes; espero a que termine (hasta 15 minutos)..."
  fi
}

if [ ${#faltan[@]} -gt 0 ]; then
  echo "Instalando: ${faltan[*]}"
  Esperar
  $SUDO apt-get "${ESPERA[@]}" update -qq
  $SUDO apt-get "${ESPERA[@]}" install -y -qq --no-install-recommends "${faltan[@]}"
fi

# A package can be marked installed while a file of it is gone (a trimmed
# image): the forms need uic, which qt6-base-dev-tools ships.
if [ ! -x /usr/lib/qt6/libexec/uic ]; then
  echo "Reinstalando: qt6-base-dev-tools (falta uic)"
  Esperar
  [ ${#faltan[@]} -gt 0 ] || $SUDO apt-get "${ESPERA[@]}" update -qq
  $SUDO apt-get "${ESPERA[@]}" install --reinstall -y -qq --no-install-recommends qt6-base-dev-tools
fi
