#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The autostart example: check_autostart.sh DESKTOP_FILE BUILD_DIR
#
# The file passes desktop-file-validate, starts the reminder with -C and
# --notify and without a terminal, is named in English with the German
# beside it, and `cmake --install` puts it under
# share/doc/zwrk-birthdays/examples/. Ends with 77 (skipped) when
# desktop-file-validate is missing.
set -euo pipefail
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v desktop-file-validate >/dev/null 2>&1 ||
    { echo "skipped: desktop-file-validate is not installed (desktop-file-utils)" >&2; exit 77; }

file=$1 build=$2
[ $# -eq 2 ] || fail "usage: $0 DESKTOP_FILE BUILD_DIR"

check() {
    local report
    # It says nothing for a clean file; hints count as faults too.
    report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate rejects $1:"$'\n'"$report"
    [ -z "$report" ] || fail "desktop-file-validate has remarks on $1:"$'\n'"$report"
    grep -qxE 'Exec=zwrk-birthdays -C [^ ].* --notify' "$1" || fail "$1 does not run zwrk-birthdays -C DIR --notify"
    grep -qx 'Terminal=false' "$1" || fail "$1 asks for a terminal"
    grep -qx 'Type=Application' "$1" || fail "$1 is not an application"
    # The untranslated keys are what every other language falls back to:
    # English, with the German beside them.
    local key name
    for key in Name Comment; do
        name=$(sed -n "s/^$key=//p" "$1")
        [ -n "$name" ] || fail "$1 has no $key="
        grep -q "^$key\[de\]=." "$1" || fail "$1 has no German $key[de]="
        ! grep -qxF "$key[de]=$name" "$1" || fail "$1: $key= is the German $key[de]=, not English"
        ! LC_ALL=C grep -q "^$key=.*[^ -~]" "$1" || fail "$1: $key= is not plain English"
    done
}

check "$file"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
installed="$prefix/share/doc/zwrk-birthdays/examples/zwrk-birthdays.desktop"
[ -f "$installed" ] || fail "no ${installed#"$prefix/"} after the install"
cmp -s "$file" "$installed" || fail "the installed example differs from $file"
check "$installed"
echo "ok: $file"
