#!/usr/bin/env bash
# Builds the Debian package (`make package`), installs it with dpkg, runs the
# installed reminder on a sample database and without one, checks the
# manual pages, removes the package and checks that nothing of it is left.
# Installing a package takes root; as anyone else the check is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: skipped, dpkg -i needs root"
    exit 0
fi
for tool in dpkg dpkg-deb cpack; do
    command -v "$tool" >/dev/null 2>&1 || { echo "test-package: skipped, $tool is missing"; exit 0; }
done

passed=0
fail() { echo "test-package: FAIL: $*" >&2; echo "test-package: $passed passed, 1 failed"; exit 1; }
pass() { passed=$((passed + 1)); echo "ok: $*"; }

binary=/usr/bin/zwrk-birthdays
manual_de=/usr/share/man/de/man1/zwrk-birthdays.1
manual_en=/usr/share/man/man1/zwrk-birthdays.1

if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
    fail "zwrk-birthdays is installed already; remove it first (dpkg -r zwrk-birthdays)"
fi
[ ! -e "$binary" ] || fail "$binary exists outside the package; it would be overwritten"

make package
deb=$(ls -t build/release/zwrk-birthdays_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "make package left no build/release/zwrk-birthdays_*.deb"
pass "built $deb"

# The control fields and the files, before anything is installed.
[ "$(dpkg-deb -f "$deb" Package)" = zwrk-birthdays ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is $(dpkg-deb -f "$deb" Section)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends does not name libc6: $(dpkg-deb -f "$deb" Depends)"
version=$(dpkg-deb -f "$deb" Version)
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in "$binary" "$manual_de" "$manual_en"; do
    grep -qxF ".$path" <<<"$contents" || fail "the package does not hold $path"
done
pass "control fields and files of version $version"

workdir=$(mktemp -d)
cleanup() {
    rm -rf "$workdir"
    if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
        dpkg -r zwrk-birthdays >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

dpkg -i "$deb"
[ -x "$binary" ] || fail "no $binary after dpkg -i"
pass "dpkg -i"

[ "$("$binary" --version)" = "zwrk-birthdays $version" ] || fail "--version prints '$("$binary" --version)'"
"$binary" --help | grep -q 'zwrk-birthdays' || fail "--help prints no usage"
pass "--version and --help"

# A run in a folder with a sample database, its output to a file and no
# terminal anywhere: plain text, no key wait, exit code 0.
mkdir "$workdir/adressen" "$workdir/leer"
build/release/tools/zwrk-sample-db "$workdir/adressen/zwrk1_2.dat"
set +e
(cd "$workdir/adressen" && timeout 30 "$binary" </dev/null >"$workdir/out" 2>"$workdir/err")
code=$?
set -e
[ "$code" -eq 0 ] || fail "the run on the sample database ended with $code: $(cat "$workdir/err")"
grep -q '^Heute, am ' "$workdir/out" || fail "the run printed no notice for today:"$'\n'"$(cat "$workdir/out")"
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$workdir/out"; then fail "the plain text holds control bytes"; fi
pass "run on a sample database: plain text, exit code 0"

# Without a database: the error screen as text and the code of the failed open.
set +e
(cd "$workdir/leer" && timeout 30 "$binary" </dev/null >"$workdir/out" 2>&1)
code=$?
set -e
[ "$code" -eq 2 ] || fail "the run without a database ended with $code"
grep -q '^FEHLER!$' "$workdir/out" || fail "the run without a database showed no error screen"
pass "run without a database: error screen, exit code 2"

for page in "$manual_de" "$manual_en"; do [ -f "$page" ] || fail "$page is not installed"; done
if command -v man >/dev/null 2>&1; then
    [ "$(LC_ALL=C.UTF-8 man -L de -w zwrk-birthdays)" = "$manual_de" ] || fail "man -L de does not find $manual_de"
    [ "$(LC_ALL=C.UTF-8 LANGUAGE='' man -L C -w zwrk-birthdays)" = "$manual_en" ] || fail "man -L C does not find $manual_en"
    LC_ALL=C.UTF-8 man -L de -P cat zwrk-birthdays 2>/dev/null | grep -q BESCHREIBUNG || fail "the German page does not render"
    pass "manual pages installed, found and rendered by man"
else
    pass "manual pages installed (man is missing, so not looked up)"
fi

dpkg -r zwrk-birthdays
for path in "$binary" "$manual_de" "$manual_en"; do
    [ ! -e "$path" ] || fail "$path is still there after dpkg -r"
done
if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
    fail "dpkg still lists zwrk-birthdays as installed"
fi
pass "dpkg -r removes the binary and the manual"

echo "test-package: $passed passed, 0 failed"
