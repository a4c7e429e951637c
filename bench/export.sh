#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The --ics benchmark: `zwrk-birthdays --date TODAY --ics` beside floor_ics,
# which does the same file access and writes the same calendar with printf,
# on databases of 10 and 32767 records (zwrk-bench-db).
#
#   bench/export.sh            # from the repository root
#   bench/export.sh --record   # to bench/results/export.md instead
#
# Builds the release preset, makes the databases, checks that the export
# and the floor write the same bytes apart from DTSTAMP, then
#   - times both, alternating run by run, and reports medians, quartiles and
#     the ratio export/floor;
#   - peak memory (maximum resident set size, /usr/bin/time) of both at 10
#     and 32767 records.
# Writes everything to build/bench-results/export.md.
#
# Environment:
#   ZWRK_BENCH_RUNS        timed runs per program and size (default 11)
#   ZWRK_BENCH_BEFORE      another build's zwrk-birthdays, timed in the same
#                          rounds ("before"; its calendar may differ)
#   ZWRK_BENCH_BUILD_DIR, ZWRK_BENCH_SKIP_BUILD, ZWRK_BENCH_CMAKE_ARGS and
#   ZWRK_BENCH_RESULTS     as for whole-run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/bench-common.sh
bench_results export.md "$@"
runs=${ZWRK_BENCH_RUNS:-11}
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
bench_build zwrk-birthdays floor_ics zwrk-bench-db
program=$root/$build/zwrk-birthdays
floor=$root/$build/bench/floor_ics
makedb=$root/$build/bench/zwrk-bench-db
[ -x /usr/bin/time ] || { echo "export.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }
before=${ZWRK_BENCH_BEFORE:-}
if [[ -n $before ]]; then
    before=$(realpath "$before")
    [[ -x $before ]] || { echo "export.sh: ZWRK_BENCH_BEFORE: $before is no executable" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
today=$(date +%F)
year=${today%%-*}
sizes=(10 32767)
for n in "${sizes[@]}"; do
    mkdir -p "$work/$n"
    "$makedb" "$work/$n/zwrk1_2.dat" "$n" $((n / 8)) >/dev/null
    (cd "$work/$n" && "$program" --date "$today" --ics >"$work/export-$n.ics" && "$floor" "$year" >"$work/floor-$n.ics")
    if ! cmp -s <(grep -v '^DTSTAMP:' "$work/export-$n.ics") <(grep -v '^DTSTAMP:' "$work/floor-$n.ics"); then
        echo "export.sh: the floor writes another calendar than the export at $n records" >&2
        exit 1
    fi
done

# Microseconds of one run, output to a file as `--ics > file` writes it.
micros() {
    local start end
    start=$(date +%s%N)
    "$@" >"$work/out.ics"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# Quartiles and median of microseconds, as milliseconds.
quartiles() {
    sort -n | awk '{ v[NR] = $1 } END {
        printf "%.1f %.1f %.1f\n", v[int((NR + 3) / 4)] / 1000, v[int((NR + 1) / 2)] / 1000, v[int((3 * NR + 3) / 4)] / 1000
    }'
}

{
    echo "# --ics beside its printf floor"
    echo
    echo "$(date -u +%F), $(bench_commit "$program"), $(uname -srm), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $runs alternating rounds."
    echo "Output to a file; the export and the floor write the same bytes apart from DTSTAMP."
    echo
    echo "| records | calendar size | export ms (q1 median q3) | floor ms (q1 median q3) | export / floor | export peak RSS | floor peak RSS |"
    echo "|---:|---:|---|---|---:|---:|---:|"
    beforeRows=()
    for n in "${sizes[@]}"; do
        cd "$work/$n"
        : >"$work/t-export"
        : >"$work/t-floor"
        : >"$work/t-before"
        for _ in $(seq "$runs"); do
            micros "$program" --date "$today" --ics >>"$work/t-export"
            micros "$floor" "$year" >>"$work/t-floor"
            [[ -z $before ]] || micros "$before" --date "$today" --ics >>"$work/t-before"
        done
        read -r eq1 emed eq3 < <(quartiles <"$work/t-export")
        read -r fq1 fmed fq3 < <(quartiles <"$work/t-floor")
        erss=$(/usr/bin/time -f %M "$program" --date "$today" --ics 2>&1 >/dev/null | tail -1)
        frss=$(/usr/bin/time -f %M "$floor" "$year" 2>&1 >/dev/null | tail -1)
        size=$(stat -c %s "$work/export-$n.ics")
        ratio=$(awk -v a="$emed" -v b="$fmed" 'BEGIN { printf "%.2f", a / b }')
        echo "| $n | $((size / 1024)) KiB | $eq1 $emed $eq3 | $fq1 $fmed $fq3 | $ratio | $erss KiB | $frss KiB |"
        if [[ -n $before ]]; then
            read -r bq1 bmed bq3 < <(quartiles <"$work/t-before")
            brss=$(/usr/bin/time -f %M "$before" --date "$today" --ics 2>&1 >"$work/before.ics" | tail -1)
            beforeRows+=("| $n | $(($(stat -c %s "$work/before.ics") / 1024)) KiB | $bq1 $bmed $bq3 |
                $(awk -v a="$emed" -v b="$bmed" 'BEGIN { printf "%.2f", a / b }') |
                $(awk -v a="$bmed" -v b="$fmed" 'BEGIN { printf "%.2f", a / b }') | $brss KiB |")
        fi
        cd "$root"
    done
    if [[ -n $before ]]; then
        echo
        echo "Before (\`$before\`, $(bench_commit "$before")), in the same rounds:"
        echo
        echo "| records | its calendar | before ms (q1 median q3) | export / before | before / floor | before peak RSS |"
        echo "|---:|---:|---|---:|---:|---:|"
        for row in "${beforeRows[@]}"; do tr -s ' \n' ' ' <<<"$row" | sed 's/ $//'; echo; done
    fi
} | tee "$results"
