# Shared by the project's scripts: where the sources are and how to build.
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NUCLEOS="$(nproc 2>/dev/null || echo 2)"

# configurar DIR [opciones de cmake...]
configurar() {
  local dir="$1"
  shift
  cmake -S "$RAIZ" -B "$dir" -DCMAKE_BUILD_TYPE="${TIPO:-RelWithDebInfo}" "$@" >/dev/null
}
