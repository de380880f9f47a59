#!/usr/bin/env bash
# Runs the tests over and over while every core is kept busy, to show that
# they pass on a loaded machine: the whole test command (./build.sh test) N
# times, each from a fresh clone of this repository's committed HEAD, then
# the desktop tests M times against one build. The load is stress-ng's CPU
# workers, one per core (scripts/install-deps.sh installs stress-ng), or a
# `yes > /dev/null` per core where stress-ng is missing.
# Usage: scripts/stress-tests.sh [-n WHOLE_RUNS] [-m DESKTOP_RUNS] [-j JOBS]
#   -n  whole runs of ./build.sh test from fresh clones (default 3)
#   -m  runs of the desktop tests (default 20)
#   -j  build and ctest jobs of each run (default 4)
# Each run's output goes to a log under the folder the script names at its
# start; the last lines give how many runs passed and failed. Exits 0 only
# when every run passed.
set -euo pipefail

whole_runs=3
desktop_runs=20
jobs=4
while getopts "n:m:j:" option; do
  case $option in
    n) whole_runs=$OPTARG ;;
    m) desktop_runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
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

passed=0
failed=0
record() { # name status log
  if (($2 == 0)); then
    passed=$((passed + 1))
    echo "$1: passed"
  else
    failed=$((failed + 1))
    echo "$1: FAILED (exit $2), see $3"
  fi
}

for ((run = 1; run <= whole_runs; ++run)); do
  clone="$work/clone-$run"
  git clone --quiet "$repository" "$clone"
  status=0
  (cd "$clone" && JOBS=$jobs ./build.sh test) >"$work/whole-$run.log" 2>&1 || status=$?
  record "whole run $run of $whole_runs" "$status" "$work/whole-$run.log"
  if ((status == 0)); then
    rm -rf "$clone"
  fi
done

if ((desktop_runs > 0)); then
  clone="$work/desktop"
  git clone --quiet "$repository" "$clone"
  build="$clone/build"
  (cmake -S "$clone" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYS_BUILD_TESTS=ON \
    -DTOYS_BUILD_BENCH=OFF -DTOYS_BUILD_TOOLS=OFF &&
    cmake --build "$build" -j "$jobs") >"$work/desktop-build.log" 2>&1
  for ((run = 1; run <= desktop_runs; ++run)); do
    status=0
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -R '^desktop_' --output-on-failure \
      >"$work/desktop-$run.log" 2>&1 || status=$?
    record "desktop run $run of $desktop_runs" "$status" "$work/desktop-$run.log"
  done
  if ((failed == 0)); then
    rm -rf "$clone"
  fi
fi

stop_load
echo "$passed passed, $failed failed"
((failed == 0))
