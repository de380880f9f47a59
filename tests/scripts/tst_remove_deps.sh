#!/usr/bin/env bash
# Drives scripts/remove-deps.sh against a made-up apt history and stand-ins
# for apt-config, dpkg-query and apt-get: it purges what install-deps.sh's
# installs brought, also from a rotated history, and nothing else; it leaves
# out what is no longer installed and what a later install of someone else
# brought again; it removes nothing when the purge would take another
# package too.
#   tests/scripts/tst_remove_deps.sh <path to remove-deps.sh> <path to install-deps.sh>
set -euo pipefail

script=${1:?usage: $0 <path to remove-deps.sh> <path to install-deps.sh>}
install_deps=${2:?usage: $0 <path to remove-deps.sh> <path to install-deps.sh>}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts" "$work/tools" "$work/stubs"
cp "$script" "$install_deps" "$work/scripts/"
chmod 755 "$work/scripts"/*

# Only these tools and the stand-ins are on the script's PATH: no sudo, no
# real apt.
for tool in bash env grep cat sed sort cut gzip zcat dirname; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
cat >"$work/stubs/apt-config" <<'STUB'
#!/usr/bin/env bash
echo "history_file='$STUB_DIR/history.log'"
STUB
# dpkg-query: installed when named in $STUB_DIR/installed.
cat >"$work/stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
if grep -qx -- "${!#}" "$STUB_DIR/installed"; then printf 'install ok installed'; else exit 1; fi
STUB
# apt-get -s purge: a Purg line for each package and for those in
# $STUB_DIR/dependents; apt-get purge: writes its arguments down.
cat >"$work/stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
if [[ $1 == -s ]]; then
  shift 2
  for package in "$@" $(cat "$STUB_DIR/dependents"); do echo "Purg $package [1.0]"; done
else
  echo "$*" >>"$STUB_DIR/apt-log"
fi
STUB
chmod 755 "$work/stubs"/*

mapfile -t ours < <("$work/scripts/install-deps.sh" --list)
a=${ours[0]} b=${ours[1]} c=${ours[2]}

# shellcheck source=tests/scripts/cases.sh
source "$(dirname "$0")/cases.sh"

record() { # record COMMANDLINE INSTALL-FIELD
  printf 'Start-Date: 2026-12-01  10:00:00\nCommandline: %s\nInstall: %s\nEnd-Date: 2026-12-01  10:00:09\n\n' "$1" "$2"
}

# run_case NAME DEPENDENTS INSTALLED...: runs the script with the history in
# $work/case; leaves its exit code, output and apt-get log.
run_case() {
  case_name=$1
  local dependents=$2
  shift 2
  printf '%s\n' "$@" >"$work/case/installed"
  echo "$dependents" >"$work/case/dependents"
  : >"$work/case/apt-log"
  status=0
  env -i PATH="$work/stubs:$work/tools" STUB_DIR="$work/case" \
    "$work/tools/bash" "$work/scripts/remove-deps.sh" -y >"$work/case/out" 2>&1 </dev/null || status=$?
  out=$(cat "$work/case/out")
  log=$(cat "$work/case/apt-log")
}

rm -rf "$work/case"
mkdir "$work/case"
# Rotated: the oldest install, install-deps.sh's, through sudo.
{
  record "apt-get install -y -qq --no-install-recommends $a" \
    "$a:amd64 (1.0), liba-dep:amd64 (2.0-1, automatic), gone-dep:amd64 (1, automatic)"
} | gzip >"$work/case/history.log.1.gz"
{
  # Someone else's install, also with a package of the lists: not ours.
  record "apt-get install curl $b" "curl:amd64 (7.88), libcurl4:amd64 (7.88, automatic), $b:amd64 (1)"
  # The line printed for root, run by root.
  record "apt-get install -y --no-install-recommends $c" \
    "$c:amd64 (3), libc-dep:amd64 (3, automatic), later-again:amd64 (1, automatic)"
  # A Recommends install of a package of the lists: not install-deps.sh's.
  record "apt-get install $a" "recommended-extra:amd64 (1, automatic)"
  # A later install of someone else brings a package again.
  record "apt-get install other" "other:amd64 (1), later-again:amd64 (1, automatic)"
} >"$work/case/history.log"
installed=("$a" liba-dep "$c" libc-dep later-again curl libcurl4 "$b" other recommended-extra)
mapfile -t expected < <(printf '%s\n' "$a" liba-dep "$c" libc-dep | LC_ALL=C sort)

run_case "what install-deps.sh brought" "" "${installed[@]}"
if ((EUID == 0)); then
  if ((status != 0)); then fail "exited $status: $out"; fi
  if [[ $log != "purge -y ${expected[*]}" ]]; then fail "apt-get purge not of ${expected[*]}: $log"; fi
else
  if ((status == 0)) || [[ -n $log ]]; then fail "ran apt-get without root: $log"; fi
  if [[ $(tail -n 1 <<<"$out") != *"as root, run: apt-get purge ${expected[*]}" ]]; then
    fail "does not say what to run as root: $out"
  fi
fi
end_case

run_case "a purge that would take another package" "mine-since" "${installed[@]}"
if ((status == 0)) || [[ -n $log ]]; then fail "exit $status, apt-get ran: $log"; fi
if [[ $out != *"would also remove mine-since"* ]]; then fail "does not name the other package: $out"; fi
end_case

run_case "nothing of it installed" "" curl other
if ((status != 0)) || [[ -n $log ]]; then fail "exit $status, apt-get ran: $log"; fi
if [[ $out != "Nothing to take back"* ]]; then fail "says: $out"; fi
end_case

end_cases
