#!/usr/bin/env bash
# One entry for newcomers and CI: installs what is missing, builds, then runs
# the program, the tests or the benchmarks.
#   ./build.sh run     build and start the program
#   ./build.sh test    build and run every test (headless)
#   ./build.sh bench   build and run the benchmarks (headless)
set -euo pipefail
cd "$(dirname "$0")"

command=${1:-run}
build_dir=${BUILD_DIR:-build}

scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

case "$command" in
  run)
    exec "$build_dir/src/Project1"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
    ;;
  bench)
    export QT_QPA_PLATFORM=offscreen
    exec "$build_dir/bench/toys_bench" "${@:2}"
    ;;
  *)
    echo "usage: $0 [run|test|bench]" >&2
    exit 2
    ;;
esac
