#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the reminder and a few unit test programs once under valgrind's
# memcheck, in the plain Debug build (no sanitizers, which do not mix with
# valgrind), and fails on any report: an invalid access, a use of
# uninitialised memory, a leak.
#
#   tools/run-valgrind.sh              # build/dev, built if needed
#   BUILD_DIR=build/x tools/run-valgrind.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/dev}

if ! command -v valgrind >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "run-valgrind: installing valgrind" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null
        apt-get install -y -qq valgrind >/dev/null
    else
        echo "run-valgrind: valgrind is missing" >&2
        exit 1
    fi
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
    --target zwrk-birthdays zwrk-sample-db calendar_test reminder_test textutil_test database_test hardening_test

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

# memcheck NAME EXPECTED-EXIT FOLDER COMMAND...: one program under memcheck.
memcheck() {
    local name=$1 expected=$2 folder=$3
    shift 3
    local log="$work/$name.log" code=0
    (cd "$folder" && valgrind --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect,possible --log-file="$log" "$@" </dev/null >"$work/$name.out" 2>&1) ||
        code=$?
    if [ "$code" -eq "$expected" ]; then
        echo "valgrind: $name: no report" >&2
        passed=$((passed + 1))
    else
        echo "valgrind: $name: exit $code (expected $expected; 99 means a report)" >&2
        cat "$log" >&2
        tail -n 30 "$work/$name.out" >&2
        failed=$((failed + 1))
    fi
}

binary=$(realpath "$build/zwrk-birthdays")
mkdir -p "$work/sample" "$work/missing" "$work/folder/zwrk1_2.dat"
"$build/tools/zwrk-sample-db" "$work/sample/zwrk1_2.dat"
memcheck notices 0 "$work/sample" "$binary"
memcheck error-screen 2 "$work/missing" "$binary"
memcheck folder 5 "$work/folder" "$binary"

# The unit tests, less the few that valgrind makes slow (32767 records) or
# cannot run (it keeps descriptors of its own, so a lowered limit fails).
tests=$(realpath "$build/tests")
memcheck calendar_test 0 "$work" "$tests/calendar/calendar_test"
memcheck reminder_test 0 "$work" "$tests/reminder/reminder_test" \
    --gtest_filter='-Notices.ALargestDatabaseShowsEveryDueNotice'
memcheck textutil_test 0 "$work" "$tests/textutil/textutil_test"
memcheck database_test 0 "$work" "$tests/database/database_test" \
    --gtest_filter='-*CountUpToTheLargest*:*TooManyOpenFiles*'
memcheck hardening_test 0 "$work" "$tests/hardening/hardening_test" \
    --gtest_filter='ChangingFile.*:ReadOnlyOpens.*'

echo "valgrind: $passed passed, $failed failed" >&2
[ "$failed" -eq 0 ]
