#!/usr/bin/env bash
# Peak memory of the two processes the register is held to: the program
# loading a register and asking the three questions, and the least Qt needs to
# show the same text (see README.md). Each is its own process, measured by GNU
# time as the whole process's maximum resident set size.
#   bench/memory-probe.sh [build dir] [lines]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${BUILD_DIR:-build}}
lines=${2:-1000000}
bench="$build_dir/bench/toys_bench"
folder=${TOYS_BENCH_DIR:-/dev/shm}
[[ -w $folder ]] || folder=${TMPDIR:-/tmp}

if [[ ! -x /usr/bin/time ]]; then
  scripts/install-deps.sh time
fi

file=$(mktemp "$folder/toys-register-XXXXXX.txt")
trap 'rm -f "$file"' EXIT
"$bench" --write-register="$lines" "$file"
echo "register: $lines lines, $(stat -c %s "$file") bytes in $file"

declare -A peak
for mode in program floor; do
  report=$(QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$bench" --memory-probe="$mode" "$file" 2>&1 >/dev/null)
  peak[$mode]=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' <<<"$report")
  seconds=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
  printf '%-8s peak %8d KiB  (%s wall)\n' "$mode" "${peak[$mode]}" "$seconds"
done
awk -v p="${peak[program]}" -v f="${peak[floor]}" \
  'BEGIN { r = p / f; printf "program / floor = %.3f (limit 1.10) %s\n", r, (r <= 1.1 ? "met" : "MISSED") }'
