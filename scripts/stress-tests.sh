#!/usr/bin/env bash
# Runs the tests over and over while every core is kept busy, to show that
# they pass on a loaded machine: the whole test command (./build.sh test) N
# times, each from a fresh clone of this repository's committed HEAD, then
# the desktop tests M times against one build. The load is stress-ng's CPU
# workers, one per core (scripts/install-deps.sh installs stress-ng), or a
# `yes > /dev/null` per core where stress-ng is missing.
# Usage: scripts/stress-tests.sh [-n WHOLE_RUNS] [-m DESKTOP_RUNS] [-j JOBS] [-p]
#   -n  whole runs of ./build.sh test from fresh clones (default 3)
#   -m  runs of the desktop tests (default 20)
#   -j  build and ctest jobs of each run (default 4)
#   -p  side by side: every whole run, and the desktop runs one after
#       another, at once, under the same load
# Each run's output goes to a log under the folder the script names at its
# start; the last lines give how many runs passed and failed. Exits 0 only
# when every run passed.
set -euo pipefail

whole_runs=3
desktop_runs=20
jobs=4
side_by_side=false
while getopts "n:m:j:p" option; do
  case $option in
    n) whole_runs=$OPTARG ;;
    m) desktop_runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    p) side_by_side=true ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done

repository=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/toys-stress-XXXXXX")
echo "Logs and clones in $work"

cores=$(nproc)
load_pids=()
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${load_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  load_pids=()
}
trap stop_load EXIT
if command -v stress-ng >/dev/null 2>&1; then
  stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
  load_pids+=($!)
  echo "Load: stress-ng --cpu $cores"
else
  for ((core = 0; core < cores; ++core)); do
    yes >/dev/null &
    load_pids+=($!)
  done
  echo "Load: $cores times yes > /dev/null"
fi

# Each run leaves its name and exit status in a file of its own, so that
# runs side by side can be counted once all have ended.
record() { # name status log
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >"$work/status-$(date +%s%N)-$RANDOM"
  if (($2 == 0)); then
    echo "$1: passed"
  else
    echo "$1: FAILED (exit $2), see $3"
  fi
}

whole_run() { # run
  local clone="$work/clone-$1" status=0
  git clone --quiet "$repository" "$clone"
  (cd "$clone" && JOBS=$jobs ./build.sh test) >"$work/whole-$1.log" 2>&1 || status=$?
  record "whole run $1 of $whole_runs" "$status" "$work/whole-$1.log"
  if ((status == 0)); then
    rm -rf "$clone"
  fi
}

desktop_runs() {
  local clone="$work/desktop" build="$work/desktop/build" run status any_failed=0
  git clone --quiet "$repository" "$clone"
  (cmake -S "$clone" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYS_BUILD_TESTS=ON \
    -DTOYS_BUILD_BENCH=OFF -DTOYS_BUILD_TOOLS=OFF &&
    cmake --build "$build" -j "$jobs") >"$work/desktop-build.log" 2>&1
  for ((run = 1; run <= desktop_runs; ++run)); do
    status=0
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -R '^desktop_' --output-on-failure \
      >"$work/desktop-$run.log" 2>&1 || status=$?
    record "desktop run $run of $desktop_runs" "$status" "$work/desktop-$run.log"
    ((status == 0)) || any_failed=1
  done
  if ((any_failed == 0)); then
    rm -rf "$clone"
  fi
}

runs=()
for ((run = 1; run <= whole_runs; ++run)); do
  if $side_by_side; then
    whole_run "$run" &
    runs+=($!)
  else
    whole_run "$run"
  fi
done
if ((desktop_runs > 0)); then
  if $side_by_side; then
    desktop_runs &
    runs+=($!)
  else
    desktop_runs
  fi
fi
for pid in "${runs[@]}"; do
  wait "$pid" || true
done

passed=0
failed=0
for result in "$work"/status-*; do
  [[ -e $result ]] || continue
  if [[ $(cut -f2 "$result") == 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done

stop_load
echo "$passed passed, $failed failed"
((failed == 0))
