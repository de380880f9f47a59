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
source_dir=$PWD

if ((EUID != 0)); then
  echo "$0: needs root for debootstrap and chroot; as root, run: $source_dir/scripts/check-take-back.sh $*" >&2
  exit 1
fi

work=$(realpath -m "${1:-build-take-back}")
suite=bookworm
chroot_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

step() { echo "== $(date -u +%T) $*"; }
fail() {
  echo "check-take-back: FAILED: $*" >&2
  exit 1
}

if ! command -v debootstrap >/dev/null; then
  step "Installing missing packages: debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
if [[ -z ${MIRROR:-} ]]; then
  MIRROR=$(apt-get indextargets --format '$(LABEL) $(CODENAME) $(REPO_URI)' 2>/dev/null |
    awk -v suite="$suite" '$1 == "Debian" && $2 == suite { print $3; exit }')
  MIRROR=${MIRROR:-http://deb.debian.org/debian/}
fi

# Nothing is mounted under the work folder outside run_in's namespaces, so
# removing it never reaches into the machine's /dev or /proc.
remove_tree() {
  if [[ -e $1 ]]; then
    if findmnt -rn -o TARGET | grep -q "^$1\(/\|$\)"; then
      fail "something is mounted under $1; unmount it first"
    fi
    rm -rf --one-file-system "$1"
  fi
}

# run_in ROOT USER COMMAND [ARG ...]: runs a command in a chroot as USER
# with a clean environment; /dev and /proc are mounted in a mount namespace
# of its own, so they go away with it.
run_in() {
  local root=$1 user=$2
  shift 2
  local home=/root
  if [[ $user != root ]]; then home=/home/$user; fi
  local environment=(HOME="$home" USER="$user" PATH="$chroot_path" LANG=C.UTF-8 TERM=dumb)
  local proxy
  for proxy in http_proxy https_proxy no_proxy; do
    if [[ -n ${!proxy:-} ]]; then environment+=("$proxy=${!proxy}"); fi
  done
  unshare --mount --propagation private -- bash -c '
    set -e
    root=$1
    shift
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    exec "$@"
  ' run_in "$root" chroot --userspec="$user:$user" "$root" env -i "${environment[@]}" "$@"
}

packages_of() {
  run_in "$1" root dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | LC_ALL=C sort
}
# The system's files and folders, less what apt, dpkg and the caches keep
# about themselves and what lives only while the system runs.
system_files() {
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
    -o -path ./run -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache/apt \
    -o -path ./var/cache/debconf -o -path ./var/log \) -prune -o -printf '%y %m %p\n' |
    LC_ALL=C sort)
}

# new_chroot NAME: a copy of the fresh minbase system with a user, the
# project's files, apt's package lists, and no service started by package
# installs.
new_chroot() {
  root=$work/$1
  remove_tree "$root"
  cp -a "$work/minbase" "$root"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  chroot "$root" useradd --create-home --shell /bin/bash newuser
  mkdir -p "$root/home/newuser/preschool-toys"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null --files-from=- --ignore-failed-read -cf - |
    tar -C "$root/home/newuser/preschool-toys" -xf -
  chroot "$root" chown -R newuser:newuser /home/newuser/preschool-toys
  run_in "$root" root apt-get update -qq </dev/null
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

step "Fresh Debian 12 minbase from $MIRROR into $work/minbase"
mkdir -p "$work"
remove_tree "$work/minbase"
debootstrap --variant=minbase "$suite" "$work/minbase" "$MIRROR" >"$work/debootstrap.log" 2>&1 ||
  fail "debootstrap failed, see $work/debootstrap.log"

installs=("--program-only" "")

# 1. Root.
new_chroot root-installs
snapshot root-before
for install in "${installs[@]}"; do
  step "root: scripts/install-deps.sh $install (log: $work/root-install.log)"
  run_in "$root" root bash -c "cd ~newuser/preschool-toys && scripts/install-deps.sh $install" \
    >>"$work/root-install.log" 2>&1 </dev/null || fail "install-deps.sh $install failed"
done
snapshot root-before-installed
step "root: scripts/remove-deps.sh -y (log: $work/root-remove.log)"
run_in "$root" root bash -c "cd ~newuser/preschool-toys && scripts/remove-deps.sh -y" \
  >"$work/root-remove.log" 2>&1 </dev/null || fail "remove-deps.sh failed, see $work/root-remove.log"
grep '^Taking back' "$work/root-remove.log" | cut -c1-200
snapshot root-after
compare root-before root-after
remove_tree "$root"

# 2. A user with sudo.
new_chroot sudo-installs
run_in "$root" root bash -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo' >/dev/null </dev/null
echo 'newuser ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newuser"
chmod 440 "$root/etc/sudoers.d/newuser"
snapshot sudo-before
for install in "${installs[@]}"; do
  step "user with sudo: scripts/install-deps.sh $install (log: $work/sudo-install.log)"
  run_in "$root" newuser bash -c "cd ~/preschool-toys && scripts/install-deps.sh $install" \
    >>"$work/sudo-install.log" 2>&1 </dev/null || fail "install-deps.sh $install failed"
done
snapshot sudo-before-installed
step "user with sudo: scripts/remove-deps.sh -y (log: $work/sudo-remove.log)"
run_in "$root" newuser bash -c "cd ~/preschool-toys && scripts/remove-deps.sh -y" \
  >"$work/sudo-remove.log" 2>&1 </dev/null || fail "remove-deps.sh failed, see $work/sudo-remove.log"
snapshot sudo-after
compare sudo-before sudo-after
remove_tree "$root"

# 3. A user without sudo, whose root runs the lines the user is given.
new_chroot root-runs-the-line
snapshot line-before
for install in "${installs[@]}"; do
  step "user without sudo: scripts/install-deps.sh $install, then root runs the line it gives"
  status=0
  run_in "$root" newuser bash -c "cd ~/preschool-toys && scripts/install-deps.sh $install" \
    >"$work/line-user.log" 2>&1 </dev/null || status=$?
  ((status != 0)) || fail "install-deps.sh $install installed without root"
  line=$(root_line "$work/line-user.log")
  echo "root runs: ${line:0:160}..."
  run_in "$root" root bash -c "export DEBIAN_FRONTEND=noninteractive && $line" \
    >>"$work/line-install.log" 2>&1 </dev/null || fail "the line for root failed, see $work/line-install.log"
done
snapshot line-before-installed
step "user without sudo: scripts/remove-deps.sh, then root runs the line it gives"
status=0
run_in "$root" newuser bash -c "cd ~/preschool-toys && scripts/remove-deps.sh" \
  >"$work/line-user.log" 2>&1 </dev/null || status=$?
((status != 0)) || fail "remove-deps.sh removed without root"
line=$(root_line "$work/line-user.log")
echo "root runs: ${line:0:160}..."
run_in "$root" root bash -c "export DEBIAN_FRONTEND=noninteractive && $line -y" \
  >"$work/line-remove.log" 2>&1 </dev/null || fail "the line for root failed, see $work/line-remove.log"
snapshot line-after
compare line-before line-after
remove_tree "$root"
remove_tree "$work/minbase"
echo "check-take-back: all checks passed"
