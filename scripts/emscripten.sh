# shellcheck shell=bash
# Sourced by the scripts that build the core with Debian's emscripten
# (web.sh, web_nucleo.sh, web_nucleo_link.sh), after comun.sh.
#
#   preparar_emscripten           installs emscripten and node-acorn from
#                                 Debian's packages when missing, and lets
#                                 emscripten find acorn whatever node runs it
#   datos_arte <fichero.cpp>      the renderer's artwork and glyph atlas as
#                                 C++, made by the desktop's artwork tool;
#                                 the file is replaced only when it changed
#   compilar_objetos <carpeta> <fuente>...
#                                 em++ -c of each source with OPCIONES_WEB,
#                                 NUCLEOS at once, into <carpeta>; a source is
#                                 compiled again when it or any header of the
#                                 project is newer than its object. The
#                                 objects are left in the array `objetos`.

preparar_emscripten() {
  local faltan=() p
  for p in emscripten node-acorn; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
  done
  if [ ${#faltan[@]} -gt 0 ]; then
    echo "Instalando: ${faltan[*]} (paquetes de Debian)"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
      --no-install-recommends "${faltan[@]}"
  fi
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

datos_arte() {
  local destino=$1
  if [ ! -d "$RAIZ/build" ]; then configurar normal; fi
  compilar normal --target maqueta-arte >/dev/null
  (cd "$RAIZ" && QT_QPA_PLATFORM=offscreen build/tools/arte/maqueta-arte --nucleo render/art \
    "$destino.nuevo")
  if cmp -s "$destino.nuevo" "$destino"; then rm "$destino.nuevo"; else mv "$destino.nuevo" "$destino"; fi
}

compilar_objetos() {
  local carpeta=$1 f o
  shift
  mkdir -p "$carpeta"
  local cabecera
  cabecera="$(cd "$RAIZ" && find sim plc link io render web -name '*.h' -printf '%T@ %p\n' |
    sort -n | tail -1 | cut -d' ' -f2)"
  objetos=()
  for f in "$@"; do
    o="$carpeta/$(echo "${f#"$RAIZ"/}" | tr '/' '_').o"
    objetos+=("$o")
    if [ ! -f "$o" ] || [ "$f" -nt "$o" ] || [ "$RAIZ/$cabecera" -nt "$o" ]; then
      em++ "${OPCIONES_WEB[@]}" -c "$f" -o "$o" &
      while [ "$(jobs -rp | wc -l)" -ge "$NUCLEOS" ]; do wait -n; done
    fi
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || return 1; done
}
