#!/usr/bin/env bash
# Builds the 8051 core's benchmark (Release) natively and as WebAssembly,
# runs both and Debian's s51 on the same four programs (bench/programs/),
# and prints one table: per program the native rate beside s51's, the
# WebAssembly rate under Node beside the native one, and the allocations
# made while the core ran. Raw figures are kept in the folder named at the
# end.
#
#   bench/mcs51_run.sh
#
# The native tree is build-bench/ (or $BUILD_DIR), the WebAssembly one
# build-bench-web/ (or $WEB_BUILD_DIR). $MCS51_BENCH_CYCLES machine cycles
# (default 100,000,000) a run, best of $MCS51_BENCH_REPETITIONS (5); s51
# runs about $MCS51_S51_CYCLES (10,000,000) from reset, best of
# $MCS51_S51_REPETITIONS (5): runs of about a second each, as the native
# ones are, so that on a shared machine the best of either is as likely to
# fall in a quiet moment.
#
# s51 is stopped by a breakpoint on the program's `_lap`, with the hit count
# the native core reaches there first after that many cycles; the cycles s51
# then reports having simulated are run again on the native core from reset,
# and its instruction count for them, divided by s51's host time, is s51's
# rate.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-bench}
web_build=${WEB_BUILD_DIR:-$here/build-bench-web}
jobs=${JOBS:-2}
cycles=${MCS51_BENCH_CYCLES:-100000000}
repetitions=${MCS51_BENCH_REPETITIONS:-5}
s51_cycles=${MCS51_S51_CYCLES:-10000000}
s51_repetitions=${MCS51_S51_REPETITIONS:-5}
programs=(loop bcd scan serial)

"$here/scripts/ensure-packages.sh" run test web >&2
echo "building mcs51_bench in $build ..." >&2
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$jobs" --target mcs51_bench > /dev/null

echo "building mcs51_bench for WebAssembly in $web_build ..." >&2
# shellcheck source=../scripts/web-env.sh
source "$here/scripts/web-env.sh"
"$here/scripts/build-gmp-wasm.sh" >&2
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
emcmake cmake -S "$here/bench/wasm" -B "$web_build" -DCMAKE_BUILD_TYPE=Release \
  -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-$werror}" -DWEB_DEPS_DIR="$WEB_DEPS_DIR" > /dev/null
cmake --build "$web_build" -j "$jobs" > /dev/null

bench=$build/bench/mcs51_bench
program_dir=$build/bench/programs
hex_files=()
for program in "${programs[@]}"; do hex_files+=("$program_dir/$program.hex"); done
out=$(mktemp -d "${TMPDIR:-/tmp}/mcs51-bench.XXXXXX")

echo "running mcs51_bench ..." >&2
"$bench" --cycles "$cycles" --repetitions "$repetitions" "${hex_files[@]}" > "$out/native.txt"
echo "running mcs51_bench under Node ..." >&2
node "$web_build/mcs51_bench.js" --cycles "$cycles" --repetitions "$repetitions" "${hex_files[@]}" \
  > "$out/wasm.txt"

# field FILE PROGRAM KEY: the value of KEY on PROGRAM's line of FILE.
field() {
  awk -v program="$2" -v key="$3" '
    $1 == "program=" program {
      for (i = 2; i <= NF; i++) if (index($i, key "=") == 1) { print substr($i, length(key) + 2); exit }
    }' "$1"
}

# s51 on each program: the best of its runs to the same breakpoint.
: > "$out/s51.txt"
for program in "${programs[@]}"; do
  hex=$program_dir/$program.hex
  lap_hex=$(awk '$1 == "C:" && $3 == "_lap" { print $2 }' "$program_dir/$program.map")
  if [[ -z "$lap_hex" ]]; then
    echo "$program_dir/$program.map names no _lap" >&2
    exit 1
  fi
  lap=$(printf '0x%04x' "$((16#$lap_hex))")
  "$bench" --lap "$lap" --cycles "$s51_cycles" "$hex" > "$out/lap-$program.txt"
  laps=$(field "$out/lap-$program.txt" "$program" laps)
  best=""
  ticks=""
  for ((i = 1; i <= s51_repetitions; i++)); do
    echo "running s51 on $program ($i of $s51_repetitions) ..." >&2
    log=$out/s51-$program-$i.txt
    printf 'break %s %s\nrun\nstate\nquit\n' "$lap" "$laps" \
      | timeout 600 s51 -t C51 -X 11.0592M -b -R 1 "$hex" > "$log" 2>&1
    # "Simulated N ticks (... sec)" and "Host usage: H sec, rate=R" close
    # the run; a tick is an oscillator clock.
    run_ticks=$(sed -n 's/^Simulated \([0-9][0-9]*\) ticks.*/\1/p' "$log" | tail -n 1)
    host=$(sed -n 's/^Host usage: \([0-9.e+-]*\) sec.*/\1/p' "$log" | tail -n 1)
    if [[ -z "$run_ticks" || -z "$host" ]] || ! grep -q "Breakpoint" "$log"; then
      echo "s51 did not stop at $program's breakpoint: see $log" >&2
      exit 1
    fi
    if [[ -n "$ticks" && "$run_ticks" != "$ticks" ]]; then
      echo "s51 ran $program to the same breakpoint in $ticks and then $run_ticks ticks: see $out" >&2
      exit 1
    fi
    ticks=$run_ticks
    if [[ -z "$best" ]] || awk -v a="$host" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$host; fi
  done
  if ((ticks % 12 != 0)); then
    echo "s51 stopped $program between machine cycles ($ticks ticks)" >&2
    exit 1
  fi
  s51_machine_cycles=$((ticks / 12))
  "$bench" --count --cycles "$s51_machine_cycles" "$hex" > "$out/count-$program.txt"
  instructions=$(field "$out/count-$program.txt" "$program" instructions)
  own_count=$(sed -n 's/^Inst= \([0-9]*\).*/\1/p' "$out/s51-$program-1.txt" | tail -n 1)
  awk -v program="$program" -v cycles="$s51_machine_cycles" -v instructions="$instructions" -v seconds="$best" \
    -v own="$own_count" -v lap="$lap" -v laps="$laps" 'BEGIN {
    printf "program=%s lap=%s laps=%s cycles=%s instructions=%s seconds=%s ips=%.0f s51_own_instruction_count=%s\n",
      program, lap, laps, cycles, instructions, seconds, instructions / seconds, own
  }' >> "$out/s51.txt"
done

# row TITLE MEASURED FLOOR UNIT SCALE GOAL-KIND GOAL: one line of the
# table. SCALE multiplies the figures into UNIT. GOAL-KIND is "ratio" (the
# ratio MEASURED / FLOOR at least GOAL), "max" (the figure itself at most
# GOAL) or "-".
row() {
  awk -v title="$1" -v measured="$2" -v floor="$3" -v unit="$4" -v scale="$5" -v kind="$6" -v goal="$7" '
  function show(x) { return unit == "" ? sprintf("%d", x) : sprintf(x < 10 ? "%.2f %s" : "%.1f %s", x, unit) }
  BEGIN {
    m = measured * scale
    shown = show(m)
    if (floor == "-") { floorShown = "-"; ratioShown = "-" }
    else {
      floorShown = show(floor * scale)
      ratio = measured / floor
      ratioShown = sprintf("%.2fx", ratio)
    }
    if (kind == "ratio") { goalShown = ">= " goal "x floor"; met = ratio >= goal }
    else if (kind == "max") { goalShown = "<= " goal (unit == "" ? "" : " " unit); met = m <= goal }
    else { goalShown = "-"; met = -1 }
    verdict = met == -1 ? "" : met ? "met" : "MISSED"
    printf "| %-50s | %12s | %12s | %7s | %-17s | %-6s |\n", title, shown, floorShown, ratioShown, goalShown, verdict
  }'
}

echo
echo "Machine: $(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Native and Node: $cycles machine cycles a run, best of $repetitions; s51 $(s51 -v 2>&1 | head -n 1 | sed 's/^s51: //'): about $s51_cycles cycles, best of $s51_repetitions"
echo
printf "| %-50s | %12s | %12s | %7s | %-17s | %-6s |\n" figure measured floor ratio goal ""
echo "|----------------------------------------------------|--------------|--------------|---------|-------------------|--------|"
for program in "${programs[@]}"; do
  native=$(field "$out/native.txt" "$program" ips)
  row "$program: native vs s51, instructions/s" "$native" "$(field "$out/s51.txt" "$program" ips)" M/s 1e-6 ratio 30
  row "$program: wasm (Node) vs native, instructions/s" "$(field "$out/wasm.txt" "$program" ips)" "$native" \
    M/s 1e-6 ratio 0.5
  allocations=$(($(field "$out/native.txt" "$program" allocations) + $(field "$out/wasm.txt" "$program" allocations)))
  row "$program: allocations while running (native + wasm)" "$allocations" - "" 1 max 0
  row "$program: simulated time / host time, native" "$(field "$out/native.txt" "$program" realtime)" - x 1 - -
done
echo
echo "Raw figures: $out"
