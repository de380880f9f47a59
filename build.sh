#!/usr/bin/env bash
# One entry for newcomers and CI: installs what is missing, builds, then runs
# the program, the tests or the benchmarks.
#   ./build.sh run     build and start the program
#   ./build.sh test    build and run every test (headless): the normal build,
#                      then the same tests under AddressSanitizer and
#                      UndefinedBehaviorSanitizer, then short fuzz runs
#   ./build.sh bench   build and run the benchmarks (headless)
#   ./build.sh package build the Debian package (a release build, stripped)
#                      into build-deb/ and say where the .deb is
#   ./build.sh fuzz [SECONDS [TARGET ...]]
#                      fuzz each target for longer (default 300 s, all targets)
set -euo pipefail
cd "$(dirname "$0")"

command=${1:-run}
build_dir=${BUILD_DIR:-build}
sanitize_dir=$build_dir-sanitize
fuzz_dir=$build_dir-fuzz
package_dir=$build_dir-deb
jobs=$(nproc)

# Any sanitizer report fails the program that made it: ASan and LSan stop at
# the first error (exit code 1 and 23), UBSan is built not to recover and
# aborts. Qt is not instrumented, but nothing in the test suite leaks, Qt and
# fontconfig included, so no leak is suppressed here (the fuzz targets have
# fuzz/lsan.supp).
sanitizer_env=(
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:detect_stack_use_after_return=1:strict_string_checks=1
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
)

# The package build needs only the compiler, CMake and Qt.
if [[ $command == package ]]; then
  scripts/install-deps.sh --program-only
else
  scripts/install-deps.sh
fi

build_main() {
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" --parallel "$jobs"
}

build_sanitize() {
  cmake -S . -B "$sanitize_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYS_SANITIZE=ON \
    -DTOYS_BUILD_BENCH=OFF >/dev/null
  cmake --build "$sanitize_dir" --parallel "$jobs"
}

# libFuzzer needs clang; only the registry library and the fuzz targets are
# built. The first argument is how long ctest fuzzes each target, in seconds.
build_fuzz() {
  cmake -S . -B "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTOYS_BUILD_FUZZ=ON -DTOYS_BUILD_TESTS=OFF -DTOYS_BUILD_BENCH=OFF -DTOYS_BUILD_TOOLS=OFF \
    -DTOYS_FUZZ_SECONDS="$1" >/dev/null
  cmake --build "$fuzz_dir" --target fuzz_targets --parallel "$jobs"
}

case "$command" in
  run)
    build_main
    exec "$build_dir/src/Project1"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    build_main
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
    echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_sanitize
    env "${sanitizer_env[@]}" \
      ctest --test-dir "$sanitize_dir" --output-on-failure --parallel "$jobs"
    echo "== Fuzz targets: saved crash inputs and short runs"
    build_fuzz 10
    ctest --test-dir "$fuzz_dir/fuzz" --output-on-failure --no-tests=error --parallel "$jobs"
    ;;
  bench)
    export QT_QPA_PLATFORM=offscreen
    build_main
    exec "$build_dir/bench/toys_bench" "${@:2}"
    ;;
  package)
    cmake -S . -B "$package_dir" -DCMAKE_BUILD_TYPE=Release -DTOYS_BUILD_TESTS=OFF -DTOYS_BUILD_TOOLS=OFF \
      -DTOYS_BUILD_BENCH=OFF >/dev/null
    cmake --build "$package_dir" --parallel "$jobs"
    rm -f "$package_dir"/*.deb
    (cd "$package_dir" && cpack -G DEB)
    debs=("$package_dir"/*.deb)
    if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
      echo "$0: expected one .deb in $package_dir/, found: ${debs[*]}" >&2
      exit 1
    fi
    deb=$(realpath "${debs[0]}")
    echo "Package: $deb"
    echo "Install it with: sudo apt-get install $deb   (as root: without sudo)"
    ;;
  fuzz)
    seconds=${2:-300}
    targets=("${@:3}")
    selected=.
    if ((${#targets[@]} > 0)); then
      selected="^fuzz\.($(IFS='|'; echo "${targets[*]}"))\."
    fi
    build_fuzz "$seconds"
    # One target per core. A crash input is saved under
    # $fuzz_dir/fuzz/artifacts/<target>/: copy it to fuzz/regressions/<target>/.
    ctest --test-dir "$fuzz_dir/fuzz" --output-on-failure --no-tests=error --parallel "$jobs" \
      -R "$selected"
    ;;
  *)
    echo "usage: $0 [run|test|bench|package|fuzz [SECONDS [TARGET ...]]]" >&2
    exit 2
    ;;
esac
