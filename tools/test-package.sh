#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package (`make package`) and checks it with lintian
# (no error, no warning), checks its relations (Depends as linked,
# Recommends as the modes open their libraries), installs it with dpkg,
# runs the installed reminder on a sample database and without one, runs
# README's cron recipe as cron runs it, on a day with news and on a quiet
# day, checks the manual pages and that each shell finds its completion,
# removes the package and checks that nothing of it is left; then the same
# recipe with a /usr/local install. Installing takes root; as anyone else
# the check is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: skipped, dpkg -i needs root"
    exit 0
fi
for tool in dpkg dpkg-deb cpack lintian readelf faketime setsid; do
    command -v "$tool" >/dev/null 2>&1 || { echo "test-package: skipped, $tool is missing"; exit 0; }
done

passed=0
fail() { echo "test-package: FAIL: $*" >&2; echo "test-package: $passed passed, 1 failed"; exit 1; }
pass() { passed=$((passed + 1)); echo "ok: $*"; }

binary=/usr/bin/zwrk-birthdays
manual_de=/usr/share/man/de/man1/zwrk-birthdays.1.gz
manual_en=/usr/share/man/man1/zwrk-birthdays.1.gz
docs=/usr/share/doc/zwrk-birthdays
local_binary=/usr/local/bin/zwrk-birthdays
# The shell completions, where each shell looks for those of packages.
completion_bash=/usr/share/bash-completion/completions/zwrk-birthdays
completion_zsh=/usr/share/zsh/vendor-completions/_zwrk-birthdays
completion_fish=/usr/share/fish/vendor_completions.d/zwrk-birthdays.fish
# The entry that the notifications name (their hint desktop-entry).
application_entry=/usr/share/applications/zwrk-birthdays.desktop

if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
    fail "zwrk-birthdays is installed already; remove it first (dpkg -r zwrk-birthdays)"
fi
[ ! -e "$binary" ] || fail "$binary exists outside the package; it would be overwritten"
[ ! -e "$local_binary" ] || fail "$local_binary exists; the /usr/local check would overwrite it"

make package
deb=$(ls -t build/package/zwrk-birthdays_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "make package left no build/package/zwrk-birthdays_*.deb"
pass "built $deb"

# lintian, with the informational and pedantic tags shown: any error or
# warning fails.
lintian_out=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian fails the package"
pass "lintian -I --pedantic: no error, no warning"

# The control fields and the files, before anything is installed.
[ "$(dpkg-deb -f "$deb" Package)" = zwrk-birthdays ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is $(dpkg-deb -f "$deb" Section)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends does not name libc6: $(dpkg-deb -f "$deb" Depends)"
version=$(dpkg-deb -f "$deb" Version)
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in "$binary" "$manual_de" "$manual_en" "$docs/copyright" "$docs/changelog.gz" \
            "$completion_bash" "$completion_zsh" "$completion_fish" "$application_entry"; do
    grep -qxF ".$path" <<<"$contents" || fail "the package does not hold $path"
done
# The long description names every way to use it.
description=$(dpkg-deb -f "$deb" Description)
for option in --ics --notify --caldav; do
    grep -qF -e "$option" <<<"$description" || fail "the description does not name $option:"$'\n'"$description"
done
pass "control fields and files of version $version"

# On every way out: the /usr/local install and the package go again.
workdir=$(mktemp -d)
cleanup() {
    if [ -f build/package/install_manifest.txt ] && [ -e "$local_binary" ]; then
        xargs -d '\n' rm -f <build/package/install_manifest.txt
        # The folders the install made, the deepest first.
        if [ -f "$workdir/local-dirs" ]; then
            find /usr/local -type d | sort | comm -13 "$workdir/local-dirs" - | sort -r |
                xargs -r -d '\n' rmdir 2>/dev/null || true
        fi
    fi
    rm -rf "$workdir"
    if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
        dpkg -r zwrk-birthdays >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

# Depends names the package of every library the binary links, and nothing
# else, however the C++ runtime is linked.
dpkg-deb -x "$deb" "$workdir/unpacked"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g' | grep . | sort -u)
needed_packages=$(
    readelf -d "$workdir/unpacked$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | while read -r library; do
        path=$(ldconfig -p | awk -v l="$library" '$1 == l { print $NF; exit }')
        [ -n "$path" ] || { echo "unknown:$library"; continue; }
        { dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || echo "unknown:$library"; } | head -n 1 | cut -d: -f1
    done | sort -u)
[ "$depends" = "$needed_packages" ] ||
    fail "Depends names"$'\n'"$depends"$'\n'"but the binary links libraries of"$'\n'"$needed_packages"
# Debian's hardening: a position-independent executable, relocations
# read-only and bound at start-up, the stack protector, fortified calls.
elf="$workdir/unpacked$binary"
header=$(readelf -h "$elf") dynamic=$(readelf -d "$elf") segments=$(readelf -lW "$elf")
symbols=$(readelf -sW --dyn-syms "$elf") sections=$(readelf -SW "$elf")
grep -q 'Type: *DYN' <<<"$header" || fail "the binary is not position-independent"
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "the binary is not linked with -z now"
grep -q GNU_RELRO <<<"$segments" || fail "the binary has no read-only relocations (-z relro)"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the binary has no stack protector"
grep -qE '__[a-z]+_chk' <<<"$symbols" || fail "the binary calls no fortified function"
if grep -q '\.comment' <<<"$sections"; then fail "the binary keeps its .comment section"; fi
pass "hardened binary: PIE, relro, now, stack protector, fortified calls"
changelog=$(zcat "$workdir/unpacked$docs/changelog.gz")
[[ ${changelog%%$'\n'*} == "zwrk-birthdays ($version) "* ]] ||
    fail "the changelog does not start with version $version"
head -n 1 "$workdir/unpacked$docs/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat' "$workdir/unpacked$docs/copyright" || fail "the copyright file names no MIT (Expat) licence"
pass "Depends ($(tr '\n' ' ' <<<"$depends")) as linked; changelog and copyright"

# Recommends: the package of each loader's library (src/loader), at a
# version that has every function the loader looks up, by the library's
# symbols file as dpkg-shlibdeps would read it; nothing else.
declare -A loader_package=([tinfo]=libtinfo6 [ical]=libical3 [notify]=libnotify4 [curl]=libcurl4 [xml2]=libxml2)
recommends=$(dpkg-deb -f "$deb" Recommends)
recommended=$(tr ',' '\n' <<<"$recommends" | sed 's/(.*)//; s/ //g' | grep . | sort | tr '\n' ' ')
[ "$recommended" = "$(printf '%s\n' "${loader_package[@]}" | sort | tr '\n' ' ')" ] ||
    fail "Recommends names $recommended, the loaders open ${loader_package[*]}"
for loader in "${!loader_package[@]}"; do
    package=${loader_package[$loader]}
    declared=$(tr ',' '\n' <<<"$recommends" | sed -n "s/^ *$package (>= \(.*\))\$/\1/p")
    [ -n "$declared" ] || fail "Recommends names $package without a version: $recommends"
    symbols=$(ls /var/lib/dpkg/info/"$package":*.symbols /var/lib/dpkg/info/"$package".symbols 2>/dev/null | head -n 1 || true)
    [ -n "$symbols" ] || fail "no symbols file of $package to check its version against (is $package installed?)"
    # Functions that its symbols file does not list come from a library it
    # needs (GLib for libnotify).
    needed=$(grep -oP '^\s*F\(\d+, \K\w+' "src/loader/$loader.cpp" | while read -r name; do
        awk -v n="$name@" 'index($1, n) == 1 { print $2; exit }' "$symbols"
    done | sort -V | tail -n 1)
    [ -n "$needed" ] || fail "none of the functions of src/loader/$loader.cpp is in $symbols"
    dpkg --compare-versions "$declared" ge "$needed" ||
        fail "Recommends $package (>= $declared), but src/loader/$loader.cpp needs $needed"
done
pass "Recommends ($recommends): each loader's package at the version its functions need"


dpkg -i "$deb"
[ -x "$binary" ] || fail "no $binary after dpkg -i"
pass "dpkg -i"

[ "$("$binary" --version | head -n 1)" = "zwrk-birthdays $version" ] || fail "--version begins with '$("$binary" --version | head -n 1)'"
"$binary" --help | grep -q 'zwrk-birthdays' || fail "--help prints no usage"
pass "--version and --help"

# Each shell finds the completion where it looks by itself, in a home of
# nobody's (tests/completions runs them); a shell not installed is left out.
for path in "$completion_bash" "$completion_zsh" "$completion_fish"; do
    [ -f "$path" ] || fail "$path is not installed"
done
shell_home="$workdir/shell-home"
mkdir -p "$shell_home"
found=()
if [ -f /usr/share/bash-completion/bash_completion ]; then
    HOME=$shell_home bash --norc --noprofile -c \
        'source /usr/share/bash-completion/bash_completion; __load_completion zwrk-birthdays && complete -p zwrk-birthdays' |
        grep -q ' -F _zwrk_birthdays zwrk-birthdays$' || fail "bash-completion does not load $completion_bash"
    found+=(bash)
fi
if command -v zsh >/dev/null 2>&1; then
    [ "$(HOME=$shell_home zsh -fc 'autoload -Uz compinit; compinit -D; print -r -- ${_comps[zwrk-birthdays]}')" = _zwrk-birthdays ] ||
        fail "zsh's compinit does not find $completion_zsh"
    found+=(zsh)
fi
if command -v fish >/dev/null 2>&1; then
    HOME=$shell_home fish -c 'complete -C "zwrk-birthdays --vers"' | grep -q '^--version' ||
        fail "fish does not load $completion_fish"
    found+=(fish)
fi
pass "shell completions installed; found by ${found[*]:-no shell (none is installed)}"

# The entry the notifications name, where the desktops look, as they read it.
[ -f "$application_entry" ] || fail "$application_entry is not installed"
grep -qx 'NoDisplay=true' "$application_entry" || fail "$application_entry would stand in the menus"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$application_entry" 2>&1) && [ -z "$report" ] ||
        fail "desktop-file-validate on $application_entry:"$'\n'"$report"
fi
pass "the notifications' desktop entry installed, in no menu"

# A run in a folder with a sample database, its output to a file and no
# terminal anywhere: plain text, no key wait, exit code 0.
mkdir "$workdir/adressen" "$workdir/leer"
build/package/tools/zwrk-sample-db "$workdir/adressen/zwrk1_2.dat"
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
grep -qxF "gesucht in: $(realpath "$workdir/leer")" "$workdir/out" || fail "the run without a database named no folder"
pass "run without a database: error screen and the folder searched, exit code 2"

# What each mode opens itself (LD_DEBUG's "dynamically loaded by" the
# binary, not what those libraries load in turn), by package: the reminder
# nothing, each integration mode the packages of its loaders, which
# Recommends names. A mode not built in yet is left out with a note.
opened_packages() {  # ARGUMENTS...: the packages, sorted, one line
    (cd "$workdir/adressen" && LD_DEBUG=files timeout 30 "$binary" "$@" </dev/null >"$workdir/mode.out" 2>"$workdir/mode.err") || true
    local loaded="file=\\K\\S+(?= \\[0\\];\\s+dynamically loaded by $binary \\[)"
    { grep -oP "$loaded" "$workdir/mode.err" || true; } | sort -u | while read -r soname; do
        path=$(ldconfig -p | awk -v l="$soname" '$1 == l { print $NF; exit }')
        { dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || echo "unknown:$soname"; } | head -n 1 | cut -d: -f1
    done | sort -u | tr '\n' ' '
}
declare -A mode_packages=([--plain]="" [--ics]="libical3 " [--notify]="libnotify4 "
                          [--caldav]="libcurl4 libical3 libxml2 ")
for mode in "${!mode_packages[@]}"; do
    case $mode in
        --plain) arguments=() ;;
        --caldav) arguments=(--caldav http://127.0.0.1:9/zwrk-test/) ;;  # nothing listens there
        *) arguments=("$mode") ;;
    esac
    opened=$(opened_packages "${arguments[@]}")
    if grep -q 'noch nicht eingebaut' "$workdir/mode.err"; then
        echo "note: $mode is not built in yet; what it opens is not checked"
        continue
    fi
    [ "$opened" = "${mode_packages[$mode]}" ] ||
        fail "$mode opens libraries of '$opened', expected '${mode_packages[$mode]}'"
    for package in ${mode_packages[$mode]}; do
        grep -q "$package" <<<"$recommended" || fail "$mode opens $package, which Recommends does not name"
    done
done
pass "each mode opens only the libraries of its Recommends; the reminder none"

# README's crontab as cron runs it: its settings on top of cron's own
# environment (PATH=/usr/bin:/bin, HOME, SHELL=/bin/sh, LOGNAME and nothing
# else), no terminal, the job's command through /bin/sh -c; the clock moved
# with faketime to a day with news and to a quiet one.
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)
[ -n "$faketime_library" ] || fail "faketime's library is missing"
crontab=$(awk '/^```cron$/ { on = 1; next } /^```$/ { on = 0 } on' README.md)
mapfile -t cron_settings < <(grep -E '^[A-Za-z_][A-Za-z0-9_]*=' <<<"$crontab")
cron_command=$(grep -vE '^[A-Za-z_][A-Za-z0-9_]*=|^#|^$' <<<"$crontab" | head -n 1 | sed -E 's/^([^ ]+ +){5}//')
[ ${#cron_settings[@]} -gt 0 ] && [ -n "$cron_command" ] || fail "README holds no crontab"
news_day="2026-06-15 07:00:00"  # a Monday, the sample database's today
quiet_day="2026-08-04 07:00:00"  # 50 days on: nobody's birthday in the window
cron_home="$workdir/home"
mkdir -p "$cron_home/Adressen"
LD_PRELOAD=$faketime_library FAKETIME="@$news_day" build/package/tools/zwrk-sample-db "$cron_home/Adressen/zwrk1_2.dat"

# cron_job DAY SETTING...: the job's exit code; its output in cron.out and cron.err.
cron_job() {
    local day=$1 code
    shift
    set +e
    setsid -w env -i PATH=/usr/bin:/bin HOME="$cron_home" SHELL=/bin/sh LOGNAME="$(id -un)" "$@" \
        LD_PRELOAD="$faketime_library" FAKETIME="@$day" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        /bin/sh -c "$cron_command" </dev/null >"$workdir/cron.out" 2>"$workdir/cron.err"
    code=$?
    set -e
    return $code
}
# cron_recipe WHAT SETTING...: the news day and the quiet day.
cron_recipe() {
    local what=$1
    shift
    cron_job "$news_day" "$@" || fail "$what: the job ended with $?: $(cat "$workdir/cron.err")"
    [ ! -s "$workdir/cron.err" ] || fail "$what: the job wrote to stderr: $(cat "$workdir/cron.err")"
    grep -qF "Heute, am Montag, hat J"$'\xc3\xbc'"rgen M"$'\xc3\xbc'"ller Geburtstag" "$workdir/cron.out" ||
        fail "$what: no UTF-8 notice for today:"$'\n'"$(cat "$workdir/cron.out")"
    grep -q '^In einer Woche, am Montag' "$workdir/cron.out" || fail "$what: no notice for a week ahead"
    if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$workdir/cron.out"; then fail "$what: control bytes in the mail"; fi
    # One notice a line: no empty line, the first one included.
    if grep -q '^$' "$workdir/cron.out"; then fail "$what: empty lines in the mail"; fi
    grep -q '^Heute, am Montag, hat .* Geburtstag und wird 85 Jahre alt!$' "$workdir/cron.out" ||
        fail "$what: a long notice is not one line:"$'\n'"$(cat "$workdir/cron.out")"
    cron_job "$quiet_day" "$@" || fail "$what: the job ended with $? on a quiet day"
    [ ! -s "$workdir/cron.out" ] && [ ! -s "$workdir/cron.err" ] ||
        fail "$what: the job printed on a quiet day (cron would mail it):"$'\n'"$(cat "$workdir/cron.out" "$workdir/cron.err")"
    # Without the database: the error screen on standard error, without the
    # key that nobody presses, and nothing on standard output.
    mv "$cron_home/Adressen/zwrk1_2.dat" "$workdir/away.dat"
    local code=0
    cron_job "$news_day" "$@" || code=$?
    mv "$workdir/away.dat" "$cron_home/Adressen/zwrk1_2.dat"
    [ "$code" -eq 2 ] || fail "$what: without the database the job ended with $code, not 2"
    [ ! -s "$workdir/cron.out" ] || fail "$what: the error screen went to standard output"
    grep -qx 'FEHLER!' "$workdir/cron.err" || fail "$what: no error screen on standard error"
    if grep -q 'Beliebige Taste' "$workdir/cron.err"; then fail "$what: the error screen asks for a key"; fi
}
cron_recipe "the package, README's crontab" "${cron_settings[@]}"
mapfile -t settings_without_path < <(printf '%s\n' "${cron_settings[@]}" | grep -v '^PATH=')
cron_recipe "the package, cron's own PATH" "${settings_without_path[@]}"
pass "cron recipe with the package: the notices in UTF-8 on a day with news, nothing on a quiet day"

# Minimal images (Debian's container images) tell dpkg to leave out every
# manual page; there the package's pages cannot be looked up.
man_excluded=$(grep -hs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/* || true)
if [ -n "$man_excluded" ]; then
    pass "manual pages not looked up: dpkg leaves them out here ($man_excluded)"
elif ! command -v man >/dev/null 2>&1; then
    for page in "$manual_de" "$manual_en"; do [ -f "$page" ] || fail "$page is not installed"; done
    pass "manual pages installed (man is missing, so not looked up)"
else
    for page in "$manual_de" "$manual_en"; do [ -f "$page" ] || fail "$page is not installed"; done
    man_page=$(LC_ALL=C.UTF-8 man -L de -P cat zwrk-birthdays 2>/dev/null)
    [ "$(LC_ALL=C.UTF-8 man -L de -w zwrk-birthdays)" = "$manual_de" ] || fail "man -L de does not find $manual_de"
    [ "$(LC_ALL=C.UTF-8 LANGUAGE='' man -L C -w zwrk-birthdays)" = "$manual_en" ] || fail "man -L C does not find $manual_en"
    grep -q BESCHREIBUNG <<<"$man_page" || fail "the German page does not render"
    pass "manual pages installed, found and rendered by man"
fi

dpkg -r zwrk-birthdays
for path in "$binary" "$manual_de" "$manual_en" "$completion_bash" "$completion_zsh" "$completion_fish" \
            "$application_entry"; do
    [ ! -e "$path" ] || fail "$path is still there after dpkg -r"
done
if dpkg-query -W -f='${Status}' zwrk-birthdays 2>/dev/null | grep -q 'install ok installed'; then
    fail "dpkg still lists zwrk-birthdays as installed"
fi
pass "dpkg -r removes the binary, the manual, the completions and the desktop entry"

# The same recipe with an install under /usr/local instead of the package.
find /usr/local -type d | sort >"$workdir/local-dirs"
cmake --install build/package --prefix /usr/local >/dev/null
[ -x "$local_binary" ] || fail "no $local_binary after cmake --install"
cron_recipe "/usr/local, README's crontab" "${cron_settings[@]}"
code=0
cron_job "$news_day" "${settings_without_path[@]}" || code=$?
[ "$code" -eq 127 ] || fail "/usr/local without the PATH line: the job ended with $code, not 127 (not found)"
pass "cron recipe with a /usr/local install: works with its PATH line, and needs it"

echo "test-package: $passed passed, 0 failed"
