#!/usr/bin/env bash
# Usage: scripts/build-sdcc-wasm.sh OUT_DIR
# Builds SDCC for WebAssembly from Debian's source package of the version
# installed here, and writes into OUT_DIR everything the browser's compiler
# needs: the four tools sdcc (mcs51 only), sdcpp, sdas8051 and sdld as
# Emscripten modules (.js + .wasm), sdcc-files.bin with the mcs51 headers and
# small-model libraries of Debian's sdcc-libraries, and the worker that runs
# them (web/sdcc/). The result is the same compiler as the native one: the
# browser's programs must be byte for byte what the native SDCC makes.
#
# The build takes minutes, so its result is kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/mcu-teaching-tools/sdcc-wasm-HASH/, where
# HASH covers this script, its patches, the SDCC version and Emscripten's;
# a later run only copies from there. Debian's source package is fetched
# through private apt lists: the machine's apt configuration stays as it is.
# Needs the [web] packages (scripts/ensure-packages.sh web).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if (($# != 1)); then
  echo "usage: $0 OUT_DIR" >&2
  exit 2
fi
out=$1
source "$here/scripts/web-env.sh"

tools=(sdcc sdcpp sdas8051 sdld)
# Applied in this order to Debian's source (see each file's head): sdcc
# hands the command lines it would run to the page; evaluates call arguments
# (a table of the calls, rewritten by gcc_argument_order.py) and tests one
# overflow as Debian's GCC build does, and holds 64-bit literals where
# Debian's 64-bit long held them, since the same program must give the same
# code whichever compiler and host built sdcc.
edits=$here/scripts/sdcc-wasm
patches=("$edits"/{run-tools-in-browser,gcc-int-overflow-warning,lp64-literals}.patch)
argument_order=("$edits/gcc_argument_order.py" "$edits/gcc-argument-order.calls")
version=$(dpkg-query -W -f='${Version}' sdcc)
libraries_version=$(dpkg-query -W -f='${Version}' sdcc-libraries)
if [[ "$version" != "$libraries_version" ]]; then
  echo "sdcc $version and sdcc-libraries $libraries_version differ" >&2
  exit 1
fi
# Not through head: emcc, whose output head stops reading after its first
# line, fails on the broken pipe now and then, and pipefail ends the build.
emscripten_version=$(emcc --version)
emscripten_version=${emscripten_version%%$'\n'*}
hash=$( (cat "$0" "${patches[@]}" "${argument_order[@]}"; echo "$version"; echo "$emscripten_version") | sha256sum | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/mcu-teaching-tools
cache=$cache_root/sdcc-wasm-$hash

install_result() {
  mkdir -p "$out"
  local tool
  for tool in "${tools[@]}"; do
    cp "$cache/$tool.js" "$cache/$tool.wasm" "$out/"
  done
  cp "$cache/sdcc-files.bin" "$out/"
  cp "$here"/web/sdcc/*.js "$out/"
}
if [[ -f "$cache/complete" ]]; then
  install_result
  echo "SDCC for WebAssembly (cached, $cache) in $out" >&2
  exit 0
fi

mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/sdcc-wasm-work.XXXXXX")
# Whatever happens, the work folder goes: only a finished build reaches the
# cache, moved there whole.
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
log=$work/build.log
fail() {
  echo "$1 (last lines of the log:)" >&2
  tail -n 40 "$log" >&2
  exit 1
}
step() { echo "[$((SECONDS - start)) s] $1" >&2; }
start=$SECONDS

step "Fetching Debian's source package sdcc $version"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$work/apt/sources.list"
apt_private=(
  -o APT::Sandbox::User=root
  -o "Dir::Etc::SourceList=$work/apt/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
)
apt-get "${apt_private[@]}" update -qq >> "$log" 2>&1 || fail "apt-get update failed"
(cd "$work/source" && apt-get "${apt_private[@]}" source --download-only -qq "sdcc=$version") >> "$log" 2>&1 \
  || fail "apt-get source sdcc=$version failed"
dsc=$(ls "$work/source"/sdcc_*.dsc)
# Unpacked with Debian's own patches, as Debian built the native tools.
dpkg-source --no-check -x "$dsc" "$work/source/sdcc" >> "$log" 2>&1 || fail "dpkg-source failed"
src=$work/source/sdcc
apply_patch() {
  patch -d "$src" -p1 --no-backup-if-mismatch < "$1" >> "$log" 2>&1 || fail "$(basename "$1") does not apply"
}
apply_patch "${patches[0]}"
python3 "${argument_order[0]}" apply "$src" "${argument_order[1]}" >> "$log" 2>&1 \
  || fail "the calls of gcc-argument-order.calls do not apply"
for patch in "${patches[@]:1}"; do
  apply_patch "$patch"
done

# Boost's graph headers, and nothing else of /usr/include, which would hide
# Emscripten's own C library.
mkdir -p "$work/include"
ln -s /usr/include/boost "$work/include/boost"
# Emscripten 3.1.6's Node launcher asks fetch() for the .wasm of each
# configure test, which Node 18 and later answer with an error for a file
# path; without fetch it reads the file.
if node --no-experimental-fetch -e 0 2> /dev/null; then
  export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
fi

step "Configuring (mcs51 alone)"
disable_ports=()
for port in z80 z180 r2k r2ka r3ka sm83 tlcs90 ez80_z80 z80n ds390 ds400 pic14 pic16 hc08 s08 stm8 \
            pdk13 pdk14 pdk15 mos6502; do
  disable_ports+=("--disable-$port-port")
done
# -Os: measured against -O2, the modules are 11 % smaller (6 % once
# compressed) and build the examples as fast. Debian's -ggdb is left out
# (sdcc_cv_c_ggdb=no): no debugging data in the modules.
flags=-Os
(cd "$src" && nice -n 10 emconfigure ./configure --prefix=/usr \
  "${disable_ports[@]}" \
  --disable-ucsim --disable-device-lib --disable-packihx --disable-sdcdb --disable-sdbinutils \
  --disable-non-free --disable-doc \
  CPPFLAGS="-isystem $work/include" CFLAGS="$flags" CXXFLAGS="$flags" sdcc_cv_c_ggdb=no) >> "$log" 2>&1 \
  || fail "configure failed"

step "Building libiberty for sdcpp"
# sdcpp's makefile would configure libiberty with none of these answers:
# Emscripten declares psignal() but libiberty's own would clash with it.
(cd "$src/support/sdbinutils/libiberty" && nice -n 10 emconfigure ./configure CFLAGS="$flags" \
  ac_cv_func_psignal=yes && nice -n 10 emmake make -j "$(nproc)" libiberty.a) >> "$log" 2>&1 \
  || fail "libiberty failed"

# Each tool is a module that the worker instantiates afresh for every run,
# synchronously, from a module it compiled once (instantiateWasm), and that
# never starts main by itself. EXIT_RUNTIME flushes the C streams at exit as
# a native process does; the node environment is left out, since under Node
# the tests run the worker's own code.
link_flags=(
  "$flags" -sMODULARIZE=1 -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain
)
build_tool() {
  local dir=$1 export_name=$2
  shift 2
  (cd "$src" && nice -n 10 emmake make -j "$(nproc)" -C "$dir" "$@" \
    LDFLAGS="${link_flags[*]} -sEXPORT_NAME=$export_name") >> "$log" 2>&1 || fail "building $dir failed"
}
step "Building sdcpp"
build_tool support/cpp createSdcpp
step "Building sdcc"
build_tool src createSdcc
step "Building sdas8051"
build_tool sdas/as8051 createSdas8051
step "Building sdld"
build_tool sdas/linksrc createSdld sdcc-ld8051

stage=$work/stage
mkdir -p "$stage"
for tool in "${tools[@]}"; do
  cp "$src/bin/$tool" "$stage/$tool.js"
  cp "$src/bin/$tool.wasm" "$stage/$tool.wasm"
done

step "Packing the mcs51 headers and small-model libraries"
# sdcc-files.bin: a line "PATH SIZE" for each file, an empty line, then the
# files' bytes one after another in the same order. The paths are where the
# native tools find them, so that every search path and message matches.
share=/usr/share/sdcc
mapfile -t packed < <(cd / && find "${share#/}/include" -maxdepth 1 -type f -name '*.h' | sort
                      cd / && find "${share#/}/include/asm/default" "${share#/}/include/asm/mcs51" \
                                   "${share#/}/include/mcs51" "${share#/}/lib/small" -type f | sort)
{
  for file in "${packed[@]}"; do
    if [[ "$file" =~ [[:space:]] ]]; then
      echo "cannot pack a file name with white space: $file" >&2
      exit 1
    fi
    printf '/%s %d\n' "$file" "$(stat -c %s "/$file")"
  done
  printf '\n'
  for file in "${packed[@]}"; do cat "/$file"; done
} > "$stage/sdcc-files.bin"

echo "$version" > "$stage/complete"
# Moved into place whole; a build running beside this one may have got
# there first, with the same result.
if ! mv -T "$stage" "$cache" 2> /dev/null && [[ ! -f "$cache/complete" ]]; then
  echo "cannot create $cache" >&2
  exit 1
fi
step "Built into $cache"
install_result
echo "SDCC for WebAssembly in $out" >&2
