#!/usr/bin/env bash
# Checks the Debian package the way a new user meets it, on fresh minimal
# Debian 12 systems (debootstrap --variant=minbase), and then with lintian:
#
#  1. Build chroot: a user without sudo runs ./build.sh package and must be
#     told in one line what to run as root; root then runs ./build.sh package,
#     which installs everything it needs itself and builds the .deb.
#  2. Install chroot, another fresh one: apt-get install of that .deb (its
#     Depends only, no Recommends); the menu entry, icon, metainfo and manual
#     page must be in place, and the menu entry's command, run by an ordinary
#     user on an X server (Xvfb on this machine), must show its window.
#  3. lintian -I on the .deb: any error or warning fails.
#
# Needs root (debootstrap, chroot, mounts) and the Debian mirror that apt uses
# here; takes a few minutes. Not part of ./build.sh test.
#
#   scripts/check-package.sh [WORK_FOLDER]     (default: build-check/)
#
# MIRROR=<url> overrides the mirror. The chroots are removed when every check
# passed and kept for a look when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if ((EUID != 0)); then
  echo "$0: needs root for debootstrap and chroot; as root, run: $source_dir/scripts/check-package.sh $*" >&2
  exit 1
fi

work=$(realpath -m "${1:-build-check}")
suite=bookworm
chroot_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
window_timeout=60

step() { echo "== $*"; }
fail() {
  echo "check-package: FAILED: $*" >&2
  exit 1
}

# Tools on this machine: the chroots are made and looked at from outside.
host_tools=(debootstrap lintian xvfb x11-utils desktop-file-utils appstream git)
missing=()
for package in "${host_tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  step "Installing missing packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Debian mirror apt uses here for Debian 12 itself.
if [[ -z ${MIRROR:-} ]]; then
  MIRROR=$(apt-get indextargets --format '$(LABEL) $(CODENAME) $(REPO_URI)' 2>/dev/null |
    awk -v suite="$suite" '$1 == "Debian" && $2 == suite { print $3; exit }')
  MIRROR=${MIRROR:-http://deb.debian.org/debian/}
fi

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

xvfb_pid=
app_pid=
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  if [[ -n $app_pid ]]; then stop "$app_pid"; fi
  if [[ -n $xvfb_pid ]]; then stop "$xvfb_pid"; fi
}
trap cleanup EXIT

# chroot_command ROOT USER [VAR=value ...] COMMAND [ARG ...]
# Sets $command_line to run a command in a chroot as USER with a clean
# environment. /dev, /proc and the X server's socket folder are mounted in a
# mount namespace of the command's own, so they go away with it, whatever
# happens. Each step execs the next, so started in the background, $! is the
# command itself.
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
    root=$1
    shift
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    if [[ -d /tmp/.X11-unix ]]; then
      mkdir -p "$root/tmp/.X11-unix"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    exec "$@"
  ' chroot_command "$root" chroot --userspec="$user:$user" "$root" env -i "${environment[@]}" "$@")
}

# run_in ROOT USER [VAR=value ...] COMMAND [ARG ...]: runs it and waits.
run_in() {
  chroot_command "$@"
  "${command_line[@]}"
}

# new_chroot NAME: a copy of the fresh minbase system, with a user of its own
# and no service started by package installs.
new_chroot() {
  local root=$work/$1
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

step "Fresh Debian 12 minbase from $MIRROR into $work/minbase"
mkdir -p "$work"
remove_tree "$work/minbase"
remove_tree "$work/build-root"
remove_tree "$work/install-root"
rm -f "$work"/*.deb "$work"/*.log "$work/display"
debootstrap --variant=minbase "$suite" "$work/minbase" "$MIRROR" >"$work/debootstrap.log" 2>&1 ||
  fail "debootstrap failed, see $work/debootstrap.log"

# 1. Building.
build_root=$work/build-root
new_chroot build-root
copy_sources "$build_root" /home/newuser/preschool-toys newuser
copy_sources "$build_root" /root/preschool-toys root

step "Build chroot: ./build.sh package as a user without sudo"
status=0
run_in "$build_root" newuser bash -c 'cd ~/preschool-toys && ./build.sh package' \
  >"$work/user-build.log" 2>&1 </dev/null || status=$?
cat "$work/user-build.log"
if ((status == 0)); then
  fail "a user without sudo built the package on a system that lacks its build tools"
fi
last_line=$(tail -n 1 "$work/user-build.log")
if [[ $last_line != *"as root, run: apt-get update && apt-get install -y --no-install-recommends "*" file" ]]; then
  fail "the last line does not say what to run as root, nor name file: $last_line"
fi

step "Build chroot: ./build.sh package as root (log: $work/build.log)"
run_in "$build_root" root bash -c 'cd ~/preschool-toys && ./build.sh package' \
  >"$work/build.log" 2>&1 </dev/null || {
  tail -n 40 "$work/build.log"
  fail "./build.sh package failed"
}
grep -F 'Package: ' "$work/build.log"
deb_in_root=$(sed -n 's/^Package: //p' "$work/build.log" | tail -n 1)
[[ -n $deb_in_root && -f $build_root$deb_in_root ]] || fail "build.sh package named no .deb that exists"
deb=$work/$(basename "$deb_in_root")
cp "$build_root$deb_in_root" "$deb"

# 2. Installing.
install_root=$work/install-root
new_chroot install-root
cp "$deb" "$install_root/tmp/"
step "Install chroot: apt-get install ./$(basename "$deb") (log: $work/install.log)"
run_in "$install_root" root bash -c "apt-get update -qq && cd /tmp &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ./$(basename "$deb")" \
  >"$work/install.log" 2>&1 </dev/null || {
  tail -n 40 "$work/install.log"
  fail "apt-get install failed"
}
run_in "$install_root" root dpkg-query -W -f='${Package} ${Version} ${Status}\n' preschool-toys

app_id=io.github.preschooltoys.Project1
desktop=$install_root/usr/share/applications/$app_id.desktop
for file in "$desktop" \
  "$install_root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "$install_root/usr/share/metainfo/$app_id.metainfo.xml" \
  "$install_root/usr/share/man/man1/Project1.1.gz" \
  "$install_root/usr/share/doc/preschool-toys/copyright" \
  "$install_root/usr/share/doc/preschool-toys/changelog.gz"; do
  [[ -f $file ]] || fail "not installed: ${file#"$install_root"}"
done
desktop-file-validate "$desktop" 2>&1 | grep . && fail "desktop-file-validate has something to say"
appstreamcli validate --no-net --strict "$install_root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate"
# The menu runs the entry's Exec line, less its field codes.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1 | sed 's/ *%[fFuUdDnNickvm]//g')
[[ -n $exec_line ]] || fail "the desktop entry has no Exec line"
run_in "$install_root" newuser sh -c "command -v ${exec_line%% *}" >/dev/null ||
  fail "the menu's command ${exec_line%% *} is not on the PATH"

step "Install chroot: the menu's command ($exec_line) on an X server"
# -displayfd: Xvfb picks a free display and writes its number.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  if grep -qx '[0-9]\+' "$work/display" 2>/dev/null; then break; fi
  sleep 0.1
done
grep -qx '[0-9]\+' "$work/display" 2>/dev/null || fail "Xvfb did not start, see $work/xvfb.log"
display=:$(head -n 1 "$work/display")
chroot_command "$install_root" newuser DISPLAY="$display" sh -c "exec $exec_line"
"${command_line[@]}" >"$work/app.log" 2>&1 </dev/null &
app_pid=$!

window=
for ((i = 0; i < window_timeout * 2; i++)); do
  kill -0 "$app_pid" 2>/dev/null || {
    cat "$work/app.log"
    fail "$exec_line ended before its window appeared"
  }
  # Top-level windows whose WM_CLASS instance is the program's name.
  for id in $(DISPLAY=$display xwininfo -root -children | awk '/\("Project1" / { print $1 }'); do
    if DISPLAY=$display xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      window=$id
      break 2
    fi
  done
  sleep 0.5
done
[[ -n $window ]] || {
  cat "$work/app.log"
  fail "no window of Project1 appeared within ${window_timeout}s"
}
DISPLAY=$display xwininfo -id "$window" | grep -E 'xwininfo:|Width|Height|Map State'
# The window is the started program's own, so stopping $app_pid stops it.
window_pid=$(DISPLAY=$display xprop -id "$window" _NET_WM_PID | sed -n 's/.* = //p')
[[ $window_pid == "$app_pid" ]] || fail "the window belongs to process ${window_pid:-?}, not to $app_pid"
sleep 2
kill -0 "$app_pid" 2>/dev/null || fail "Project1 ended right after showing its window"
stop "$app_pid"
app_pid=
stop "$xvfb_pid"
xvfb_pid=

# 3. lintian, as an ordinary user, as it wants to be run.
step "lintian -I $(basename "$deb")"
lintian_dir=$(mktemp -d)
chmod 755 "$lintian_dir"
cp "$deb" "$lintian_dir/"
chmod 644 "$lintian_dir/$(basename "$deb")"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$lintian_dir" \
  lintian -I --tag-display-limit 0 --fail-on error,warning "$lintian_dir/$(basename "$deb")" || status=$?
rm -rf "$lintian_dir"
((status == 0)) || fail "lintian reports an error or a warning"

remove_tree "$build_root"
remove_tree "$install_root"
remove_tree "$work/minbase"
echo "check-package: all checks passed for $deb"
