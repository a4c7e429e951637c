#!/usr/bin/env bash
# Start-up on a terminal that never answers: the time from the reminder's
# start to its first notice on a pseudo-terminal that answers no query
# (target: under 50 ms).
#
#   bench/first-notice.sh     # from the repository root
#
# Builds the release preset (or ZWRK_BENCH_BUILD_DIR, configured as a Release
# build with the benchmarks), makes a database of 200 records with 20
# notices due today and in the days ahead, and runs bench_first_notice
# ZWRK_BENCH_RUNS times (default 31). Prints one line; writes nothing else.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
runs=${ZWRK_BENCH_RUNS:-31}
if [[ ${ZWRK_BENCH_SKIP_BUILD:-0} != 1 ]]; then
    if [[ $build == build/release ]]; then
        cmake --preset release >/dev/null
    else
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZWRK_BUILD_BENCHMARKS=ON >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target zwrk-birthdays zwrk-bench-db bench_first_notice >/dev/null
fi
work=$(mktemp -d /tmp/zwrk-first-notice.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$root/$build/bench/zwrk-bench-db" "$work/zwrk1_2.dat" 200 22 >/dev/null
"$root/$build/bench/bench_first_notice" "$root/$build/zwrk-birthdays" "$work" "$runs"
