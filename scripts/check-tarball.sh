#!/usr/bin/env bash
# Checks that the upstream tarball (./build.sh tarball) is the same, byte for
# byte, from every checkout of the same commit, and holds the files git tracks
# less debian/:
#
#  - a fresh clone of the tree's commit, with git, and with git off the PATH
#    (as on a system without git);
#  - the tree itself as it is, after whatever was built or run in it, with
#    git and with git off the PATH.
#
# The clone's tarball and the tree's must be the same when the tree's tracked
# files are as committed; when they are not, the tree's two tarballs must
# still be the same.
#
#   scripts/check-tarball.sh [TREE [WORK_FOLDER]]
#
# TREE defaults to this script's project, WORK_FOLDER to a new temporary
# folder, removed at the end.
set -euo pipefail

tree=$(realpath "${1:-$(dirname "$0")/..}")
if [[ -n ${2:-} ]]; then
  work=$(realpath -m "$2")
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

fail() {
  echo "check-tarball: FAILED: $*" >&2
  exit 1
}

# Every command on the PATH but git's: the first of each name, as the shell
# would find it.
mkdir "$work/no-git"
declare -A taken=()
IFS=: read -r -a path_folders <<<"$PATH"
for folder in "${path_folders[@]}"; do
  [[ -d $folder ]] || continue
  commands=()
  for command in "$folder"/*; do
    name=${command##*/}
    if [[ $name == git || $name == git-* || -n ${taken[$name]:-} ]]; then continue; fi
    if [[ -f $command && -x $command ]]; then
      taken[$name]=1
      commands+=("$command")
    fi
  done
  if ((${#commands[@]} > 0)); then ln -s -t "$work/no-git" -- "${commands[@]}"; fi
done
if PATH=$work/no-git command -v git >/dev/null; then fail "git is still on the PATH made without it"; fi

# tarball NAME FOLDER [no-git]: ./build.sh tarball in FOLDER, into $work/NAME.
tarball() {
  local name=$1 folder=$2 search=$PATH
  if [[ ${3:-} == no-git ]]; then search=$work/no-git; fi
  (cd "$folder" && PATH=$search ./build.sh tarball "$work/$name" >"$work/$name.log" 2>&1) || {
    cat "$work/$name.log" >&2
    fail "./build.sh tarball failed in $folder${3:+ without git}"
  }
  local made=("$work/$name"/*.orig.tar.xz)
  [[ ${#made[@]} == 1 && -f ${made[0]} ]] || fail "./build.sh tarball made no tarball in $work/$name"
  echo "${made[0]}"
}

# same A B WHAT: the two tarballs are the same bytes, or what lies between them.
same() {
  if ! cmp -s "$1" "$2"; then
    diff <(tar -tvf "$1") <(tar -tvf "$2") >&2 || true
    fail "$3: $(stat -c %s "$1") bytes against $(stat -c %s "$2")"
  fi
}

commit=$(git -C "$tree" rev-parse HEAD)
git clone --quiet --no-checkout "$tree" "$work/clone"
git -C "$work/clone" checkout --quiet --detach "$commit"

clone_git=$(tarball clone-git "$work/clone")
clone_no_git=$(tarball clone-no-git "$work/clone" no-git)
tree_git=$(tarball tree-git "$tree")
tree_no_git=$(tarball tree-no-git "$tree" no-git)

# What the tarball holds is what the commit tracks, debian/ aside.
prefix=$(tar -tf "$clone_git" | sed -n '1s|/.*||p')
diff <(git -C "$work/clone" ls-files | grep -v '^debian/' | LC_ALL=C sort) \
  <(tar -tf "$clone_git" | sed "s|^$prefix/||" | LC_ALL=C sort) >&2 ||
  fail "the fresh clone's tarball does not hold the files git tracks (less debian/)"

same "$clone_git" "$clone_no_git" "a fresh clone makes another tarball without git"
untracked=$(git -C "$tree" ls-files --others --exclude-standard | tr '\n' ' ')
same "$tree_git" "$tree_no_git" "$tree makes another tarball without git${untracked:+ (neither tracked nor ignored: $untracked- git add them, or ignore them in .gitignore)}"
if [[ -z $(git -C "$tree" status --porcelain --untracked-files=no) ]]; then
  same "$clone_git" "$tree_git" "$tree makes another tarball than a fresh clone of its commit"
  echo "check-tarball: one tarball from a fresh clone and from $tree, with git and without:" \
    "$(stat -c %s "$clone_git") bytes, sha256 $(sha256sum "$clone_git" | cut -d' ' -f1)"
else
  echo "check-tarball: $tree has changes not committed, so only its own two tarballs were compared:" \
    "$(stat -c %s "$tree_git") bytes, and the fresh clone's two: $(stat -c %s "$clone_git") bytes"
fi
