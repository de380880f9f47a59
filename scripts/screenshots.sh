#!/usr/bin/env bash
# Makes the README's pictures anew from the real window, offscreen.
#   scripts/screenshots.sh [folder]    (default: docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-docs/screenshots}
build_dir=${BUILD_DIR:-build}

scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target toys_screenshots --parallel "$(nproc)"
# Twice the pixels, so the pictures stay sharp on today's screens.
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build_dir/tools/toys_screenshots" "$folder"
