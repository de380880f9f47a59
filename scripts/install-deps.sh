#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
# Usage: scripts/install-deps.sh [extra package ...]
#        scripts/install-deps.sh --program-only [extra package ...]
#          only what building the program alone needs (no tests, benchmarks
#          or tools): the installs and the Debian package
set -euo pipefail

program_only=no
if [[ ${1:-} == --program-only ]]; then
  program_only=yes
  shift
fi

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libbenchmark-dev strace
  desktop-file-utils appstream
  clang clang-tidy clang-format libclang-rt-14-dev llvm
  xvfb openbox icewm xdotool x11-utils imagemagick dbus at-spi2-core python3-pyatspi
  "$@"
)
# The program alone needs the compiler, CMake and Qt; file(1) is for the Debian
# package, whose dpkg-shlibdeps step tells executables from other files with it.
if [[ $program_only == yes ]]; then
  packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev file "$@")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

# Root installs directly. Anyone else needs sudo; where it is missing or
# refused, one line says what to run as root instead.
as_root=()
if ((EUID != 0)); then
  as_root_hint="as root, run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$0: packages are missing and sudo is not installed; $as_root_hint" >&2
    exit 1
  fi
  # Asks for the password once; fails for a user who may not use sudo, and
  # without a terminal to ask on.
  if ! sudo -v; then
    echo "$0: sudo was refused; $as_root_hint" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing missing packages: ${missing[*]}"
# sudo clears the environment, so the front end is set on apt-get's side.
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
