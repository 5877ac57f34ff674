#!/usr/bin/env bash
# Usage: scripts/build-gmp-wasm.sh
# Builds GMP for WebAssembly with Emscripten, from Debian's source package,
# into $WEB_DEPS_DIR/gmp (see scripts/web-env.sh), and prints where
# libgmp.a and gmp.h are. Does nothing more when a library built by this
# recipe is already there; one built by an older recipe is built again.
#
# Debian packages no WebAssembly GMP, so its source package is fetched with
# apt-get from the Debian archive this machine already uses. That runs apt
# on private lists and caches: the machine's own apt sources and state are
# left as they are. Needs the [web] packages (scripts/ensure-packages.sh web).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/web-env.sh"
prefix=$WEB_DEPS_DIR/gmp

# Changing how the library is built changes this line, so that cached
# libraries built the older way are replaced.
recipe="Debian source, generic C, 64-bit limbs, IEEE little-endian doubles, CFLAGS=-O2, static"

report() {
  echo "libgmp.a: $prefix/lib/libgmp.a"
  echo "gmp.h:    $prefix/include/gmp.h"
}
if [[ -f "$prefix/lib/libgmp.a" && -f "$prefix/include/gmp.h" && -f "$prefix/recipe" ]] \
    && [[ $(cat "$prefix/recipe") == "$recipe" ]]; then
  report
  exit 0
fi

work=$WEB_DEPS_DIR/gmp-work
rm -rf "$work"
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"

# One deb-src stanza per Debian archive the machine's deb lines name (its
# mirror, suites and keyring), so that only Debian's own mirrors are asked.
debian_sources() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /\/debian(-security)?\/?( |$)/) {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          print "Components: " components
          if (signed != "") print "Signed-By: " signed
          print ""
        }
        types = uris = suites = components = signed = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); components = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      END { flush() }
    ' "$file"
  done
}
debian_sources > "$work/apt/sources/debian-src.sources"
# One-line "deb" entries of sources.list and *.list, for machines set up
# the older way.
cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
  | sed -n 's/^[[:space:]]*deb\([[:space:]].*\/debian\(-security\)\?\/\?[[:space:]].*\)$/deb-src\1/p' \
  > "$work/apt/sources/debian-src.list" || true
if [[ ! -s "$work/apt/sources/debian-src.sources" && ! -s "$work/apt/sources/debian-src.list" ]]; then
  echo "No Debian archive found in /etc/apt/sources.list*" >&2
  exit 1
fi

apt_private=(
  -o APT::Sandbox::User=root
  -o Dir::Etc::SourceList=/dev/null
  -o "Dir::Etc::SourceParts=$work/apt/sources"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
)
echo "Fetching GMP's Debian source package"
apt-get "${apt_private[@]}" update -qq
(cd "$work/source" && apt-get "${apt_private[@]}" source --download-only -qq gmp)
dsc=$(ls "$work/source"/gmp_*.dsc | head -n 1)
# Unpacked with Debian's patches applied.
dpkg-source --no-check -x "$dsc" "$work/source/gmp" > /dev/null
src=$work/source/gmp

# The package's tree leaves out the manual, but configure still writes
# doc/Makefile: an empty one that answers every target does.
if [[ ! -f "$src/doc/Makefile.in" ]]; then
  mkdir -p "$src/doc"
  printf 'all:\n.DEFAULT:\n\t@:\n' > "$src/doc/Makefile.in"
fi

# WebAssembly multiplies 64-bit integers natively, but its C ABI's long is
# 32 bits, from which GMP takes its limb size. Limbs of long long halve the
# limb count, and a million decimal digits convert in well under half the
# time. GMP's configure offers that setup only for the hosts it knows to
# have it, so its generic host is told so here.
sed -i '/^  none-\*-\*)$/,/;;/ s/^    enable_assembly=no$/    enable_assembly=no; limb=longlong/' "$src/configure"
if ! grep -q '^    enable_assembly=no; limb=longlong$' "$src/configure"; then
  echo "GMP's configure no longer looks as expected: cannot choose 64-bit limbs" >&2
  exit 1
fi

# Plain C (no assembly), static only. Configure cannot read the format of
# a double out of a WebAssembly object, and GMP's fallback for an unknown
# format gets mpz_set_d wrong with these limbs: WebAssembly's doubles are
# IEEE little-endian. Configure runs many small compiles, each a start of
# the Emscripten driver: it takes minutes.
echo "Configuring GMP for WebAssembly (a few minutes)"
mkdir -p "$work/build"
start=$SECONDS
(cd "$work/build" && emconfigure "$src/configure" --host=none --disable-assembly \
  --disable-shared --enable-static --prefix="$prefix" CFLAGS="-O2" \
  gmp_cv_c_double_format="IEEE little endian" > "$work/configure.log" 2>&1) || {
  tail -n 30 "$work/configure.log" >&2
  exit 1
}
echo "Configured in $((SECONDS - start)) s; building"
start=$SECONDS
(cd "$work/build" && emmake make -j "$(nproc)" > "$work/make.log" 2>&1) || {
  tail -n 30 "$work/make.log" >&2
  exit 1
}
# Installed into a staging folder first and moved into place whole, so that
# an interrupted run never leaves a library that looks finished.
(cd "$work/build" && make install DESTDIR="$work/stage" > "$work/install.log" 2>&1) || {
  tail -n 30 "$work/install.log" >&2
  exit 1
}
if ! grep -q '^#define _LONG_LONG_LIMB 1' "$work/stage$prefix/include/gmp.h"; then
  echo "GMP was configured without 64-bit limbs" >&2
  exit 1
fi
echo "$recipe" > "$work/stage$prefix/recipe"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
echo "Built and installed in $((SECONDS - start)) s"
rm -rf "$work"
report
