#!/usr/bin/env bash
# Builds the Debian package maqueta_VERSION_ARCH.deb into the project folder,
# with CPack, from a Release build of its own in build-paquete/.
#   bash scripts/paquete.sh              builds the package
#   bash scripts/paquete.sh --comprobar  builds it and checks it without
#                                        installing it: its contents, the
#                                        desktop entry, the metainfo, the
#                                        programs, the manual pages, the
#                                        icons, the web edition served by
#                                        the installed maqueta --web, and
#                                        lintian
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

comprobar=no
case "${1:-}" in
  "") ;;
  --comprobar) comprobar=si ;;
  *)
    echo "uso: $0 [--comprobar]" >&2
    exit 2
    ;;
esac

if [ "$comprobar" = si ]; then
  bash "$RAIZ/scripts/setup.sh" --comprobar
else
  bash "$RAIZ/scripts/setup.sh" --paquete
fi

# The web edition the package installs under /usr/share/maqueta/web, built
# into build-web/pagina as scripts/web.sh always builds it.
echo "compilando la edición web ..."
bash "$RAIZ/scripts/web.sh" --compilar
PAGINA="$RAIZ/build-web/pagina"

DIR="$RAIZ/build-paquete"
mkdir -p "$DIR"
# Debian's hardening flags (stack protector, fortified calls, read-only
# relocations bound at start). Their -g and -O2 are left out: Release
# optimises, and the programs are stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
echo "compilando en $DIR ..."
configurar paquete -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DMAQUETA_PAGINA_WEB="$PAGINA"
# The build's progress as it goes, a line a step, and its warnings gathered
# at the end; the whole log stays in compilacion.log.
set +e
compilar paquete 2>&1 | tee "$DIR/compilacion.log" |
  grep --line-buffered -E '^\[ *[0-9]+%\] (Built target|Linking)'
estado=${PIPESTATUS[0]}
set -e
if [ "$estado" -ne 0 ]; then
  tail -n 40 "$DIR/compilacion.log" >&2
  exit 1
fi
avisos=$(grep -c 'warning:' "$DIR/compilacion.log" || true)
if [ "$avisos" -gt 0 ]; then
  echo "avisos del compilador: $avisos"
  grep 'warning:' "$DIR/compilacion.log" | sort -u >&2
fi
(cd "$RAIZ" && cpack --preset paquete) >"$DIR/cpack.log" 2>&1 || {
  cat "$DIR/cpack.log" >&2
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$DIR/CMakeCache.txt")
deb="maqueta_${version}_$(dpkg --print-architecture).deb"
cp "$DIR/$deb" "$RAIZ/$deb"
echo "paquete: $RAIZ/$deb"
[ "$comprobar" = si ] || exit 0

# ----- the checks; nothing is installed -----
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
fallos=()
fallo() { fallos+=("$*"); }

# What it holds: every expected path, and nothing outside them.
dpkg-deb -c "$RAIZ/$deb" | awk '{ print $6 }' | sed 's|/$||' >"$trabajo/contenido"
id=es.valdemora.maqueta
esperados=(
  ./usr/bin/maqueta
  ./usr/bin/maqueta-plc
  "./usr/share/applications/$id.desktop"
  "./usr/share/icons/hicolor/scalable/apps/$id.svg"
  "./usr/share/icons/hicolor/48x48/apps/$id.png"
  "./usr/share/icons/hicolor/256x256/apps/$id.png"
  "./usr/share/metainfo/$id.metainfo.xml"
  ./usr/share/man/man1/maqueta.1.gz
  ./usr/share/man/man1/maqueta-plc.1.gz
  ./usr/share/doc/maqueta/README.md
  ./usr/share/doc/maqueta/copyright
  ./usr/share/doc/maqueta/changelog.gz
  ./usr/share/doc/maqueta/examples/averias/d0-siempre-apagado.ini
  ./usr/share/doc/maqueta/examples/practicas/2-a-mas-b-mas.ini
  ./usr/share/doc/maqueta/examples/practicas/2-a-mas-b-mas.solucion.txt
  ./usr/share/doc/maqueta/examples/vpl/vpl_evaluate.sh
  ./usr/share/doc/maqueta/examples/vpl/vpl_run.sh
  ./usr/share/maqueta/web/index.html
  ./usr/share/maqueta/web/maqueta_web.wasm
  ./usr/share/maqueta/web/maqueta_web.js
)
# The web edition: every file the build left in its folder.
while read -r f; do
  esperados+=("./usr/share/maqueta/web/$f")
done < <(cd "$PAGINA" && find . -type f -printf '%P\n' | sort)
# Every image the README shows goes with it.
for imagen in $(grep -oE '\]\(docs/[^)]+\)' "$RAIZ/README.md" | sed 's/^](//; s/)$//'); do
  esperados+=("./usr/share/doc/maqueta/$imagen")
done
for ruta in "${esperados[@]}"; do
  grep -qxF -- "$ruta" "$trabajo/contenido" || fallo "falta $ruta"
done
while read -r ruta; do
  case "$ruta" in
    . | ./usr | ./usr/bin | ./usr/bin/* | ./usr/share | ./usr/share/applications* | \
      ./usr/share/icons* | ./usr/share/metainfo* | ./usr/share/man | ./usr/share/man/man1* | \
      ./usr/share/doc | ./usr/share/doc/maqueta* | ./usr/share/maqueta | ./usr/share/maqueta/web | \
      ./usr/share/maqueta/web/*) ;;
    *) fallo "sobra $ruta" ;;
  esac
done <"$trabajo/contenido"

# The dependencies: the computed libraries and the two added by hand.
depende=$(dpkg-deb -f "$RAIZ/$deb" Depends)
for p in fonts-wine qt6-translations-l10n libqt6widgets6 libsodium23 libc6; do
  [[ ", $depende," == *", $p"[\ ,]* ]] || fallo "Depends no trae $p: $depende"
done

raiz="$trabajo/raiz"
dpkg-deb -x "$RAIZ/$deb" "$raiz"

desktop-file-validate "$raiz/usr/share/applications/$id.desktop" || fallo "desktop-file-validate"
# The metainfo with the desktop entry and the icons it refers to.
appstreamcli validate-tree --no-net --explain "$raiz" || fallo "appstreamcli validate-tree"

# The programs as installed: no display needed for these.
salida=$(env -u DISPLAY -u WAYLAND_DISPLAY "$raiz/usr/bin/maqueta" --version) ||
  fallo "maqueta --version"
[[ $salida == "maqueta $version"* ]] || fallo "maqueta --version: $salida"
env -u DISPLAY -u WAYLAND_DISPLAY "$raiz/usr/bin/maqueta" --help >"$trabajo/ayuda-maqueta" ||
  fallo "maqueta --help"
"$raiz/usr/bin/maqueta-plc" --help >"$trabajo/ayuda-maqueta-plc" || fallo "maqueta-plc --help"

# maqueta --web as installed: it finds the page beside itself and serves
# it to the browser, the WebAssembly as application/wasm, byte for byte.
# bash's own /dev/tcp is the client.
env -u MAQUETA_WEB -u DISPLAY -u WAYLAND_DISPLAY "$raiz/usr/bin/maqueta" --web --sin-navegador --puerto 0 >"$trabajo/web.log" 2>&1 &
servidor=$!
puerto="$(puerto_web "$trabajo/web.log" "$servidor")"
pedir() {
  exec 3<>"/dev/tcp/127.0.0.1/$puerto"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\n\r\n' "$1" "$puerto" >&3
  cat <&3 >"$2"
  exec 3>&-
}
if [ -z "$puerto" ]; then
  fallo "maqueta --web no sirve la página: $(cat "$trabajo/web.log")"
else
  grep -qF "$raiz/usr/share/maqueta/web" "$trabajo/web.log" ||
    fallo "maqueta --web no sirve la carpeta instalada: $(cat "$trabajo/web.log")"
  for f in index.html maqueta_web.wasm; do
    pedir "/$f" "$trabajo/respuesta"
    tipo=$(sed -n 's/^Content-Type: \(.*\)\r$/\1/p' "$trabajo/respuesta" | head -n 1)
    case "$f" in
      *.wasm) esperado="application/wasm" ;;
      *) esperado="text/html; charset=utf-8" ;;
    esac
    [ "$tipo" = "$esperado" ] || fallo "maqueta --web sirve $f como «$tipo»"
    largo=$(sed -n 's/^Content-Length: \([0-9]*\)\r$/\1/p' "$trabajo/respuesta" | head -n 1)
    [ "$largo" = "$(stat -c %s "$PAGINA/$f")" ] || fallo "maqueta --web da $f con Content-Length «$largo»"
    tail -c "$(stat -c %s "$PAGINA/$f")" "$trabajo/respuesta" | cmp -s - "$PAGINA/$f" ||
      fallo "maqueta --web no sirve $f tal cual"
  done
fi
kill "$servidor" 2>/dev/null || true
wait "$servidor" 2>/dev/null || true

# The manual pages: no warning from man, and every option of each program's
# help in its page.
for programa in maqueta maqueta-plc; do
  pagina="$raiz/usr/share/man/man1/$programa.1.gz"
  avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$pagina" 2>&1 >/dev/null) || fallo "man $programa"
  [ -z "$avisos" ] || fallo "man $programa: $avisos"
  zcat "$pagina" | sed 's/\\-/-/g' >"$trabajo/$programa.1"
  for opcion in $(grep -oE '^ +(-[a-z], )?--[a-z0-9-]+' "$trabajo/ayuda-$programa" |
    grep -oE -- '--[a-z0-9-]+'); do
    grep -qF -- "$opcion" "$trabajo/$programa.1" || fallo "man $programa no explica $opcion"
  done
done

# The icons committed in data/iconos are what the artwork generator draws.
mkdir "$trabajo/iconos"
"$DIR/tools/arte/maqueta-arte" --iconos "$trabajo/iconos"
diff -r "$trabajo/iconos" "$RAIZ/data/iconos" >/dev/null ||
  fallo "data/iconos no es lo que dibuja maqueta-arte --iconos"

echo "lintian ..."
lintian --fail-on error --tag-display-limit 0 "$RAIZ/$deb" 2>&1 | tee "$trabajo/lintian" ||
  fallo "lintian da errores"

if [ ${#fallos[@]} -ne 0 ]; then
  printf 'FALLO: %s\n' "${fallos[@]}" >&2
  exit 1
fi
echo "paquete comprobado: contenido, dependencias, desktop-file-validate, appstreamcli," \
  "programas, edición web, páginas de manual, iconos y lintian ($(grep -c '^W:' "$trabajo/lintian" || true) avisos)"
