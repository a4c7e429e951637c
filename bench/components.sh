#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The component benchmarks (Google Benchmark): the birthday view, one record
# read from the file, the word-wrapping writer, the screen model and the
# terminal renderer. Builds the release preset and writes the medians of 5
# repetitions to build/bench-results/components.txt.
#
#   bench/components.sh              # from the repository root
#   bench/components.sh --record     # to bench/results/components.txt instead
#
# Environment: ZWRK_BENCH_BUILD_DIR, ZWRK_BENCH_SKIP_BUILD, ZWRK_BENCH_CMAKE_ARGS
# and ZWRK_BENCH_RESULTS as for whole-run.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/bench-common.sh
bench_results components.txt "$@"
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
benches=(bench_order bench_file bench_writer bench_screen bench_render)
bench_build "${benches[@]}"
out=$results
{
    echo "Component benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), build $build, medians of 5 repetitions,"
    echo "load average (1, 5, 15 minutes) $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    for b in "${benches[@]}"; do
        echo
        echo "== $b"
        "$build/bench/$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
            --benchmark_min_time=0.2 2>/dev/null | grep -E '^Benchmark|^-+$|_median'
    done
} >"$out"
cat "$out"
