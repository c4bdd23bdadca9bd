#!/usr/bin/env bash
# No file of the project but the test data carries one of the phrases it must not carry: the
# section word below after "the" (alone, plural or possessive), that word with a section number
# such as 4.101, or the document word below. The section word alone names question parts in the
# code (CaretPart, markPart) and stays allowed. The check is tried first on a small tree, then run
# on the repository. Its patterns are put together from pieces, so that this file does not carry
# the phrases it looks for.
#   project_phrases.sh REPOSITORY WORK_FOLDER
set -euo pipefail
repository=$1
work=$2

section="Par""t"
document="speci""fication"
# Lines that carry a phrase, as FILE:LINE:TEXT, in the files of the tree given: those git lists
# when the tree is a checkout of its own, else every file outside build folders.
offending_lines() {
  local root
  root=$(realpath "$1")
  (
    cd "$root"
    if [[ "$(git rev-parse --show-toplevel 2> /dev/null)" == "$root" ]]; then
      git ls-files -z --cached --others --exclude-standard -- . ':!tests/data'
    else
      find . -path ./.git -prune -o -path './build*' -prune -o -path ./tests/data -prune -o -type f -printf '%P\0'
    fi | xargs -0 -r grep -HnIE -e "\b[Tt]he ${section}s?\b" -e "\b${section}s? [0-9]+\.[0-9]+" -e "[Ss]${document:1}" -- || true
  )
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The small tree: each phrase in a file of its own, the allowed uses in another, and the test data.
rm -rf "$work"
mkdir -p "$work/tree/view" "$work/tree/tests/data"
printf '// set as the %s says\n' "$section" > "$work/tree/view/one.h"
printf 'What differs by the %ss stays\n' "$section" > "$work/tree/plural.md"
printf '# as the %s'"'"'s steps set it\n' "$section" > "$work/tree/view/possessive.txt"
printf 'see %s 4.101\n' "$section" > "$work/tree/view/numbered.cpp"
printf 'The %s\n' "${document^}" > "$work/tree/capital.md"
printf 'CaretPart, markPart, the part of a question, the %sKind\n' "$section" > "$work/tree/view/allowed.cpp"
printf 'the %s 4.101 of the %s\n' "$section" "$document" > "$work/tree/tests/data/paper.xml"
found=$(offending_lines "$work/tree")
for name in view/one.h plural.md view/possessive.txt view/numbered.cpp capital.md; do
  grep -q "^$name:" <<< "$found" || fail "the check passes over $name"
done
grep -q -e "^view/allowed.cpp:" -e "^tests/data/" <<< "$found" && fail "the check refuses an allowed use:"$'\n'"$found"

found=$(offending_lines "$repository")
[[ -z "$found" ]] || fail "files of the project carry a phrase they must not:"$'\n'"$found"

((failures == 0)) || exit 1
echo "no file of the project carries a phrase it must not"
