#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions of a whole run, counted by callgrind: the reminder's plain
# form and floor_prescribed_c on an empty database and on 1001 and 32767
# records (the databases of whole-run.sh), each split into what the dynamic
# loader does before main and the rest; beside them the executable's
# segments and what the loader has to bind. A count does not move with the
# machine's load as a time does, so it shows what a change costs where the
# timed runs are lost in noise; it leaves out the kernel's part (exec, the
# page faults). A count still moves by up to 0.4 % with the size of the
# environment, which shifts the stack's alignment and with it the path
# memcpy takes.
#
#   bench/instructions.sh            # from the repository root
#   bench/instructions.sh --record   # to bench/results/instructions.md instead
#
# Environment: ZWRK_BENCH_BUILD_DIR, ZWRK_BENCH_SKIP_BUILD, ZWRK_BENCH_CMAKE_ARGS,
# ZWRK_BENCH_RESULTS, ZWRK_BENCH_DUE_EVERY and ZWRK_BENCH_BEFORE (another
# build's zwrk-birthdays, counted beside this one) as for whole-run.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/bench-common.sh
bench_results instructions.md "$@"
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
dueEvery=${ZWRK_BENCH_DUE_EVERY:-8}
before=${ZWRK_BENCH_BEFORE:-}
if [[ -n $before ]]; then
    before=$(realpath "$before")
    [[ -x $before ]] || { echo "instructions.sh: ZWRK_BENCH_BEFORE: $before is no executable" >&2; exit 1; }
fi
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is missing (package valgrind)" >&2; exit 1; }

bench_build zwrk-birthdays floor_prescribed_c zwrk-bench-db
program=$root/$build/zwrk-birthdays
floorC=$root/$build/bench/floor_prescribed_c

work=$(mktemp -d /tmp/zwrk-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT
sizes=(empty 1001 32767)
for n in "${sizes[@]}"; do mkdir -p "$work/$n"; done
: >"$work/empty/zwrk1_2.dat"
for n in 1001 32767; do "$root/$build/bench/zwrk-bench-db" "$work/$n/zwrk1_2.dat" "$n" $((n / dueEvery)) >/dev/null; done

# "total before-main": the instructions of one run in the folder, and those
# of the dynamic loader's start (_dl_start, inclusive) among them.
count() {  # folder, command
    local out=$work/callgrind.out
    (cd "$1" && valgrind --tool=callgrind --callgrind-out-file="$out" "$2" </dev/null >/dev/null 2>/dev/null)
    local total loader
    total=$(sed -n 's/^summary: *//p' "$out")
    loader=$(callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null |
        sed -n 's/^ *\([0-9,]*\) .*:_dl_start .*/\1/p' | head -1 | tr -d ,)
    echo "$total ${loader:-0}"
}
thousands() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1000 }'; }

programs=("$program" "$floorC")
names=(reminder floor_prescribed_c)
if [[ -n $before ]]; then
    programs+=("$before")
    names+=(before)
fi
{
    echo "# Instructions of a whole run (callgrind)"
    echo
    echo "Counted $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/instructions.sh\`, build \`$build\` ($(bench_commit "$program"))"
    echo "($(c++ --version | head -1)), $(valgrind --version); one record in $dueEvery is due."
    echo "Thousands of instructions: the whole run, and in brackets the dynamic loader's part before main."
    echo
    echo "| program | empty | 1001 records | 32767 records |"
    echo "|---|---:|---:|---:|"
    for ((i = 0; i < ${#programs[@]}; i++)); do
        row="| ${names[$i]} |"
        for n in "${sizes[@]}"; do
            read -r total loader < <(count "$work/$n" "${programs[$i]}")
            row+=" $(thousands "$total") ($(thousands "$loader")) |"
        done
        echo "$row"
    done
    echo
    if [[ -n $before ]]; then
        echo "Before: \`$before\` ($(bench_commit "$before"))."
        echo
    fi
    echo "The executables: their loaded segments (readelf -l), what the loader binds and relocates."
    echo
    echo "| program | file KiB | code KiB | read-only KiB | written KiB | libraries | imported symbols | relative relocations |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    for ((i = 0; i < ${#programs[@]}; i++)); do
        p=${programs[$i]}
        code=0 readonly=0 written=0
        while read -r kind _ _ _ _ memsize flags; do
            [[ $kind == LOAD ]] || continue
            case $flags in
                *E*) code=$((code + memsize)) ;;
                *W*) written=$((written + memsize)) ;;
                *) readonly=$((readonly + memsize)) ;;
            esac
        done < <(readelf -lW "$p")
        code=$((code / 1024)) readonly=$((readonly / 1024)) written=$((written / 1024))
        libraries=$(readelf -d "$p" | grep -c NEEDED || true)
        imports=$(readelf --dyn-syms -W "$p" | awk '$7 == "UND" && $8 != ""' | wc -l)
        relative=$(readelf -r "$p" | grep -c R_X86_64_RELATIVE || true)
        echo "| ${names[$i]} | $(($(stat -c %s "$p") / 1024)) | $code | $readonly | $written | $libraries | $imports | $relative |"
    done
} >"$results"
cat "$results"
