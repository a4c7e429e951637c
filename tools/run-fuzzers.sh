#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang under ASan and UBSan in build/fuzz
# and runs each for a bounded time, starting from the committed seeds in
# fuzz/corpus/<target>. Fails on any finding (crash, undefined behaviour,
# leak, failed check, timeout); the input that did it lands in
# build/fuzz/findings/.
#
#   tools/run-fuzzers.sh          # 60 s per target, as CI runs it
#   tools/run-fuzzers.sh 3600     # an hour per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
targets=(run wrapped answers)

compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ]; then
    echo "run-fuzzers: no clang++ found" >&2
    exit 1
fi

# libFuzzer's runtime comes with compiler-rt (Debian: libclang-rt-14-dev).
has_libfuzzer() {
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
        "$compiler" -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1
}
if ! has_libfuzzer; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "run-fuzzers: installing libclang-rt-14-dev" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null
        apt-get install -y -qq libclang-rt-14-dev >/dev/null
    fi
    has_libfuzzer || { echo "run-fuzzers: clang cannot link libFuzzer (install libclang-rt-14-dev)" >&2; exit 1; }
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZWRK_BUILD_FUZZERS=ON -DZWRK_SANITIZE=ON -DZWRK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/zwrk_fuzz_}"

mkdir -p "$build/findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
    # New inputs go to a corpus of the build; the committed seeds stay as they are.
    work="$build/corpus/$target"
    mkdir -p "$work"
    echo "== fuzzing $target for ${seconds}s" >&2
    if ! "$build/fuzz/zwrk_fuzz_$target" "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" 2>"$build/$target.log"; then
        tail -n 60 "$build/$target.log" >&2
        echo "run-fuzzers: $target: finding, see $build/findings/ and $build/$target.log" >&2
        status=1
        continue
    fi
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" >&2 || true
    echo "$target: $(ls "$work" | wc -l) inputs in the corpus" >&2
done
exit $status
