#!/usr/bin/env bash
# Takes back the Debian packages that scripts/install-deps.sh installed
# (./build.sh run, test, bench, package, tarball), with everything apt
# brought along with them, so the system has the packages it had before.
#
# apt's history (Dir::Log::History, with its rotated copies) names every
# package each install brought, whether asked for or pulled in. The installs
# taken back are those of install-deps.sh: apt-get install
# --no-install-recommends of packages on its lists only, run by it through
# sudo or as root, or by root from the line it prints for a user without
# sudo. A package a later install brought again, or one that is no longer
# installed, stays out. apt-get purge then shows what goes and asks first;
# when it would also take a package that is not one of these (one you
# installed since that needs some of them), nothing is removed and the
# script says which.
#
#   scripts/remove-deps.sh [-y]      -y: apt-get does not ask
set -euo pipefail
cd "$(dirname "$0")"

assume_yes=()
if [[ ${1:-} == -y ]]; then assume_yes=(-y); fi

declare -A ours=()
while IFS= read -r package; do ours[$package]=1; done < <(./install-deps.sh --list)

eval "$(apt-config shell history_file Dir::Log::History/f)"
history_file=${history_file:-/var/log/apt/history.log}
# Oldest first: history.log.N.gz ... history.log.1.gz, then history.log.
history_files=()
while IFS= read -r file; do history_files+=("$file"); done < <(
  for file in "$history_file".*; do
    if [[ -f $file && ${file#"$history_file".} =~ ^([0-9]+) ]]; then
      echo "${BASH_REMATCH[1]} $file"
    fi
  done | sort -rn | cut -d' ' -f2-)
if [[ -f $history_file ]]; then history_files+=("$history_file"); fi

# Package names of an "Install:" field: "name:arch (version[, automatic]), ...".
installed_names() {
  sed -e 's/ ([^)]*)//g' -e 's/, /\n/g' <<<"$1" | sed 's/:.*//'
}

# An install of install-deps.sh: apt-get install, --no-install-recommends,
# and only packages of its lists.
is_ours() {
  local words word recommends=no
  read -r -a words <<<"$1"
  [[ ${words[0]##*/} == apt-get && ${words[1]:-} == install ]] || return 1
  for word in "${words[@]:2}"; do
    if [[ $word == --no-install-recommends ]]; then
      recommends=yes
    elif [[ $word != -* && -z ${ours[$word]:-} ]]; then
      return 1
    fi
  done
  [[ $recommends == yes ]]
}

declare -A brought=()
commandline=
while IFS= read -r line; do
  case $line in
    Start-Date:*) commandline= ;;
    Commandline:\ *) commandline=${line#Commandline: } ;;
    Install:\ *)
      while IFS= read -r package; do
        if is_ours "$commandline"; then
          brought[$package]=1
        else
          unset "brought[$package]"
        fi
      done < <(installed_names "${line#Install: }")
      ;;
  esac
done < <(if ((${#history_files[@]} > 0)); then zcat -f -- "${history_files[@]}"; fi)

packages=()
for package in "${!brought[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed$'; then
    packages+=("$package")
  fi
done
if ((${#packages[@]} == 0)); then
  echo "Nothing to take back: no package that install-deps.sh installed is installed."
  exit 0
fi
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | LC_ALL=C sort)

# What apt-get would purge, beyond these.
declare -A taking=()
for package in "${packages[@]}"; do taking[$package]=1; done
others=()
while IFS= read -r package; do
  if [[ -z ${taking[$package]:-} ]]; then others+=("$package"); fi
done < <(apt-get -s purge "${packages[@]}" | sed -n 's/^Purg \([^ :]*\).*/\1/p')
if ((${#others[@]} > 0)); then
  echo "$0: removing the ${#packages[@]} packages install-deps.sh installed would also remove ${others[*]}," \
    "installed since, which need some of them; remove those first, or keep these" >&2
  exit 1
fi

echo "Taking back ${#packages[@]} packages: ${packages[*]}"
if ((EUID == 0)); then
  DEBIAN_FRONTEND=noninteractive apt-get purge "${assume_yes[@]}" "${packages[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -v; then
  sudo env DEBIAN_FRONTEND=noninteractive apt-get purge "${assume_yes[@]}" "${packages[@]}"
else
  echo "$0: needs root; as root, run: apt-get purge ${packages[*]}" >&2
  exit 1
fi
