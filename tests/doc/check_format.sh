#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sources as .clang-format says (tools/check-format.sh), checked with
# the clang-format the tree was formatted with: another version lays out
# some lines otherwise, so without clang-format 14 the check skips (77),
# as it does outside a git checkout, where there is no list of sources.
set -euo pipefail
source_dir=$1
cd "$source_dir"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git checkout; skipped" >&2
    exit 77
fi
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 &&
        "$candidate" --version | grep -q 'version 14\.'; then
        CLANG_FORMAT=$candidate exec tools/check-format.sh
    fi
done
echo "check_format: clang-format 14 not found (Debian: apt-get install clang-format); skipped" >&2
exit 77
