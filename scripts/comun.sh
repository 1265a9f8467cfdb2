# Shared by the project's scripts: where the sources are and how to build.
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NUCLEOS="$(nproc 2>/dev/null || echo 2)"

# The builds are the presets of CMakePresets.json; each has its folder.
# configurar PRESET [opciones de cmake...]
configurar() {
  local preset="$1"
  shift
  (cd "$RAIZ" && cmake --preset "$preset" "$@" >/dev/null)
}

# compilar PRESET [opciones de cmake --build...]
compilar() {
  local preset="$1"
  shift
  (cd "$RAIZ" && cmake --build --preset "$preset" -j"$NUCLEOS" "$@")
}
