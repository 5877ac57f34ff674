#!/usr/bin/env bash
# What ./run.sh installs: the [run] section of packages.txt and everything
# it depends on must hold no second compiler, no test or benchmark library
# and no headless test tool, the programs must configure without any of the
# test tools present, and every tool the build runs (SDCC for the board's
# examples among them) must come with [run].
# Usage: run_packages_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

grep -qE 'ensure-packages.sh" run( >&2)?$' "$source_dir/run.sh" || { echo "run.sh asks for more than [run]"; exit 1; }

source <(sed -n '/^section_packages()/,/^}/p' "$source_dir/scripts/ensure-packages.sh")
here=$source_dir
mapfile -t run_packages < <(section_packages run)
((${#run_packages[@]} > 0)) || { echo "packages.txt has an empty [run] section"; exit 1; }

# Without package lists apt-cache knows nothing to follow.
if ! apt-cache show "${run_packages[0]}" > /dev/null 2>&1; then
  echo "no apt package lists here; skipped"
  exit 77
fi
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${run_packages[@]}" 2>/dev/null |
  sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)$/\1/p' | sort -u > "$scratch/closure"
forbidden='^(clang(-[0-9]+)?|llvm(-[0-9]+)?|libclang-rt-[0-9]+-dev|libgtest-dev|libgmock-dev|googletest|libbenchmark-dev|xvfb|xdotool|imagemagick|imagemagick-6.q16|jq|python3-pyatspi|appstream|desktop-file-utils)$'
if grep -E "$forbidden" "$scratch/closure"; then
  echo "^ ./run.sh would install these test tools"
  exit 1
fi
echo "[run] and its $(wc -l < "$scratch/closure") dependencies hold no test tool"

# The program build finds no test library even where one is installed.
cmake -S "$source_dir" -B "$scratch/build" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > "$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; echo "the programs do not configure without the test tools"; exit 1; }
echo "the programs configure without the test tools"

# A tool the build found but [run] does not bring in would be missing on a
# fresh machine, and ./run.sh would stop half-way through the build.
tools=$(sed -n 's/^[A-Za-z0-9_]*_EXECUTABLE:FILEPATH=\(\/.*\)$/\1/p' "$scratch/build/CMakeCache.txt")
[[ -n "$tools" ]] || { echo "the build's cache names no tool it runs"; exit 1; }
while read -r tool; do
  # dpkg knows a file by the path its package ships, which may be the link's target.
  owners=$( (dpkg -S "$tool" || dpkg -S "$(realpath "$tool")") 2>/dev/null |
    sed -n 's/: .*//p' | tr ',' '\n' | sed 's/^ *//; s/:.*//')
  [[ -n "$owners" ]] || { echo "$tool belongs to no installed package"; exit 1; }
  grep -qxFf <(echo "$owners") "$scratch/closure" ||
    { echo "$tool comes from $(echo $owners), which [run] does not install"; exit 1; }
done <<<"$tools"
echo "the tools the build runs come with [run]: $(echo $tools)"
