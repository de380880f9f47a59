#!/usr/bin/env bash
# Checks that scripts/remove-deps.sh gives a fresh Debian 12 system
# (debootstrap --variant=minbase) back the packages it had before
# ./build.sh run and ./build.sh test installed theirs, for each way those
# installs are made:
#
#  1. root runs them: scripts/install-deps.sh --program-only (what
#     ./build.sh run installs), then scripts/install-deps.sh (the rest, what
#     ./build.sh test installs), then scripts/remove-deps.sh -y;
#  2. a user with sudo runs the same (sudo was there before);
#  3. a user without sudo runs them, is told a line to give root, and root
#     runs that line; then remove-deps.sh tells the user the line that takes
#     them back, and root runs that one.
#
# Each time the installed packages (name, architecture, version, state) must
# be the same list as before, and the script shows what else differs: the
# system users and groups that packages made, and the files left.
# Only the packages are installed; nothing is built, since a build installs
# nothing.
#
# Needs root (debootstrap, chroot, mounts) and the Debian mirror that apt uses
# here; takes some five minutes (5 min 23 s here), nearly all of it apt's. Not part
# of ./build.sh test.
#
#   scripts/check-take-back.sh [WORK_FOLDER]     (default: build-take-back/)
#
# MIRROR=<url> overrides the mirror. The chroots are removed when every
# check passed and kept for a look when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
check_name=check-take-back
work=$(realpath -m "${1:-build-take-back}")
# shellcheck source=scripts/lib/chroot.sh
source scripts/lib/chroot.sh
need_root "$@"
install_host_tools debootstrap

packages_of() {
  run_in "$1" root dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | LC_ALL=C sort
}

snapshot() { # snapshot NAME: the packages, users, groups and files now
  packages_of "$root" >"$work/$1.packages"
  cut -d: -f1 "$root/etc/passwd" | LC_ALL=C sort >"$work/$1.users"
  cut -d: -f1 "$root/etc/group" | LC_ALL=C sort >"$work/$1.groups"
  system_files "$root" >"$work/$1.files"
}

# compare BEFORE AFTER: the packages must be the same; says what else stays.
compare() {
  local before=$1 after=$2 kind
  echo "packages: $(wc -l <"$work/$before.packages") before, $(wc -l <"$work/$1-installed.packages") installed, $(wc -l <"$work/$after.packages") after"
  diff -u "$work/$before.packages" "$work/$after.packages" >"$work/$after.packages.diff" || {
    head -n 40 "$work/$after.packages.diff"
    fail "the take-back did not leave the packages that were there before (see $work/$after.packages.diff)"
  }
  for kind in users groups; do
    echo "$kind left: $(LC_ALL=C comm -13 "$work/$before.$kind" "$work/$after.$kind" | tr '\n' ' ')"
  done
  echo "apt's downloaded packages left in /var/cache/apt/archives (apt-get clean removes them):" \
    "$(du -sh "$root/var/cache/apt/archives" | cut -f1)"
  LC_ALL=C comm -13 "$work/$before.files" "$work/$after.files" >"$work/$after.files.left"
  echo "files and folders left: $(wc -l <"$work/$after.files.left"):" \
    "$(cut -d' ' -f3 "$work/$after.files.left" | tr '\n' ' ')"
}

# root_line LOG: what the last line of LOG tells root to run.
root_line() {
  local line
  line=$(tail -n 1 "$1")
  [[ $line == *"as root, run: "* ]] || fail "the last line does not say what to run as root: $line"
  echo "${line##*as root, run: }"
}

# run_script WHO SCRIPT [ARG]: scripts/SCRIPT of the project's copy in the
# chroot, run by WHO: root; sudo, a user with sudo; line, a user without sudo,
# who must be told a line to give root, which root then runs. A take-back
# (remove-deps.sh) is run with -y. The log is $work/WHO-install.log or
# $work/WHO-remove.log.
run_script() {
  local who=$1 script=$2 argument=${3:-} status=0 line yes=
  local log=$work/$who-${script%-deps.sh}.log
  local invocation="scripts/$script${argument:+ $argument}"
  if [[ $script == remove-deps.sh ]]; then yes=" -y"; fi
  local command="cd /home/newuser/preschool-toys && $invocation"
  case $who in
  root | sudo)
    local user=root label=root
    if [[ $who == sudo ]]; then user=newuser label="user with sudo"; fi
    step "$label: $invocation$yes (log: $log)"
    run_in "$root" "$user" bash -c "$command$yes" >>"$log" 2>&1 </dev/null ||
      fail "$invocation$yes failed, see $log"
    ;;
  line)
    step "user without sudo: $invocation, then root runs the line it gives"
    run_in "$root" newuser bash -c "$command" >"$work/line-user.log" 2>&1 </dev/null || status=$?
    ((status != 0)) || fail "$invocation ran without root"
    line=$(root_line "$work/line-user.log")$yes
    echo "root runs: ${line:0:160}..."
    run_in "$root" root bash -c "export DEBIAN_FRONTEND=noninteractive && $line" \
      >>"$log" 2>&1 </dev/null || fail "the line for root failed, see $log"
    ;;
  esac
}

# check_take_back WHO: in a chroot of its own, with the project's files and
# apt's package lists, WHO (as run_script takes it) makes the installs of
# ./build.sh run and ./build.sh test and then the take-back; the packages must
# then be those from before.
check_take_back() {
  local who=$1 install
  new_chroot "$who-installs"
  root=$work/$who-installs
  copy_sources "$root" /home/newuser/preschool-toys newuser
  run_in "$root" root apt-get update -qq </dev/null
  if [[ $who == sudo ]]; then
    run_in "$root" root bash -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo' >/dev/null </dev/null
    echo 'newuser ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newuser"
    chmod 440 "$root/etc/sudoers.d/newuser"
  fi
  rm -f "$work/$who"-*.log
  snapshot "$who-before"
  for install in --program-only ""; do
    run_script "$who" install-deps.sh "$install"
  done
  snapshot "$who-before-installed"
  run_script "$who" remove-deps.sh
  grep -h '^Taking back' "$work/$who"-*.log | cut -c1-200
  snapshot "$who-after"
  compare "$who-before" "$who-after"
  remove_tree "$root"
}

make_minbase
check_take_back root
check_take_back sudo
check_take_back line
remove_tree "$work/minbase"
echo "check-take-back: all checks passed"
