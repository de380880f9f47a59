# shellcheck shell=bash disable=SC2154 # check_name and work: set by the check
# What the checks in fresh Debian 12 systems (scripts/check-package.sh,
# scripts/check-take-back.sh) share: root, the tools on this machine, the
# mirror, the minbase system and copies of it, and commands run inside them.
# Sourced from the project's folder, after `set -euo pipefail`, with
# check_name (the check's name in its messages) and work (its folder) set.

source_dir=$PWD
suite=bookworm
chroot_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

step() { echo "== $(date -u +%T) $*"; }
fail() {
  echo "$check_name: FAILED: $*" >&2
  exit 1
}

# need_root [ARG ...]: ends the check, telling the line to run as root, when
# it does not run as root.
need_root() {
  if ((EUID != 0)); then
    echo "$0: needs root for debootstrap and chroot; as root, run: $source_dir/scripts/$check_name.sh $*" >&2
    exit 1
  fi
}

# install_host_tools PACKAGE ...: installs those that are missing on this
# machine, where the chroots are made and looked at from outside.
install_host_tools() {
  local package missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} > 0)); then
    step "Installing missing packages: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Nothing is mounted under the work folder outside chroot_command's namespaces, so
# removing it never reaches into the machine's /dev or /proc.
remove_tree() {
  if [[ -e $1 ]]; then
    if findmnt -rn -o TARGET | grep -q "^$1\(/\|$\)"; then
      fail "something is mounted under $1; unmount it first"
    fi
    rm -rf --one-file-system "$1"
  fi
}

# make_minbase: a fresh Debian 12 minbase system in $work/minbase, from
# MIRROR, by default the Debian mirror apt uses here for Debian 12 itself.
make_minbase() {
  if [[ -z ${MIRROR:-} ]]; then
    MIRROR=$(apt-get indextargets --format '$(LABEL) $(CODENAME) $(REPO_URI)' 2>/dev/null |
      awk -v suite="$suite" '$1 == "Debian" && $2 == suite { print $3; exit }')
    MIRROR=${MIRROR:-http://deb.debian.org/debian/}
  fi
  step "Fresh Debian 12 minbase from $MIRROR into $work/minbase"
  mkdir -p "$work"
  remove_tree "$work/minbase"
  debootstrap --variant=minbase "$suite" "$work/minbase" "$MIRROR" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed, see $work/debootstrap.log"
}

# chroot_command ROOT USER [VAR=value ...] COMMAND [ARG ...]
# Sets $command_line to run a command in a chroot as USER with a clean
# environment. /dev, /proc and, where x_sockets is yes, the X server's socket
# folder are mounted in a mount namespace of the command's own, so they go
# away with it, whatever happens. Each step execs the next, so started in the
# background, $! is the command itself.
chroot_command() {
  local root=$1 user=$2
  shift 2
  local home=/root
  if [[ $user != root ]]; then home=/home/$user; fi
  local environment=(HOME="$home" USER="$user" PATH="$chroot_path" LANG=C.UTF-8 TERM=dumb)
  local proxy
  for proxy in http_proxy https_proxy no_proxy; do
    if [[ -n ${!proxy:-} ]]; then environment+=("$proxy=${!proxy}"); fi
  done
  command_line=(unshare --mount --propagation private -- bash -c '
    set -e
    root=$1 x_sockets=$2
    shift 2
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    if [[ $x_sockets == yes && -d /tmp/.X11-unix ]]; then
      mkdir -p "$root/tmp/.X11-unix"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    exec "$@"
  ' chroot_command "$root" "${x_sockets:-no}" chroot --userspec="$user:$user" "$root" env -i "${environment[@]}" "$@")
}

# run_in ROOT USER [VAR=value ...] COMMAND [ARG ...]: runs it and waits.
run_in() {
  chroot_command "$@"
  "${command_line[@]}"
}

# new_chroot NAME: a copy of the fresh minbase system in $work/NAME, with a
# user of its own (newuser) and no service started by package installs.
new_chroot() {
  local root=$work/$1
  remove_tree "$root"
  cp -a "$work/minbase" "$root"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  chroot "$root" useradd --create-home --shell /bin/bash newuser
}

# copy_sources ROOT FOLDER USER: the project as it is in this working tree
# (tracked files and new ones that are not ignored, so no build folder comes
# along) into FOLDER of the chroot, owned by USER there.
copy_sources() {
  local root=$1 target=$1$2 user=$3
  mkdir -p "$target"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null --files-from=- --ignore-failed-read -cf - |
    tar -C "$target" -xf -
  chown -R "$(chroot "$root" id -u "$user"):$(chroot "$root" id -g "$user")" "$target"
}

# The system's files and folders with their types and modes, less what apt,
# dpkg and the caches keep about themselves and what lives only while the
# system runs.
system_files() {
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
    -o -path ./run -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache/apt \
    -o -path ./var/cache/debconf -o -path ./var/log \) -prune -o -printf '%y %m %p\n' |
    LC_ALL=C sort)
}
