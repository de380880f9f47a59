#!/usr/bin/env bash
# Checks the Debian packages the way a new user and a build machine meet
# them, on fresh minimal Debian 12 systems (debootstrap --variant=minbase),
# and with lintian:
#
#  1. Source chroot: a user without sudo runs ./build.sh package and must be
#     told in one line what to run as root; root then runs ./build.sh
#     package, which installs what it needs itself and builds the source
#     package and the binary ones.
#  2. Build chroot, another fresh one, given the source package alone (the
#     .dsc and the tarballs it names): apt-get build-dep installs its
#     Build-Depends, then an ordinary user unpacks it with dpkg-source and
#     builds it with dpkg-buildpackage, as a build machine does. Its binary
#     packages must be the same, byte for byte, as those of step 1: another
#     folder, another user and another time make no difference.
#  3. Install chroot, another fresh one: apt-get install of the .deb (its
#     Depends only, no Recommends). The menu entry, icons, metainfo and
#     manual page must be in place, and the menu entry's command, run by an
#     ordinary user on an X server (Xvfb on this machine), must show its
#     window with the entry's window class and the installed icon. Then
#     apt-get remove, purge and autoremove --purge must leave the system's
#     files as they were before the install.
#  4. lintian --pedantic -I -E on the .changes of step 1 (source and binary
#     packages): any line it writes, at any level, fails, but for the tags
#     in accepted_tags below (docs/packaging.md says why).
#
# Needs root (debootstrap, chroot, mounts) and the Debian mirror that apt uses
# here; takes a few minutes. Not part of ./build.sh test.
#
#   scripts/check-package.sh [WORK_FOLDER]     (default: build-check/)
#
# MIRROR=<url> overrides the mirror; JOBS=<n> how many compile jobs run at
# once. The chroots are removed when every check passed and kept for a look
# when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
check_name=check-package
work=$(realpath -m "${1:-build-check}")
x_sockets=yes # the menu's command shows its window on Xvfb here
# shellcheck source=scripts/lib/chroot.sh
source scripts/lib/chroot.sh
need_root "$@"

window_timeout=60
jobs=${JOBS:-$(nproc)}
app_id=io.github.preschooltoys.Project1
component_id=io.github.preschooltoys.project1

# What lintian may say, line for line, at any level: the tags that cannot be
# mended here, where they point (docs/packaging.md says why).
accepted_tags=(
  'W: preschool-toys: initial-upload-closes-no-bugs [usr/share/doc/preschool-toys/changelog.Debian.gz:1]'
  'I: preschool-toys source: debian-watch-file-is-missing'
  'I: preschool-toys: hardening-no-fortify-functions [usr/bin/Project1]'
  'P: preschool-toys source: no-homepage-field'
  'X: preschool-toys source: upstream-metadata-file-is-missing'
  'X: preschool-toys source: very-long-line-length-in-source-file 676 > 512 [fuzz/corpus/fuzz_record_box_index/random_6:3]'
)

install_host_tools debootstrap lintian xvfb x11-utils desktop-file-utils appstream dpkg-dev binutils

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

mkdir -p "$work"
for folder in source-root build-root install-root packages; do
  remove_tree "$work/$folder"
done
rm -f "$work"/*.log "$work/display"
make_minbase

# 1. The source package and the binary ones, as a new user makes them.
source_root=$work/source-root
new_chroot source-root
copy_sources "$source_root" /home/newuser/preschool-toys newuser
copy_sources "$source_root" /root/preschool-toys root

step "Source chroot: ./build.sh package as a user without sudo"
status=0
run_in "$source_root" newuser bash -c 'cd ~/preschool-toys && ./build.sh package' \
  >"$work/user-build.log" 2>&1 </dev/null || status=$?
cat "$work/user-build.log"
if ((status == 0)); then
  fail "a user without sudo built the packages on a system that lacks their build tools"
fi
last_line=$(tail -n 1 "$work/user-build.log")
if [[ $last_line != *"as root, run: apt-get update && apt-get install -y --no-install-recommends "*" debhelper "*" groff-base" ]]; then
  fail "the last line does not say what to run as root for the package build: $last_line"
fi

step "Source chroot: ./build.sh package as root (log: $work/source-build.log)"
run_in "$source_root" root env JOBS="$jobs" bash -c 'cd ~/preschool-toys && ./build.sh package' \
  >"$work/source-build.log" 2>&1 </dev/null || {
  tail -n 40 "$work/source-build.log"
  fail "./build.sh package failed"
}
sed -n '/^Packages in /,$p' "$work/source-build.log"
changes_in_root=$(sed -n 's/^Changes: //p' "$work/source-build.log" | tail -n 1)
[[ -n $changes_in_root && -f $source_root$changes_in_root ]] ||
  fail "build.sh package named no .changes that exists"
packages=$work/packages
mkdir -p "$packages"
cp "$(dirname "$source_root$changes_in_root")"/*.{dsc,xz,deb,buildinfo,changes} "$packages/"
changes=$packages/$(basename "$changes_in_root")
dsc=$(echo "$packages"/*.dsc)
deb=$(echo "$packages"/preschool-toys_*.deb)
dbgsym=$(echo "$packages"/preschool-toys-dbgsym_*.deb)
[[ -f $dsc && -f $deb && -f $dbgsym ]] || fail "no .dsc, .deb and -dbgsym .deb in $packages: $(ls "$packages")"

step "The debug symbols package holds the program's debug information"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked/deb"
dpkg-deb -x "$dbgsym" "$unpacked/dbgsym"
build_id=$(readelf -n "$unpacked/deb/usr/bin/Project1" 2>/dev/null | sed -n 's/^ *Build ID: //p')
debug_file=$unpacked/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[[ -n $build_id && -f $debug_file ]] || fail "no debug file for build id ${build_id:-?} in $(basename "$dbgsym")"
# objdump, since readelf on a debug file looks for the program interpreter
# that only the program holds, and says so as an error.
objdump -h "$debug_file" | grep -q ' \.debug_info ' || fail "$debug_file has no .debug_info"
echo "build id $build_id: $(basename "$dbgsym") has its debug information"
rm -rf "$unpacked"

# 2. The source package alone, built as a build machine builds it.
build_root=$work/build-root
new_chroot build-root
mkdir -p "$build_root/home/newuser/source"
for file in "$dsc" $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]\+ //p' "$dsc"); do
  cp "$(dirname "$dsc")/$(basename "$file")" "$build_root/home/newuser/source/"
done
chroot "$build_root" chown -R newuser:newuser /home/newuser/source
ls "$build_root/home/newuser/source"
step "Build chroot: apt-get build-dep of $(basename "$dsc") (log: $work/build-dep.log)"
run_in "$build_root" root bash -c "apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends /home/newuser/source/$(basename "$dsc")" \
  >"$work/build-dep.log" 2>&1 </dev/null || {
  tail -n 40 "$work/build-dep.log"
  fail "apt-get build-dep failed"
}
step "Build chroot: dpkg-source -x and dpkg-buildpackage -b as a user (log: $work/dsc-build.log)"
run_in "$build_root" newuser bash -c "cd ~/source && dpkg-source -x $(basename "$dsc") tree &&
  cd tree && dpkg-buildpackage -b --no-sign -j$jobs" >"$work/dsc-build.log" 2>&1 </dev/null || {
  tail -n 40 "$work/dsc-build.log"
  fail "the build from the source package failed"
}
for package in "$deb" "$dbgsym"; do
  rebuilt=$build_root/home/newuser/source/$(basename "$package")
  [[ -f $rebuilt ]] || fail "the build from the source package made no $(basename "$package")"
  cmp "$package" "$rebuilt" || fail "$(basename "$package") differs between the two builds"
done
echo "both builds made the same $(basename "$deb") and $(basename "$dbgsym")"

# 3. Installing, running, removing.
install_root=$work/install-root
new_chroot install-root
cp "$deb" "$install_root/tmp/"
run_in "$install_root" root apt-get update -qq </dev/null
system_files "$install_root" >"$work/files-before.txt"
step "Install chroot: apt-get install ./$(basename "$deb") (log: $work/install.log)"
run_in "$install_root" root bash -c "cd /tmp &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ./$(basename "$deb")" \
  >"$work/install.log" 2>&1 </dev/null || {
  tail -n 40 "$work/install.log"
  fail "apt-get install failed"
}
run_in "$install_root" root dpkg-query -W -f='${Package} ${Version} ${Status}\n' preschool-toys

desktop=$install_root/usr/share/applications/$app_id.desktop
installed_files=("$desktop" "$install_root/usr/share/icons/hicolor/scalable/apps/$app_id.svg")
for size in 16 22 24 32 48 64 128 256; do
  installed_files+=("$install_root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
installed_files+=(
  "$install_root/usr/share/metainfo/$component_id.metainfo.xml"
  "$install_root/usr/share/man/man1/Project1.1.gz"
  "$install_root/usr/share/doc/preschool-toys/copyright"
  "$install_root/usr/share/doc/preschool-toys/changelog.Debian.gz")
for file in "${installed_files[@]}"; do
  [[ -f $file ]] || fail "not installed: ${file#"$install_root"}"
done
desktop-file-validate "$desktop" 2>&1 | grep . && fail "desktop-file-validate has something to say"
appstreamcli validate --no-net --pedantic "$install_root/usr/share/metainfo/$component_id.metainfo.xml" |
  grep -v 'Validation was successful' | grep . && fail "appstreamcli validate has something to say"
# The menu runs the entry's Exec line, less its field codes.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1 | sed 's/ *%[fFuUdDnNickvm]//g')
[[ -n $exec_line ]] || fail "the desktop entry has no Exec line"
run_in "$install_root" newuser sh -c "command -v ${exec_line%% *}" >/dev/null ||
  fail "the menu's command ${exec_line%% *} is not on the PATH"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wm_class ]] || fail "the desktop entry has no StartupWMClass"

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
class=$(DISPLAY=$display xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
echo "WM_CLASS $class"
[[ $class == "\"Project1\", \"$wm_class\"" ]] || fail "the window's class is not the entry's StartupWMClass $wm_class"
# Qt without its SVG plugin (not installed here) has only the PNGs to draw
# the window's icon with, so its sizes are those of the installed theme.
# _NET_WM_ICON holds width, height and that many pixels, for each size; the
# eight take some 90,700 values, past xprop's default cut at 62,500, so it is
# read whole. Each size must be there once, and no other.
expected_sizes=$(for size in 16 22 24 32 48 64 128 256; do echo "${size}x$size"; done)
icon_sizes=
for ((i = 0; i < 20; i++)); do
  icon_sizes=$(DISPLAY=$display xprop -len 100000000 -id "$window" -notype 32c _NET_WM_ICON |
    awk -F', *' '/=/ { sub(/^[^=]*= */, ""); $0 = $0; for (i = 1; i < NF; i += 2 + $i * $(i + 1)) printf "%sx%s\n", $i, $(i + 1) }')
  if [[ -n $icon_sizes ]]; then break; fi
  sleep 0.25
done
echo "window icon sizes: ${icon_sizes//$'\n'/ }"
[[ $(sort -n <<<"$icon_sizes") == "$expected_sizes" ]] ||
  fail "the window's icon is not the installed one, each size once"
sleep 2
kill -0 "$app_pid" 2>/dev/null || fail "Project1 ended right after showing its window"
stop "$app_pid"
app_pid=
stop "$xvfb_pid"
xvfb_pid=

# apt-get knows a package that came from a file only while it is installed,
# so dpkg purges it.
step "Install chroot: apt-get remove, dpkg --purge, apt-get autoremove --purge (log: $work/remove.log)"
run_in "$install_root" root bash -c 'export DEBIAN_FRONTEND=noninteractive &&
  apt-get remove -y preschool-toys && dpkg --purge preschool-toys &&
  apt-get autoremove --purge -y' >"$work/remove.log" 2>&1 </dev/null || {
  tail -n 40 "$work/remove.log"
  fail "removing the package failed"
}
if run_in "$install_root" root dpkg-query -W -f='${Status}\n' preschool-toys 2>/dev/null | grep -qv '^unknown ok not-installed$'; then
  fail "dpkg still knows preschool-toys after the purge"
fi
system_files "$install_root" >"$work/files-after.txt"
diff -u "$work/files-before.txt" "$work/files-after.txt" >"$work/files-left.diff" || {
  head -n 60 "$work/files-left.diff"
  fail "the purge did not leave the system as it was (see $work/files-left.diff)"
}
echo "the system's files are as before the install"

# 4. lintian, as an ordinary user, as it wants to be run.
step "lintian --pedantic -I -E $(basename "$changes")"
lintian_dir=$(mktemp -d)
chmod 755 "$lintian_dir"
cp "$packages"/* "$lintian_dir/"
chmod 644 "$lintian_dir"/*
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$lintian_dir" \
  lintian --pedantic -I -E --tag-display-limit 0 "$lintian_dir/$(basename "$changes")" \
  >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
rm -rf "$lintian_dir"
# Any other line, of any level (error, warning, info, pedantic, experimental,
# classification, override), fails.
unaccepted=$(grep -vxF -f <(printf '%s\n' "${accepted_tags[@]}") "$work/lintian.log" | grep . || true)
[[ -z $unaccepted ]] || fail "lintian says what docs/packaging.md does not list: $unaccepted"
remove_tree "$source_root"
remove_tree "$build_root"
remove_tree "$install_root"
remove_tree "$work/minbase"
echo "check-package: all checks passed; the packages are in $packages"
