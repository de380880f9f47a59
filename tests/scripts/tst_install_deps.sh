#!/usr/bin/env bash
# Drives scripts/install-deps.sh against stand-ins for dpkg-query, apt-get and
# sudo, and checks who installs what: root directly, a user through sudo, and
# a user without sudo (missing or refused) gets one line saying what to run
# as root, and nothing is installed.
# Also checks that its list for the Debian package's build holds every
# Build-Depends of debian/control, so ./build.sh package finds them all.
#   tests/scripts/tst_install_deps.sh <path to install-deps.sh> <path to debian/control>
# Run as root, it checks the root case too and runs the user cases as nobody.
set -euo pipefail

script=${1:?usage: $0 <path to install-deps.sh> <path to debian/control>}
control=${2:?usage: $0 <path to install-deps.sh> <path to debian/control>}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$script" "$work/install-deps.sh"
chmod 755 "$work/install-deps.sh"

# Only these tools are on the script's PATH, so a sudo on this machine is
# never found by accident.
mkdir "$work/tools"
for tool in bash env grep cat; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

# dpkg-query: a package counts as installed when it is named in $work/installed.
mkdir "$work/stubs"
cat >"$work/stubs/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package=${!#}
if grep -qx -- "$package" "$STUB_DIR/installed"; then
  printf 'install ok installed'
else
  exit 1
fi
EOF
# apt-get: writes down who ran it, its front end and its arguments.
cat >"$work/stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "uid=$EUID sudo=${STUB_VIA_SUDO:-no} frontend=${DEBIAN_FRONTEND:-unset} $*" >>"$STUB_DIR/apt-log"
EOF
# sudo that lets the user through: like the real one it starts the command
# with a clean environment.
mkdir "$work/sudo-ok"
cat >"$work/sudo-ok/sudo" <<'EOF'
#!/usr/bin/env bash
if [[ $1 == -v ]]; then exit 0; fi
exec env -i PATH="$PATH" STUB_DIR="$STUB_DIR" STUB_VIA_SUDO=yes "$@"
EOF
# sudo that refuses the user.
mkdir "$work/sudo-refused"
cat >"$work/sudo-refused/sudo" <<'EOF'
#!/usr/bin/env bash
echo "Sorry, user $(id -un 2>/dev/null || echo someone) may not run sudo on this host." >&2
exit 1
EOF
chmod 755 "$work"/stubs/* "$work"/sudo-ok/sudo "$work"/sudo-refused/sudo "$work"/tools "$work"/stubs \
  "$work"/sudo-ok "$work"/sudo-refused

# shellcheck source=tests/scripts/cases.sh
source "$(dirname "$0")/cases.sh"

# The script's arguments: packages a b c asked for on top of its own list.
script_args=(a b c)

# run_case NAME AS(root|user) SUDO(none|ok|refused) INSTALLED...
# Runs the script with $script_args (packages a b c asked for) and INSTALLED already there;
# leaves its exit code, stdout, stderr and apt-get log in $status, $out, $err, $log.
run_case() {
  case_name=$1
  local as=$2 sudo=$3
  shift 3
  local dir="$work/case"
  rm -rf "$dir"
  mkdir "$dir"
  printf '%s\n' "$@" >"$dir/installed"
  : >"$dir/apt-log"
  chmod 777 "$dir"
  chmod 666 "$dir/installed" "$dir/apt-log"
  local path="$work/stubs"
  if [[ $sudo != none ]]; then
    path="$work/sudo-$sudo:$path"
  fi
  path="$path:$work/tools"
  local run=()
  if [[ $as == user ]] && ((EUID == 0)); then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  status=0
  "${run[@]}" env -i PATH="$path" STUB_DIR="$dir" HOME="$dir" \
    "$work/tools/bash" "$work/install-deps.sh" "${script_args[@]}" >"$dir/out" 2>"$dir/err" </dev/null ||
    status=$?
  out=$(cat "$dir/out")
  err=$(cat "$dir/err")
  log=$(cat "$dir/apt-log")
}

# The script's lists, each one line: program_packages=(...) and so on.
eval "$(grep -E '^(program|package|test)_packages=\(' "$script")"
for list in program_packages package_packages test_packages; do
  eval "count=\${#$list[@]}"
  if ((count == 0)); then
    echo "FAIL: no $list list found in $script" >&2
    exit 1
  fi
done
# The packages the script always wants are installed, so only a b c may be missing.
always=("${program_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")

expect_hint_only() {
  if ((status == 0)); then fail "exited 0"; fi
  if [[ -n $log ]]; then fail "apt-get ran: $log"; fi
  local last
  last=$(tail -n 1 <<<"$err")
  if [[ $last != *"as root, run: apt-get update && apt-get install -y --no-install-recommends b c" ]]; then
    fail "last line of stderr does not say what to run as root: $last"
  fi
}

# Nothing missing: nothing is run, whoever asks.
run_case "nothing missing" user none "${always[@]}" a b c
if ((status != 0)) || [[ -n $log || -n $out || -n $err ]]; then
  fail "status $status, apt-get log '$log', output '$out$err'"
fi
end_case

# A user without sudo: one line, nothing installed.
run_case "user, no sudo" user none "${always[@]}" a
expect_hint_only
if [[ $(wc -l <<<"$err") != 1 ]]; then fail "more than one line on stderr: $err"; fi
if [[ $err != *"scripts/remove-deps.sh takes them back"* ]]; then fail "does not say what takes them back: $err"; fi
end_case

# A user whom sudo refuses: sudo's own line, then the hint.
run_case "user, sudo refused" user refused "${always[@]}" a
expect_hint_only
if [[ $err != *"may not run sudo"* ]]; then fail "sudo's own message is gone: $err"; fi
end_case

# A user with sudo: apt-get runs through it, non-interactive even though sudo
# clears the environment.
run_case "user, sudo" user ok "${always[@]}" a
if ((status != 0)); then fail "exited $status: $err"; fi
expected="sudo=yes frontend=noninteractive install -y -qq --no-install-recommends b c"
if ! grep -q -- "sudo=yes .*update" <<<"$log"; then fail "no apt-get update through sudo: $log"; fi
if ! grep -qF -- "$expected" <<<"$log"; then fail "install not as expected ($expected): $log"; fi
if [[ $out != "Installing missing packages (scripts/remove-deps.sh takes them back): b c" ]]; then
  fail "does not say what it installs and what takes it back: $out"
fi
end_case

# Root: apt-get runs directly, sudo is neither needed nor present.
if ((EUID == 0)); then
  run_case "root, no sudo" root none "${always[@]}" a
  if ((status != 0)); then fail "exited $status: $err"; fi
  expected="uid=0 sudo=no frontend=noninteractive install -y -qq --no-install-recommends b c"
  if ! grep -q -- "uid=0 sudo=no .*update" <<<"$log"; then fail "no apt-get update as root: $log"; fi
  if ! grep -qF -- "$expected" <<<"$log"; then fail "install not as expected ($expected): $log"; fi
  end_case
else
  echo "root case left out: not running as root"
fi

# The program's list alone, and the package build's: each what it names and
# nothing of the lists after it.
script_args=(--program-only a)
run_case "program only" user ok
if ((status != 0)); then fail "exited $status: $err"; fi
expected="sudo=yes frontend=noninteractive install -y -qq --no-install-recommends ${program_packages[*]} a"
if ! grep -q -- "$expected\$" <<<"$log"; then fail "install not as expected ($expected): $log"; fi
end_case

script_args=(--package a)
run_case "package build" user ok
if ((status != 0)); then fail "exited $status: $err"; fi
expected="sudo=yes frontend=noninteractive install -y -qq --no-install-recommends ${program_packages[*]} ${package_packages[*]} a"
if ! grep -q -- "$expected\$" <<<"$log"; then fail "install not as expected ($expected): $log"; fi
end_case
script_args=(a b c)

# Every Build-Depends of debian/control (less its versions, architectures
# and build profiles) is on the package build's list; debhelper-compat comes
# with debhelper.
case_name="Build-Depends on the package build's list"
mapfile -t build_depends < <(
  sed -n '/^Build-Depends:/,/^[^ ]/{/^Build-Depends:/{s/^Build-Depends://;p;d};/^ /p}' "$control" |
    tr ',' '\n' | sed 's/([^)]*)//g; s/<[^>]*>//g; s/\[[^]]*\]//g; s/[[:space:]]//g' | grep -v '^$')
if ((${#build_depends[@]} == 0)); then fail "no Build-Depends found in $control"; fi
for dependency in "${build_depends[@]}"; do
  if [[ $dependency == debhelper-compat ]]; then dependency=debhelper; fi
  if [[ " ${program_packages[*]} ${package_packages[*]} " != *" $dependency "* ]]; then
    fail "$dependency is in Build-Depends but not on the package build's list"
  fi
done
end_case

end_cases
