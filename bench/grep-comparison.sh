#!/usr/bin/env bash
# The three questions asked in the running window against the shell's way to
# the same answers on the same register file: grep -c -F for each of the seven
# toys and wc -l (which together give every answer), as whole processes.
# Both are timed in this one sitting, the smallest of several runs each.
#   bench/grep-comparison.sh [build dir] [lines] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${BUILD_DIR:-build}}
lines=${2:-1000000}
runs=${3:-5}
bench="$build_dir/bench/toys_bench"
folder=${TOYS_BENCH_DIR:-/dev/shm}
[[ -w $folder ]] || folder=${TMPDIR:-/tmp}

file=$(mktemp "$folder/toys-register-XXXXXX.txt")
report=$(mktemp "$folder/toys-questions-XXXXXX.json")
log=$(mktemp "$folder/toys-questions-XXXXXX.log")
trap 'rm -f "$file" "$report" "$log"' EXIT
"$bench" --write-register="$lines" "$file"
echo "register: $lines lines, $(stat -c %s "$file") bytes in $file"

toys=(kubiky konstructor kukly mashinky lego piramidy velosiped)
pipeline() {
  for toy in "${toys[@]}"; do
    # grep -c exits with 1 when it counts no line.
    grep -c -F -- "$toy" "$file" || true
  done
  wc -l <"$file"
}

best_ns=
for ((run = 0; run < runs; ++run)); do
  start=$(date +%s%N)
  pipeline >/dev/null
  spent=$(($(date +%s%N) - start))
  if [[ -z $best_ns ]] || ((spent < best_ns)); then
    best_ns=$spent
  fi
done

"$bench" --benchmark_filter="^query_(full|all|none)/$lines\$" \
  --benchmark_repetitions="$runs" --benchmark_out="$report" --benchmark_out_format=json \
  >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
python3 - "$report" "$best_ns" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
smallest = {}
for run in runs:
    if run.get("run_type") == "iteration":
        name = run["run_name"]
        # Wall time per iteration, in milliseconds (the cases report in ms).
        smallest[name] = min(smallest.get(name, float("inf")), run["real_time"])
questions = sum(smallest.values())
grep_ms = int(sys.argv[2]) / 1e6
for name, ms in sorted(smallest.items()):
    print(f"{name:24} {ms:10.4f} ms")
print(f"{'the three questions':24} {questions:10.4f} ms")
print(f"{'seven greps and wc -l':24} {grep_ms:10.4f} ms")
ratio = questions / grep_ms
print(f"questions / greps = {ratio:.4f} (limit 0.1) {'met' if ratio < 0.1 else 'MISSED'}")
PY
