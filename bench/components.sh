#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The component benchmarks (Google Benchmark): the birthday view, one record
# read from the file, the word-wrapping writer, the screen model and the
# terminal renderer. Builds the release preset and writes the medians of 5
# repetitions to bench/results/components.txt.
#
#   bench/components.sh
#
# Environment: ZWRK_BENCH_BUILD_DIR, ZWRK_BENCH_SKIP_BUILD as for whole-run.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
benches=(bench_order bench_file bench_writer bench_screen bench_render)
if [[ ${ZWRK_BENCH_SKIP_BUILD:-0} != 1 ]]; then
    if [[ $build == build/release ]]; then
        cmake --preset release >/dev/null
    else
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZWRK_BUILD_BENCHMARKS=ON >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target "${benches[@]}" >/dev/null
fi
mkdir -p bench/results
out=bench/results/components.txt
{
    echo "Component benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), build $build, medians of 5 repetitions"
    for b in "${benches[@]}"; do
        echo
        echo "== $b"
        "$build/bench/$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
            --benchmark_min_time=0.2 2>/dev/null | grep -E '^Benchmark|^-+$|_median'
    done
} >"$out"
cat "$out"
