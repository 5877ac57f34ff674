#!/usr/bin/env bash
# The long comparison of the processor with the reference simulator s51:
# every opcode from STATES random states (default 2000; the test command
# runs 200 on the 8051 and 60 on the 8052), and every test program step by
# step. Builds into build/ (or $BUILD_DIR) first. SEED (default: the time)
# chooses the random states; the seed used is printed, so that a run that
# finds a difference can be run again.
# Usage: scripts/compare-s51.sh [STATES [SEED]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/ensure-packages.sh" run test
BUILD_DIR=$build "$here/scripts/build.sh" -DBUILD_TESTING=ON > /dev/null
cmake --build "$build" --target mcs51_reference_tests > /dev/null
seed=${2:-$(date +%s)}
echo "states per opcode: ${1:-2000}, seed: $seed"
MCS51_COMPARE_SEED=$seed MCS51_COMPARE_STATES=${1:-2000} "$build/tests/mcs51/mcs51_reference_tests"
