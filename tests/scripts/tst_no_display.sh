#!/usr/bin/env bash
# Starts the program where no display can be reached: it must end at once
# with exit code 1 and one plain line that says so, without Qt's advice to
# reinstall. A platform that fails for another reason still shows Qt's own
# messages.
#   tests/scripts/tst_no_display.sh <path to Project1>
set -uo pipefail

program=${1:?usage: $0 <path to Project1>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An X display number that no server here holds.
number=5000
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
  number=$((number + 1))
done

passed=0
failed=0
# run NAME EXPECTED_STATUS EXPECTED_STDERR VAR=value ...: runs the program
# with only the variables given (and PATH, HOME) and compares exit status
# and error output, whole.
run() {
  local name=$1 expected_status=$2 expected=$3
  shift 3
  env -i PATH="$PATH" HOME="$work" "$@" "$program" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  if [[ $status == "$expected_status" && $(cat "$work/err") == "$expected" && ! -s $work/out ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: exit $status (expected $expected_status); it said:" >&2
    cat "$work/out" "$work/err" >&2
    echo "expected:" >&2
    echo "$expected" >&2
  fi
}

run "no DISPLAY" 1 \
  "Project1: no display to show the window on (DISPLAY is not set): start Project1 in a desktop session."
run "a DISPLAY no server holds" 1 \
  "Project1: no display to show the window on (DISPLAY :$number cannot be reached): start Project1 in a desktop session." \
  DISPLAY=":$number"
run "X11 chosen, no server" 1 \
  "Project1: no display to show the window on (DISPLAY :$number cannot be reached, WAYLAND_DISPLAY is wayland-$number): start Project1 in a desktop session." \
  DISPLAY=":$number" WAYLAND_DISPLAY="wayland-$number" QT_QPA_PLATFORM=xcb

# A platform plugin that is not there is not a missing display: Qt says so.
env -i PATH="$PATH" HOME="$work" QT_QPA_PLATFORM=no-such-platform "$program" >"$work/out" 2>"$work/err" </dev/null
status=$?
if ((status != 0)) && grep -q 'Could not find the Qt platform plugin "no-such-platform"' "$work/err" &&
  ! grep -q 'no display to show' "$work/err"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL: a missing platform plugin: exit $status; it said:" >&2
  cat "$work/err" >&2
fi

echo "$passed passed, $failed failed"
((failed == 0))
