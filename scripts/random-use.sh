#!/usr/bin/env bash
# Random use of the real program by mouse and keys on a private X server,
# under AddressSanitizer and UndefinedBehaviorSanitizer, checked against a
# model of the register (tests/desktop/test_random_use.py). Fresh seeds run
# one after another until the time is up or one fails; a failure prints its
# seed, the actions it took and the line that replays it.
#   scripts/random-use.sh [--minutes M]             fresh seeds for M minutes (default 15)
#   scripts/random-use.sh --seconds S               the same, for S seconds
#   scripts/random-use.sh --seed N [--seed N ...]   replay these seeds
#   --actions N                                     actions per seed (default 60)
#   --verbose                                       print each action as it is done
# Builds the program into build-sanitize/ as ./build.sh test does (BUILD_DIR
# and JOBS as there).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize_dir=${BUILD_DIR:-build}-sanitize
jobs=${JOBS:-$(nproc)}
arguments=()
seconds=900
replay=0
while (($# > 0)); do
  case "$1" in
    --minutes) seconds=$(($2 * 60)); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --seed) arguments+=(--seed "$2"); replay=1; shift 2 ;;
    --actions) arguments+=(--actions "$2"); shift 2 ;;
    --verbose) arguments+=(--verbose); shift ;;
    *)
      sed -n '2,14s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
done
if ((replay == 0)); then
  arguments+=(--seconds "$seconds")
fi

scripts/install-deps.sh
cmake -S . -B "$sanitize_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYS_SANITIZE=ON \
  -DTOYS_BUILD_BENCH=OFF >/dev/null
cmake --build "$sanitize_dir" --parallel "$jobs" --target Project1

# The sanitizers' options of ./build.sh test: any report fails the run.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Debian's python3 is the one with python3-pyatspi.
exec /usr/bin/python3 -W ignore tests/desktop/test_random_use.py "$sanitize_dir/src/Project1" \
  "${arguments[@]}"
