#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project's setup: installs the Debian packages that building, packaging
# and testing need and that are missing, so that a fresh Debian 12 machine
# goes from clone to green with `make test`.
#
#   tools/ensure-test-deps.sh           everything (make test, CI)
#   tools/ensure-test-deps.sh build     what the program needs to build (make demo)
#   tools/ensure-test-deps.sh package   that, and what makes the package (make package)
#   tools/ensure-test-deps.sh --list    the packages of every group, and nothing else
#
# As root with apt-get, it installs what is missing (apt-get update first).
# As anyone else it names the missing packages: for `build` and `package`
# that is an error, as the build cannot go on; the tests that need a
# missing test tool skip with a note.
set -euo pipefail

# The compiler, CMake, the library the program links, terminfo (libtinfo,
# in libncurses-dev), and the headers of those its modes open: libical,
# libnotify, libcurl (the OpenSSL build, libcurl.so.4) and libxml2.
build_packages=(cmake make g++ pkg-config libncurses-dev libical-dev libnotify-dev libcurl4-openssl-dev libxml2-dev)
# dpkg-shlibdeps, which names the libraries the package depends on, and
# file, with which CPack picks out the executables to hand it (without it
# cpack -G DEB stops).
package_packages=(dpkg-dev file)
# GoogleTest and Google Benchmark; the real programs the tests run the
# reminder with and against: tmux, faketime, setpriv (util-linux), groff and
# man (and mandoc, whose lint checks the manual pages), localedef's sources
# (locales), the calendar tools (icalendar for
# /usr/bin/python3 and the recurrence expander recurring-ical-events, khal), a session bus with a mock notification daemon
# (dbus, python3-dbusmock, notify-send from libnotify-bin), a real
# notification server on a virtual X display (dunst, xvfb), the desktop file
# checker, lintian for the package, valgrind, clang for the fuzzers,
# clang-format for the sources' layout, and
# for --caldav two CalDAV servers, the password hashes of one and a client
# (python3-radicale, python3-passlib, xandikos, python3-caldav),
# openssl for the tests' certificate, systemd-analyze (systemd) for the
# user units, the time zones (tzdata) for the local midnight, the
# shells whose completions are tested (bash-completion, zsh, fish), and jq
# for README's status bar commands on --json.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux faketime util-linux groff-base man-db mandoc locales
               python3-icalendar python3-dateutil python3-recurring-ical-events khal dbus python3-dbusmock libnotify-bin desktop-file-utils lintian valgrind
               clang-14 libclang-rt-14-dev clang-format
               dunst xvfb python3-radicale python3-passlib xandikos python3-caldav openssl systemd tzdata
               bash-completion zsh fish jq)

group=${1:-all}
case $group in
    build) wanted=("${build_packages[@]}") ;;
    package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
    all) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
    --list)
        echo "build: ${build_packages[*]}"
        echo "package: ${package_packages[*]}"
        echo "test: ${test_packages[*]}"
        exit 0 ;;
    *) echo "usage: $0 [build | package | all | --list]" >&2; exit 64 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; make sure these (or their equivalents) are installed: ${wanted[*]}" >&2
    exit 0
fi

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    exit 0
fi

echo "setup: missing packages: ${missing[*]}" >&2
echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
# Without these the build (or the package) cannot go on at all.
blocking=" ${build_packages[*]} "
[ "$group" = package ] && blocking+="${package_packages[*]} "
for package in "${missing[@]}"; do
    case $blocking in *" $package "*) exit 1 ;; esac
done
echo "setup: the tests that need them are skipped" >&2
