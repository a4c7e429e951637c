#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configure without GoogleTest and Google Benchmark succeeds and says in
# one line each that their targets are left out; the program's targets stay.
#
#   check_configure.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

output=$(cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZWRK_BUILD_TESTS=ON \
             -DZWRK_BUILD_BENCHMARKS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
             -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1) || fail "the configure failed:"$'\n'"$output"
[ "$(grep -c '^GoogleTest not found: the tests are left out' <<<"$output")" -eq 1 ] ||
    fail "no one line about the tests left out:"$'\n'"$output"
[ "$(grep -c '^Google Benchmark not found: the benchmarks are left out' <<<"$output")" -eq 1 ] ||
    fail "no one line about the benchmarks left out:"$'\n'"$output"
targets=$(cmake --build "$build" --target help)
for target in zwrk-birthdays zwrk-sample-db; do
    grep -qE "^\.\.\. $target( |$)" <<<"$targets" || fail "no target $target"
done
if grep -qE '_test$|^\.\.\. bench_' <<<"$targets"; then fail "test or benchmark targets without their libraries"; fi
echo "ok: configured without GoogleTest and Google Benchmark"
