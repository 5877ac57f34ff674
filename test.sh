#!/usr/bin/env bash
# Usage: ./test.sh [--quick]
# Installs what is missing, builds, and runs every test headless: first the
# normal build, then the pure suites built for WebAssembly under Node and the
# web build in headless Chromium, then the native suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, leak checks on, where any
# report fails a test.
# --quick leaves out the sanitizer pass.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=false
[[ "${1:-}" == "--quick" ]] && quick=true

"$here/scripts/ensure-packages.sh" run test web web-test
export QT_QPA_PLATFORM=offscreen

status=0
"$here/scripts/build.sh" -DBUILD_TESTING=ON
# The programs keep the user's recent files in the user's settings: the
# tests keep theirs in a folder of their own, gone when they end.
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export XDG_CONFIG_HOME=$settings
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)") || status=1

echo
echo "== The pure suites and the toolkit's contract cases built for WebAssembly, under Node"
"$here/scripts/test-wasm-cores.sh" || status=1
echo
echo "== The web build in headless Chromium"
"$here/scripts/test-browser.sh" "$here/build-web/site" "$here/build/tests/browser/desktop_baud_listing" || status=1

if ! $quick; then
  echo
  echo "== The same suite with AddressSanitizer, UndefinedBehaviorSanitizer and leak checks"
  BUILD_DIR="$here/build-sanitize" "$here/scripts/build.sh" -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF -DSANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
  # The fuzz run builds its own sanitized tree, and the package is built
  # from the normal one: neither needs running twice. The comparison with
  # the reference simulator spends its time in s51, not in our code: the
  # processor's own suites cover it here.
  (cd "$here/build-sanitize" && ctest --output-on-failure -j "$(nproc)" \
    -E '^(fuzz_short_runs|package_install_and_deb)$|^Reference/') || status=1
fi
exit "$status"
