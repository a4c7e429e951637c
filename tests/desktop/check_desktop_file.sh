#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop files: check_desktop_file.sh KIND DESKTOP_FILE BUILD_DIR
#
# KIND autostart, the example: it starts the reminder with -C and --notify,
# and `cmake --install` puts it under share/doc/zwrk-birthdays/examples/.
# KIND entry, the program's entry that its notifications name: in no menu,
# installed as share/applications/zwrk-birthdays.desktop, the name of the
# notifications' hint desktop-entry.
# Both pass desktop-file-validate without a remark, start no terminal and
# are named in English with the German beside it. Ends with 77 (skipped)
# when desktop-file-validate is missing.
set -euo pipefail
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v desktop-file-validate >/dev/null 2>&1 ||
    { echo "skipped: desktop-file-validate is not installed (desktop-file-utils)" >&2; exit 77; }

kind=$1 file=$2 build=$3
[ $# -eq 3 ] || fail "usage: $0 autostart|entry DESKTOP_FILE BUILD_DIR"
case $kind in
    autostart) where=share/doc/zwrk-birthdays/examples/zwrk-birthdays.desktop ;;
    entry) where=share/applications/zwrk-birthdays.desktop ;;
    *) fail "unknown kind $kind" ;;
esac

check() {
    local report
    # It says nothing for a clean file; hints count as faults too.
    report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate rejects $1:"$'\n'"$report"
    [ -z "$report" ] || fail "desktop-file-validate has remarks on $1:"$'\n'"$report"
    grep -qx 'Terminal=false' "$1" || fail "$1 asks for a terminal"
    grep -qx 'Type=Application' "$1" || fail "$1 is not an application"
    grep -qx 'NoDisplay=true' "$1" || fail "$1 would stand in the menus"
    if [ "$kind" = autostart ]; then
        grep -qxE 'Exec=zwrk-birthdays -C [^ ].* --notify' "$1" || fail "$1 does not run zwrk-birthdays -C DIR --notify"
    else
        # Started by a click on a notification, it opens nothing and asks nothing.
        grep -qx 'Exec=zwrk-birthdays --version' "$1" || fail "$1 starts more than the version"
    fi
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
installed="$prefix/$where"
[ -f "$installed" ] || fail "no $where after the install"
cmp -s "$file" "$installed" || fail "the installed file differs from $file"
check "$installed"
echo "ok: $file"
