#!/usr/bin/env bash
# Peak memory of the program in the sequences users run, held to docs/record-files.md's
# budget of 1 GiB: load; load, Add; load, Add, load another register in its
# place; each with the benchmark's register and with the largest register the
# limits take (4,194,304 lines of 64 MiB). Also the program loading a
# register and asking the three questions against the least Qt needs to show
# the same text. Each is its own process, measured by GNU time as the whole
# process's maximum resident set size; the address space at its peak
# (VmPeak) is read from /proc as it runs.
#   bench/memory-probe.sh [build dir] [lines]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${BUILD_DIR:-build}}
lines=${2:-1000000}
bench="$build_dir/bench/toys_bench"
folder=${TOYS_BENCH_DIR:-/dev/shm}
[[ -w $folder ]] || folder=${TMPDIR:-/tmp}
budget_kib=$((1024 * 1024))

if [[ ! -x /usr/bin/time ]]; then
  scripts/install-deps.sh time
fi

files=()
trap 'rm -f "${files[@]}"' EXIT
new_file() {
  local file
  file=$(mktemp "$folder/toys-register-XXXXXX.txt")
  files+=("$file")
  echo "$file"
}
usual=$(new_file)
usual_other=$(new_file)
"$bench" --write-register="$lines" "$usual"
"$bench" --write-register="$lines" "$usual_other"
# 4,194,304 lines of 14 bytes and CR LF: 64 MiB, both limits at once.
largest=$(new_file)
largest_other=$(new_file)
awk 'BEGIN { for (i = 1; i <= 4194304; i++) printf "P%07d: lego\r\n", i }' >"$largest"
awk 'BEGIN { for (i = 1; i <= 4194304; i++) printf "Q%07d: lego\r\n", i }' >"$largest_other"
echo "registers: $lines lines, $(stat -c %s "$usual") bytes; 4194304 lines, $(stat -c %s "$largest") bytes"

# Runs one probe; sets peak_kib, and prints the line of the table.
probe() {
  local mode=$1 label=$2
  shift 2
  local report_file
  report_file=$(mktemp)
  QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$report_file" "$bench" --memory-probe="$mode" "$@" >/dev/null 2>&1 &
  local pid=$! vm_peak=0 value
  # GNU time's child is the probe; its VmPeak only grows, so the last reading is the peak.
  while kill -0 "$pid" 2>/dev/null; do
    for child in $(pgrep -P "$pid" 2>/dev/null); do
      value=$(awk '/^VmPeak/ { print $2 }' "/proc/$child/status" 2>/dev/null || true)
      [[ -n $value ]] && vm_peak=$value
    done
    sleep 0.05
  done
  wait "$pid" || { echo "$label: the probe failed" >&2; rm -f "$report_file"; return 1; }
  peak_kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$report_file")
  local seconds
  seconds=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report_file")
  rm -f "$report_file"
  printf '%-36s peak %9d KiB  VmPeak %9d KiB  (%s wall)\n' "$label" "$peak_kib" "$vm_peak" "$seconds"
}

missed=0
for size in usual largest; do
  if [[ $size == usual ]]; then file=$usual other=$usual_other name="$lines lines"; else file=$largest other=$largest_other name="4194304 lines"; fi
  for steps in load load,add load,add,load; do
    probe "$steps" "$steps ($name)" "$file" "$other"
    if ((peak_kib > budget_kib)); then
      echo "  over the budget of $budget_kib KiB: MISSED"
      missed=1
    fi
  done
done

declare -A peak
for mode in program floor; do
  probe "$mode" "$mode ($lines lines)" "$usual"
  peak[$mode]=$peak_kib
done
awk -v p="${peak[program]}" -v f="${peak[floor]}" \
  'BEGIN { r = p / f; printf "program / floor = %.3f (limit 1.10) %s\n", r, (r <= 1.1 ? "met" : "MISSED") }'
echo "budget of $budget_kib KiB: $( ((missed == 0)) && echo met || echo MISSED)"
