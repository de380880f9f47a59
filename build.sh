#!/usr/bin/env bash
# One entry for newcomers and CI: installs what is missing, builds, then runs
# the program, the tests or the benchmarks.
#   ./build.sh run     build and start the program (installs and builds only
#                      what the program needs)
#   ./build.sh test    build and run every test (headless): the normal build,
#                      then the same tests under AddressSanitizer and
#                      UndefinedBehaviorSanitizer, then short fuzz runs
#   ./build.sh bench   build and run the benchmarks (headless)
#   ./build.sh package build the Debian source and binary packages (unsigned)
#                      with dpkg-buildpackage into build-deb/ and say where
#                      they are
#   ./build.sh tarball [FOLDER]
#                      only the upstream tarball of the source package, into
#                      FOLDER (default build-tarball/), and say where it is
#   ./build.sh fuzz [SECONDS [TARGET ...]]
#                      fuzz each target for longer (default 300 s, all targets)
# JOBS=<n> sets how many compile jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")"

command=${1:-run}
build_dir=${BUILD_DIR:-build}
sanitize_dir=$build_dir-sanitize
fuzz_dir=$build_dir-fuzz
package_dir=$build_dir-deb
jobs=${JOBS:-$(nproc)}

# Any sanitizer report fails the program that made it: ASan and LSan stop at
# the first error (exit code 1 and 23), UBSan is built not to recover and
# aborts. Qt is not instrumented, but nothing in the test suite leaks, Qt and
# fontconfig included, so no leak is suppressed here (the fuzz targets have
# fuzz/lsan.supp, and the program on the desktop tests' X server
# tests/desktop/lsan.supp, for libdbus alone).
sanitizer_env=(
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:detect_stack_use_after_return=1:strict_string_checks=1
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
)

# Running the program needs the compiler, CMake and Qt; the package build
# its Build-Depends; the rest everything.
case "$command" in
  run) scripts/install-deps.sh --program-only ;;
  package) scripts/install-deps.sh --package ;;
  tarball) scripts/install-deps.sh --tarball ;;
  *) scripts/install-deps.sh ;;
esac

build_main() {
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOYS_BUILD_TESTS=ON -DTOYS_BUILD_BENCH=ON -DTOYS_BUILD_TOOLS=ON >/dev/null
  cmake --build "$build_dir" --parallel "$jobs"
}

# The program alone, in the same build folder: no test, benchmark or tool.
build_program() {
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOYS_BUILD_TESTS=OFF -DTOYS_BUILD_BENCH=OFF -DTOYS_BUILD_TOOLS=OFF >/dev/null
  cmake --build "$build_dir" --parallel "$jobs" --target Project1
}

# The upstream tarball: the project's files less debian/, in a fixed order,
# with the changelog's time and root as owner on each, so every checkout of
# the same version makes the same bytes. Written into the folder given.
make_tarball() {
  local folder=$1 source version upstream epoch files
  source=$(dpkg-parsechangelog -S Source)
  version=$(dpkg-parsechangelog -S Version)
  upstream=${version%-*}
  epoch=$(dpkg-parsechangelog -S Timestamp)
  tarball=$folder/${source}_$upstream.orig.tar.xz
  tarball_root=$source-$upstream
  files=$(mktemp)
  # A failed listing must stop here, not make a tarball of what it had.
  project_files >"$files"
  mkdir -p "$folder"
  grep -zv '^debian/' "$files" | LC_ALL=C sort -z |
    tar --null --no-recursion --transform="s|^|$tarball_root/|" \
      --owner=0 --group=0 --numeric-owner --mtime="@$epoch" --mode=u+rw,go=rX \
      --format=gnu -cf - --files-from=- |
    xz -6 -T1 >"$tarball"
  rm -f "$files"
}

# The Debian packages, built as a Debian maintainer does: the upstream
# tarball is unpacked with debian/ beside it, and dpkg-buildpackage builds
# the source package and the binary ones from that tree.
build_packages() {
  local tree
  rm -rf "$package_dir"
  make_tarball "$package_dir"
  tar -C "$package_dir" -xf "$tarball"
  tree=$package_dir/$tarball_root
  cp -a debian "$tree/"
  (cd "$tree" && dpkg-buildpackage --no-sign -j"$jobs")
  rm -rf "$tree"
}

# The project's files: what git tracks (git add a new file first), or, in a
# tree without git (git not installed, or a copy without .git), every file
# but what .gitignore ignores, which is all that a build or a test run leaves
# in the tree.
project_files() {
  # A copy inside another project's git tree is not that tree.
  if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$(pwd -P)" ]]; then
    git ls-files -z --cached |
      while IFS= read -r -d '' file; do
        if [[ -e $file || -L $file ]]; then printf '%s\0' "$file"; fi
      done
  else
    local ignored
    ignored_by_gitignore || return 1
    find . -mindepth 1 \( -name .git "${ignored[@]}" \) -prune -o \( -type f -o -type l \) -printf '%P\0'
  fi
}

# Sets "ignored" to find tests, each "-o TEST", that match what the top
# .gitignore ignores, as git matches it. A line whose meaning find cannot
# match exactly (negation, "**", escapes), or a .gitignore further down,
# stops it: a file must not slip in or out of the tarball unnoticed.
ignored_by_gitignore() {
  local line pattern slashes depth test others
  ignored=()
  [[ -f .gitignore ]] || return 0
  while IFS= read -r line || [[ -n $line ]]; do
    pattern=${line%"${line##*[! ]}"}
    if [[ -z $pattern || $pattern == '#'* ]]; then continue; fi
    if [[ $pattern == '!'* || $pattern == *'**'* || $pattern == *\\* ]]; then
      echo "$0: without git, this .gitignore line cannot be read: $line" >&2
      return 1
    fi
    test=()
    if [[ $pattern == */ ]]; then
      pattern=${pattern%/}
      test=(-type d)
    fi
    if [[ $pattern == */* ]]; then
      # Anchored at the top: as many folders deep as it names, so that no
      # "*" of it stands for a "/".
      pattern=${pattern#/}
      slashes=${pattern//[!\/]/}
      depth="./*/${slashes//\//*/}"
      ignored+=(-o \( -path "./$pattern" ! -path "$depth*" "${test[@]}" \))
    else
      ignored+=(-o \( -name "$pattern" "${test[@]}" \))
    fi
  done <.gitignore
  others=$(find . -mindepth 1 \( -name .git "${ignored[@]}" \) -prune -o -path "./*/.gitignore" -print)
  if [[ -n $others ]]; then
    echo "$0: without git, only the top .gitignore is read; found others: ${others//$'\n'/ }" >&2
    return 1
  fi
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
    build_program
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
    build_packages
    changes=("$package_dir"/*.changes)
    if ((${#changes[@]} != 1)) || [[ ! -f ${changes[0]} ]]; then
      echo "$0: expected one .changes in $package_dir/, found: ${changes[*]}" >&2
      exit 1
    fi
    echo "Packages in $(realpath "$package_dir")/:"
    (cd "$package_dir" && ls -1 -- *.dsc *.tar.* *.deb *.buildinfo *.changes) | sed 's/^/  /'
    deb=$(realpath "$package_dir"/"$(dpkg-parsechangelog -S Source)"_*_"$(dpkg --print-architecture)".deb)
    echo "Changes: $(realpath "${changes[0]}")"
    echo "Package: $deb"
    echo "Install it with: sudo apt-get install $deb   (as root: without sudo)"
    ;;
  tarball)
    make_tarball "${2:-$build_dir-tarball}"
    echo "Tarball: $(realpath "$tarball")"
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
    echo "usage: $0 [run|test|bench|package|tarball [FOLDER]|fuzz [SECONDS [TARGET ...]]]" >&2
    exit 2
    ;;
esac
