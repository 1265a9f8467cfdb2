# Shared by the project's scripts: where the sources are and how to build.
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NUCLEOS="$(nproc 2>/dev/null || echo 2)"

# Five builds of the same sources (normal, package, two sanitizers, fuzz):
# ccache keeps what did not change from one run to the next. Paths are
# taken relative to the project, so that another checkout shares the cache,
# and the precompiled headers are cached too.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$RAIZ"
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_NOHASHDIR=1
fi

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

# puerto_web LOG PID: the port a `maqueta --web` started with its output in
# LOG (process PID) says it serves on, once it says so; empty if it ended
# first or said nothing in 30 s.
puerto_web() {
  local log="$1" pid="$2" puerto="" _
  for _ in $(seq 300); do
    puerto="$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$log" | head -n 1)"
    if [ -n "$puerto" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "$puerto"
}
