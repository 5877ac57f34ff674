#!/usr/bin/env bash
# Usage: scripts/build-site.sh
# Builds the four programs for the browser with Emscripten into a static
# site: an index page, a page per program with its .js and .wasm, the style
# sheet and the Song face cut down to the programs' characters. Installs the
# [web] packages that are missing and builds GMP for WebAssembly when it is
# not built yet. Prints the site folder (build-web/site, or
# $WEB_BUILD_DIR/site), which can be copied to any web server as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/ensure-packages.sh" web >&2
source "$here/scripts/web-env.sh"
"$here/scripts/build-gmp-wasm.sh" >&2
build_dir=${WEB_BUILD_DIR:-$here/build-web}
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
emcmake cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-$werror}" -DWEB_DEPS_DIR="$WEB_DEPS_DIR" >&2
# The worker keeps whatever the folder holds: a file a former build left
# there must not travel with this one.
rm -rf "$build_dir/site"
cmake --build "$build_dir" -j "$(nproc)" --target site >&2
echo "$build_dir/site"
