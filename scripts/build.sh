#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR); further arguments go to
# the CMake configure step. Under CI warnings are errors.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$here/build}
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
# The compiler cache, where the test command installed it: a rebuild of what
# did not change is a copy. Warnings are kept with each result and shown
# again, so a warning still fails the build under CI.
# Paths are taken relative to the tree, so that a fresh clone elsewhere
# finds the same results.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
fi
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-$werror}" "${launcher[@]}" "$@" > /dev/null
cmake --build "$build_dir" -j "$(nproc)"
