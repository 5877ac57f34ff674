#!/usr/bin/env bash
# Usage: scripts/test-wasm-cores.sh [CTEST-ARGUMENT...]
# Builds the pure libraries and their GoogleTest suites for WebAssembly into
# build-web/ (or $WEB_BUILD_DIR) and runs them under Node with CTest, to show
# that the core gives the desktop's results there. Installs the [web]
# packages that are missing first, and builds GMP for WebAssembly when it is
# not built yet (scripts/build-gmp-wasm.sh). Under CI warnings are errors.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WEB_BUILD_DIR:-$here/build-web}
# The same tree as the site's: the pages are built along with the suites.
"$here/scripts/build-site.sh" > /dev/null
cmake --build "$build_dir" -j "$(nproc)"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" "$@"
