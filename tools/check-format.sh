#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the C and C++ sources against the house style in .clang-format:
# names every file that clang-format would change and fails when there is
# one. It changes nothing.
#
#   tools/check-format.sh              # every tracked .c, .h, .cpp, .hpp
#   tools/check-format.sh FILE...      # only these
#   tools/check-format.sh --diff [FILE...]   # and shows how each would change
#   CLANG_FORMAT=clang-format-14 tools/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}

show_diff=false
if [ "${1-}" = --diff ]; then
    show_diff=true
    shift
fi
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format not found (Debian: apt-get install clang-format)" >&2
    exit 2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
fi

# One run over them all: clang-format names each place it would change.
mapfile -t differing < <("$format" --style=file --dry-run "${files[@]}" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | uniq)
differ=${#differing[@]}
for file in "${differing[@]}"; do
    echo "$file"
    if $show_diff; then
        diff -u --label "$file" --label "$file (formatted)" "$file" <("$format" --style=file "$file") || true
    fi
done

if [ "$differ" -gt 0 ]; then
    echo "check-format: $differ of ${#files[@]} files differ from .clang-format ($format -i FILE formats one)" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} files as .clang-format says"
