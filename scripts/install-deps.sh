#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
# Usage: scripts/install-deps.sh [extra package ...]
#          everything: the program, the Debian package, the tests,
#          benchmarks and tools (./build.sh test, bench)
#        scripts/install-deps.sh --program-only [extra package ...]
#          only what building and running the program needs (./build.sh run,
#          the installs in docs/installing.md)
#        scripts/install-deps.sh --package [extra package ...]
#          what the Debian package's build needs: debian/control's
#          Build-Depends (./build.sh package)
#        scripts/install-deps.sh --tarball [extra package ...]
#          only what making the upstream tarball needs (./build.sh tarball)
#        scripts/install-deps.sh --list
#          names every package it may ask for, one a line, and installs
#          nothing (scripts/remove-deps.sh takes its installs back)
set -euo pipefail

# The compiler, CMake and Qt. libqt6svg6 (Qt's SVG plugins, some 100 kB)
# draws the window's icon from the SVG when the program runs from its build
# folder; an installed program takes the PNG icons instead.
program_packages=(build-essential cmake qt6-base-dev libqt6svg6)
# debian/control's Build-Depends on top: debhelper (with dpkg-dev and file),
# rsvg-convert for the PNG icons, and what the build-time tests need.
package_packages=(debhelper librsvg2-bin libgtest-dev appstream desktop-file-utils fonts-dejavu-core groff-base)
# The rest of the tests, the benchmarks and the fuzz targets: strace, bindfs
# (the FUSE mount the disk-wait tests stall), clang's
# tools and libFuzzer, and the desktop session (X server, window manager,
# AT-SPI, a second window manager and screenshots, the icon theme the window's icon is looked up in, and the screen
# reader Orca with speech-dispatcher, whose speech the desktop tests read;
# xsel and xclip, which set the X selections as another program does; GTK's
# Python bindings for the other program that copies text there; Qt's private
# headers, through which an offscreen test switches accessibility on;
# stress-ng, the load of scripts/stress-tests.sh).
test_packages=(qt6-base-private-dev libbenchmark-dev strace bindfs clang clang-tidy clang-format libclang-rt-14-dev llvm xvfb openbox icewm xdotool xsel xclip x11-utils imagemagick dbus at-spi2-core python3-pyatspi hicolor-icon-theme orca speech-dispatcher speech-dispatcher-audio-plugins gir1.2-gtk-3.0 stress-ng)

# The upstream tarball alone: dpkg-parsechangelog and xz.
tarball_packages=(dpkg-dev xz-utils)

case ${1:-} in
  --list)
    printf '%s\n' "${program_packages[@]}" "${package_packages[@]}" "${test_packages[@]}" \
      "${tarball_packages[@]}" | sort -u
    exit 0
    ;;
  --tarball)
    shift
    packages=("${tarball_packages[@]}" "$@")
    ;;
  --program-only)
    shift
    packages=("${program_packages[@]}" "$@")
    ;;
  --package)
    shift
    packages=("${program_packages[@]}" "${package_packages[@]}" "$@")
    ;;
  *)
    packages=("${program_packages[@]}" "${package_packages[@]}" "${test_packages[@]}" "$@")
    ;;
esac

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
    echo "$0: packages are missing and sudo is not installed (scripts/remove-deps.sh takes them back later); $as_root_hint" >&2
    exit 1
  fi
  # Asks for the password once; fails for a user who may not use sudo, and
  # without a terminal to ask on.
  if ! sudo -v; then
    echo "$0: sudo was refused (scripts/remove-deps.sh takes the packages back later); $as_root_hint" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing missing packages (scripts/remove-deps.sh takes them back): ${missing[*]}"
# sudo clears the environment, so the front end is set on apt-get's side.
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
