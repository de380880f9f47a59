#!/usr/bin/env bash
# Keeps the documents true to the tree: fails when README.md or docs/*.md
# names a path that does not exist, or when docs/layout.md leaves out a file
# of src/ or harness/, or a folder of the tree.
#
#  - A path is named in a code span (`src/window/Unit1.cpp`) or a link
#    ([x](docs/using.md), ![x](docs/screenshots/menu.png)). In a code span
#    its first word counts when it has a slash and is relative (a leading
#    ./ is dropped): it is read from the repository's root and may hold a *,
#    which must match at least one file or folder, as the shell matches it
#    (`src/window/Unit1.*` names Unit1.cpp and Unit1.hpp). Folders that
#    builds and installs make are no part of the tree and are not checked:
#    build/ and build-*/ here, bin/ and share/ of an install prefix. A link
#    is read from the folder of the document it is in, as a browser reads it;
#    a #part of a link into a Markdown file must be one of its headings.
#    The tree's other Markdown files (bench/README.md) get their links
#    checked too.
#  - docs/layout.md must name, in code spans, every file under src/ and
#    harness/ (a * may name several), every folder under them, and every
#    folder of the tree two levels deep (`tests/desktop/`). A file moved
#    without its name changed here fails both ways: its old name no longer
#    exists and its new one is not named.
#
#   tests/scripts/tst_docs_names.sh [TREE]     (default: this script's project)
set -uo pipefail
export LC_ALL=C.UTF-8

tree=$(realpath "${1:-$(dirname "$0")/../..}")
cd "$tree" || exit 1

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The tree's files, as git has them (with new files not yet added), or every
# file but .git's and the builds' where git or its checkout is missing.
tree_files() {
  if command -v git >/dev/null && [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$tree" ]]; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
      [[ -e $file ]] && printf '%s\n' "$file"
    done
  else
    find . \( -name .git -o -name 'build' -o -name 'build-*' -o -name 'obj-*' -o -name __pycache__ -o -name .cache \) \
      -prune -o -type f -print |
      sed 's|^\./||'
  fi
}

# GitHub's anchor of a heading: lower case, punctuation gone, spaces as hyphens.
anchors_of() {
  sed -n 's/^#\{1,6\}[[:space:]]\{1,\}//p' "$1" | sed -E 's/[[:space:]]+$//' |
    tr '[:upper:]' '[:lower:]' | sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}

# Each paragraph of a Markdown file, its lines joined by spaces, one a line
# (a code span or a link never crosses a blank line).
paragraphs_of() {
  awk 'NF == 0 { if (p != "") print p; p = ""; next }
       { p = (p == "" ? $0 : p " " $0) }
       END { if (p != "") print p }' "$1"
}

# spans FILE: the first word of every code span in FILE, one a line.
spans_of() {
  local paragraph parts i
  while IFS= read -r paragraph; do
    IFS='`' read -r -a parts <<<"$paragraph."
    for ((i = 1; i < ${#parts[@]} - 1; i += 2)); do
      read -r word _ <<<"${parts[i]}"
      [[ -n ${word:-} ]] && printf '%s\n' "$word"
    done
  done < <(paragraphs_of "$1")
}

# links FILE: the target of every link and picture in FILE, outside code spans.
links_of() {
  local paragraph parts i text
  while IFS= read -r paragraph; do
    IFS='`' read -r -a parts <<<"$paragraph."
    text=
    for ((i = 0; i < ${#parts[@]}; i += 2)); do text+="${parts[i]} "; done
    while [[ $text =~ \]\(([^\)[:space:]]+)\) ]]; do
      printf '%s\n' "${BASH_REMATCH[1]}"
      text=${text#*"${BASH_REMATCH[0]}"}
    done
  done < <(paragraphs_of "$1")
}

# The repository path a code span's first word names, or nothing.
path_of_span() {
  local word=$1
  [[ $word =~ ^(\./)?[A-Za-z0-9_.][A-Za-z0-9_.*+-]*(/[A-Za-z0-9_.*+-]+)*/?$ ]] || return 0
  word=${word#./}
  [[ $word == */* || $1 == ./* ]] || return 0
  local first=${word%%/*}
  case $first in
    build | build-* | bin | share) return 0 ;;
  esac
  printf '%s\n' "$word"
}

# Whether a path, with or without a *, names something in the tree.
exists() {
  local matches
  [[ $1 == *[*?[]* ]] || {
    [[ -e $1 ]]
    return
  }
  shopt -s nullglob
  # shellcheck disable=SC2206 # the path's * is meant to expand
  matches=(${1%/})
  shopt -u nullglob
  ((${#matches[@]} > 0))
}

# Files the Debian package's page names because the package has none.
absent_on_purpose=(debian/watch debian/upstream/metadata)

# check_links DOCUMENT: each link of DOCUMENT leads to a file or folder, and
# its #part, into a Markdown file, to one of that file's headings.
check_links() {
  local document=$1 link target part target_file
  while IFS= read -r link; do
    [[ $link =~ ^[a-z]+: ]] && continue
    target=${link%%#*}
    part=
    [[ $link == *#* ]] && part=${link#*#}
    if [[ -z $target ]]; then
      target_file=$document
    else
      target_file=$(dirname "$document")/$target
      if [[ ! -e $target_file ]]; then
        fail "$document links to $link, which does not exist"
        continue
      fi
    fi
    if [[ -n $part && $target_file == *.md ]] && ! anchors_of "$target_file" | grep -qxF -- "$part"; then
      fail "$document links to $link, but $target_file has no heading #$part"
    fi
  done < <(links_of "$document")
}

documents=(README.md docs/*.md)
for document in "${documents[@]}"; do
  [[ -f $document ]] || {
    fail "$document is missing"
    continue
  }
  while IFS= read -r word; do
    path=$(path_of_span "$word")
    [[ -z $path || " ${absent_on_purpose[*]} " == *" $path "* ]] && continue
    exists "$path" || fail "$document names \`$path\`, which does not exist"
  done < <(spans_of "$document")
  check_links "$document"
done
# The tree's other Markdown files (bench/README.md) name benchmarks in code
# spans as well; only their links are checked.
while IFS= read -r document; do
  [[ $document == *.md && $document != README.md && $document != docs/* ]] && check_links "$document"
done < <(tree_files)
for path in "${absent_on_purpose[@]}"; do
  [[ ! -e $path ]] || fail "docs/packaging.md says there is no \`$path\`, but there is"
done

# What docs/layout.md names, each * expanded.
layout=docs/layout.md
declare -A named=()
if [[ -f $layout ]]; then
  while IFS= read -r word; do
    path=$(path_of_span "$word")
    [[ -z $path ]] && continue
    shopt -s nullglob
    # shellcheck disable=SC2206 # the path's * is meant to expand
    expanded=(${path%/})
    shopt -u nullglob
    for name in "${expanded[@]}"; do named[$name]=1; done
  done < <(spans_of "$layout")
fi

declare -A folders=()
while IFS= read -r file; do
  case $file in
    src/* | harness/*)
      [[ -n ${named[$file]:-} ]] || fail "$layout does not name \`$file\`"
      folder=$file
      while [[ $folder == */* ]]; do
        folder=${folder%/*}
        folders[$folder]=1
      done
      ;;
    */*)
      folder=${file%/*}
      top=${folder%%/*}
      folders[$top]=1
      if [[ $folder == */* ]]; then
        second=${folder#*/}
        folders[$top/${second%%/*}]=1
      fi
      ;;
  esac
done < <(tree_files)
for folder in "${!folders[@]}"; do
  [[ -n ${named[$folder]:-} ]] || fail "$layout does not name the folder \`$folder/\`"
done

if ((failures > 0)); then
  echo "$failures names in README.md and docs/ do not match the tree" >&2
  exit 1
fi
echo "README.md and docs/ name the tree as it is"
