#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole-run benchmark: the reminder from start to end, beside three
# floor programs that do its work in the plainest way, on databases of 1001
# and 32767 records with many due birthdays, and on an empty one.
#
#   bench/whole-run.sh            # from the repository root, as root or not
#   bench/whole-run.sh --record   # to bench/results/whole-run.md instead
#
# Builds the release preset, makes the databases (birthdays relative to
# today), then:
#   - times the reminder (plain form: output to a file, input from
#     /dev/null) and the floors, alternating run by run, and reports the
#     medians and the ratios reminder/floor: the prescribed file access
#     written in C (no C++ runtime to load, so also the floor of starting
#     up), the same in C++, and the whole file in one read; hyperfine gives
#     a second, non-alternating view of the same commands;
#   - the start-up of the integration modes: --ics and --notify on the
#     empty database (each opens its library, then finds nothing to do),
#     alternating with the plain run;
#   - peak memory (maximum resident set size, /usr/bin/time) of the
#     reminder and of the C floor on every database, of --days 366 (every
#     record with a reminder due, some twice) at 32767 records, and of --ics
#     and --notify on the empty one;
#   - the bytes the reminder writes to a terminal (tmux, 80x25 and 120x40, in
#     16, 256 and 24-bit colours) in a run with 20 notices, beside the bytes
#     of the text that run shows and, for 120x40, beside 80x25.
# With ZWRK_BENCH_BEFORE, another build of the reminder (a commit before a
# change, built by hand) takes part in every step beside this one: in the
# same alternating rounds, so that the two are compared under the same load.
# Writes everything to build/bench-results/whole-run.md; a run changes no
# tracked file unless --record asks it to (bench/bench-common.sh).
#
# Environment:
#   ZWRK_BENCH_RUNS        timed runs per command and size (default 31)
#   ZWRK_BENCH_BUILD_DIR   build folder (default build/release, the release
#                          preset); any other is configured as a Release build
#                          with the benchmarks
#   ZWRK_BENCH_CMAKE_ARGS  extra arguments for the configure step
#   ZWRK_BENCH_SKIP_BUILD  1: use the build folder as it is
#   ZWRK_BENCH_DUE_EVERY   one record in this many is due (default 8)
#   ZWRK_BENCH_NO_INSTALL  1: install nothing; without hyperfine its view is
#                          left out
#   ZWRK_BENCH_RESULTS     the folder for the results (default
#                          build/bench-results; --record: bench/results)
#   ZWRK_BENCH_BEFORE      another build's zwrk-birthdays, measured beside
#                          this one ("before")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/bench-common.sh
bench_results whole-run.md "$@"
runs=${ZWRK_BENCH_RUNS:-31}
build=${ZWRK_BENCH_BUILD_DIR:-build/release}
dueEvery=${ZWRK_BENCH_DUE_EVERY:-8}
before=${ZWRK_BENCH_BEFORE:-}
if [[ -n $before ]]; then
    before=$(realpath "$before")
    [[ -x $before ]] || { printf 'ZWRK_BENCH_BEFORE: %s is no executable\n' "$before" >&2; exit 1; }
fi

say() { printf '%s\n' "$*" >&2; }

# --- Tools --------------------------------------------------------------
need=()
noInstall=${ZWRK_BENCH_NO_INSTALL:-0}
haveHyperfine=1
if ! command -v hyperfine >/dev/null; then
    if [[ $noInstall == 1 ]]; then haveHyperfine=0; else need+=(hyperfine); fi
fi
[[ -x /usr/bin/time ]] || need+=(time)
command -v tmux >/dev/null || need+=(tmux)
if ((${#need[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        say "missing: ${need[*]}; install them (apt-get install ${need[*]}) or run as root"
        exit 1
    fi
    say "installing ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

# --- Build --------------------------------------------------------------
bench_build zwrk-birthdays floor_prescribed_c floor_prescribed floor_single_read zwrk-bench-db
program=$root/$build/zwrk-birthdays
floorC=$root/$build/bench/floor_prescribed_c
floorPrescribed=$root/$build/bench/floor_prescribed
floorSingle=$root/$build/bench/floor_single_read
makeDatabase=$root/$build/bench/zwrk-bench-db

# --- Databases ----------------------------------------------------------
work=$(mktemp -d /tmp/zwrk-whole-run.XXXXXX)
tmuxSocket=$work/tmux.socket  # in the folder that cleanup removes
cleanup() {
    tmux -S "$tmuxSocket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

declare -A notices
for n in 1001 32767; do
    mkdir -p "$work/$n"
    notices[$n]=$("$makeDatabase" "$work/$n/zwrk1_2.dat" "$n" $((n / dueEvery)))
done
mkdir -p "$work/empty" && : >"$work/empty/zwrk1_2.dat"
mkdir -p "$work/twenty"
# 22 due, of which two have no reminder asked for: 20 notices.
notices[twenty]=$("$makeDatabase" "$work/twenty/zwrk1_2.dat" 200 22)

# The notice headlines in an output: one per notice.
countNotices() { grep -cE '^(Heute|Morgen|In 2 Tagen|In einer Woche), am ' "$1" || true; }

# All of them print the same notices: the comparison is fair only then.
for n in 1001 32767; do
    (cd "$work/$n" && "$program" </dev/null >program.out && "$floorC" >c.out && "$floorPrescribed" >prescribed.out &&
        "$floorSingle" >single.out && { [[ -z $before ]] || "$before" </dev/null >before.out; })
    outs=(program c prescribed single)
    [[ -z $before ]] || outs+=(before)
    for out in "${outs[@]}"; do
        got=$(countNotices "$work/$n/$out.out")
        if [[ $got != "${notices[$n]}" ]]; then
            say "$n records: $out printed $got notices, expected ${notices[$n]}"
            exit 1
        fi
    done
done

# --- Time, alternating --------------------------------------------------
# What else the machine was doing meanwhile: the load average (1, 5 and
# 15 minutes) before the first timed run and after the last.
loadStart=$(cut -d' ' -f1-3 /proc/loadavg)
# One round runs each command once, the order rotating from round to
# round; the first round warms the caches and is not counted.
commands=("$program" "$floorC" "$floorPrescribed" "$floorSingle")
[[ -z $before ]] || commands+=("$before")  # index 4
declare -A samples
timeRound() {  # size, round
    local n=$1 r=$2 i k t0 t1
    for ((k = 0; k < ${#commands[@]}; k++)); do
        i=$(((k + r) % ${#commands[@]}))
        t0=$EPOCHREALTIME
        (cd "$work/$n" && exec "${commands[$i]}" </dev/null >/dev/null)
        t1=$EPOCHREALTIME
        if ((r > 0)); then samples[$n,$i]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') "; fi
    done
}
for n in empty 1001 32767; do
    say "timing $n: $runs rounds"
    for ((r = 0; r <= runs; r++)); do timeRound "$n" "$r"; done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for n in empty 1001 32767; do
    for ((i = 0; i < ${#commands[@]}; i++)); do med[$n,$i]=$(median <<<"${samples[$n,$i]}"); done
done
# The reminder over a floor round by round (each round runs both within a
# few hundred milliseconds): quartiles of that ratio.
roundRatios() {  # size, floor[, the command over it (the reminder)]
    paste <(tr ' ' '\n' <<<"${samples[$1,${3:-0}]}" | grep -v '^$') <(tr ' ' '\n' <<<"${samples[$1,$2]}" | grep -v '^$') |
        awk '{ printf "%.6f\n", $1 / $2 }' | sort -g
}
quartiles() {  # size, floor[, the command over it]: "q1 median q3"
    roundRatios "$1" "$2" "${3:-0}" | awk '{ v[NR] = $1 } END {
        printf "%.3f %.3f %.3f", v[int((NR + 3) / 4)], v[int((NR + 1) / 2)], v[int((3 * NR + 1) / 4)] }'
}
ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# --- Start-up of the integration modes ----------------------------------
# The same alternating rounds on the empty database: the plain run, --ics
# and --notify (with nothing due it asks no desktop); the before build's
# three after this one's.
modeArgs=(plain --ics --notify)
modePrograms=("$program" "$program" "$program")
if [[ -n $before ]]; then
    modeArgs+=(plain --ics --notify)
    modePrograms+=("$before" "$before" "$before")
fi
declare -A modeSamples
say "timing the modes: $runs rounds"
for ((r = 0; r <= runs; r++)); do
    for ((k = 0; k < ${#modeArgs[@]}; k++)); do
        i=$(((k + r) % ${#modeArgs[@]}))
        args=()
        [[ ${modeArgs[$i]} == plain ]] || args=("${modeArgs[$i]}")
        t0=$EPOCHREALTIME
        (cd "$work/empty" && exec "${modePrograms[$i]}" "${args[@]}" </dev/null >/dev/null 2>&1)
        t1=$EPOCHREALTIME
        if ((r > 0)); then modeSamples[$i]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') "; fi
    done
done
declare -A modeMed
for ((i = 0; i < ${#modeArgs[@]}; i++)); do modeMed[$i]=$(median <<<"${modeSamples[$i]}"); done

# --- hyperfine, for a second view ---------------------------------------
declare -A hyper
for n in 1001 32767; do
    ((haveHyperfine)) || break
    # Through the shell, for the input from /dev/null; hyperfine takes the
    # shell's own start-up time off.
    hyperCommands=()
    for command in "${commands[@]}"; do hyperCommands+=("'$command' </dev/null"); done
    (cd "$work/$n" && hyperfine --warmup 3 --runs "$runs" --output null --export-json "$work/hyperfine-$n.json" \
        "${hyperCommands[@]}" >/dev/null 2>&1)
    for ((i = 0; i < ${#commands[@]}; i++)); do
        # The results come in the order of the commands, each with one "median".
        hyper[$n,$i]=$(grep -o '"median": *[0-9.eE+-]*' "$work/hyperfine-$n.json" | sed -n "$((i + 1))s/.*: *//p")
    done
done

# --- Peak memory --------------------------------------------------------
maxRss() {  # folder, command...: the median of 5 runs, in KiB
    local dir=$1 k
    shift
    for ((k = 0; k < 5; k++)); do
        (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" </dev/null >/dev/null 2>&1) && cat "$work/rss"
    done | sort -n | sed -n 3p
}
rssEmpty=$(maxRss "$work/empty" "$program")
rss32767=$(maxRss "$work/32767" "$program")
rss1001=$(maxRss "$work/1001" "$program")
rssDays32767=$(maxRss "$work/32767" "$program" --days 366)
rssFloorEmpty=$(maxRss "$work/empty" "$floorC")
rssFloor1001=$(maxRss "$work/1001" "$floorC")
rssFloor32767=$(maxRss "$work/32767" "$floorC")
rssIcs=$(maxRss "$work/empty" "$program" --ics)
rssNotify=$(maxRss "$work/empty" "$program" --notify)
declare -A rssBefore
if [[ -n $before ]]; then
    for n in empty 1001 32767; do rssBefore[$n]=$(maxRss "$work/$n" "$before"); done
    rssBefore[days]=$(maxRss "$work/32767" "$before" --days 366)
    rssBefore[ics]=$(maxRss "$work/empty" "$before" --ics)
    rssBefore[notify]=$(maxRss "$work/empty" "$before" --notify)
fi

# --- Bytes to a terminal ------------------------------------------------
# The reminder in a tmux pane of the given size, everything it writes
# captured; a key ends the run once its notices are shown.
terminalBytes() {  # rows, columns, COLORTERM value ("" for none), TERM[, program]; prints the byte count
    local rows=$1 columns=$2 colorterm=$3 term=$4 run=${5:-$program}
    local out=$work/terminal-$1x$2-${3:-none}-$4-${5:+before}.bytes
    printf 'set -g status off\nset -g default-size %sx%s\n' "$columns" "$rows" >"$work/tmux.conf"
    : >"$out"
    tmux -S "$tmuxSocket" -f "$work/tmux.conf" new-session -d -x "$columns" -y "$rows" -s run \
        "sleep 0.5; cd '$work/twenty' && exec env -u COLORTERM ${colorterm:+COLORTERM=$colorterm} TERM=$term '$run'"
    tmux -S "$tmuxSocket" pipe-pane -O -t run "cat >>'$out'"
    local k
    for ((k = 0; k < 50; k++)); do
        sleep 0.1
        tmux -S "$tmuxSocket" capture-pane -p -t run 2>/dev/null | grep -q 'alt!\|Geburtstag!' && break
    done
    sleep 0.3
    tmux -S "$tmuxSocket" send-keys -t run x
    for ((k = 0; k < 50; k++)); do
        tmux -S "$tmuxSocket" has-session -t run 2>/dev/null || break
        sleep 0.1
    done
    tmux -S "$tmuxSocket" kill-server 2>/dev/null || true
    sleep 0.2
    wc -c <"$out"
}
(cd "$work/twenty" && "$program" </dev/null >"$work/twenty.txt")
visible=$(wc -c <"$work/twenty.txt")
twentyShown=$(countNotices "$work/twenty.txt")
# xterm's description has 8 colours: the 16 standard ones; tmux's own has 256.
declare -A termBytes
for size in "25 80" "40 120"; do
    termBytes[$size,16]=$(terminalBytes $size "" xterm)
    termBytes[$size,256]=$(terminalBytes $size "" tmux-256color)
    termBytes[$size,24]=$(terminalBytes $size truecolor tmux-256color)
    if [[ -n $before ]]; then
        termBytes[$size,16,before]=$(terminalBytes $size "" xterm "$before")
        termBytes[$size,256,before]=$(terminalBytes $size "" tmux-256color "$before")
        termBytes[$size,24,before]=$(terminalBytes $size truecolor tmux-256color "$before")
    fi
done

# --- Results ------------------------------------------------------------
perRecord() {  # size: microseconds per record, net of the empty run
    awk -v t="${med[$1,0]}" -v e="${med[empty,0]}" -v n="$1" 'BEGIN { printf "%.3f", (t - e) / n * 1e6 }'
}
perRecordRaw() { awk -v t="${med[$1,0]}" -v n="$1" 'BEGIN { printf "%.3f", t / n * 1e6 }'; }
{
    echo "# Whole-run benchmark"
    echo
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/whole-run.sh\`, build \`$build\` ($(bench_commit "$program"))"
    echo "($(c++ --version | head -1)), on $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs,"
    echo "Linux $(uname -r). Medians of $runs alternating rounds (one warm-up round not counted);"
    echo "one record in $dueEvery is due (today, tomorrow, in two days or in a week)."
    echo "Load average (1, 5, 15 minutes) at the start: $loadStart; at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "## Time"
    echo
    echo "| records | notices | reminder ms | floor_prescribed_c ms | floor_prescribed ms | floor_single_read ms | reminder / prescribed in C | reminder / prescribed | reminder / single read |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for n in empty 1001 32767; do
        shown=${notices[$n]:-0}
        echo "| $n | $shown | $(ms "${med[$n,0]}") | $(ms "${med[$n,1]}") | $(ms "${med[$n,2]}") | $(ms "${med[$n,3]}") | $(ratio "${med[$n,0]}" "${med[$n,1]}") | $(ratio "${med[$n,0]}" "${med[$n,2]}") | $(ratio "${med[$n,0]}" "${med[$n,3]}") |"
    done
    echo
    echo "Reminder / floor_prescribed_c taken round by round, first quartile, median, third quartile:"
    echo "empty: $(quartiles empty 1); 1001: $(quartiles 1001 1); 32767: $(quartiles 32767 1)."
    echo "Reminder / floor_prescribed the same way:"
    echo "empty: $(quartiles empty 2); 1001: $(quartiles 1001 2); 32767: $(quartiles 32767 2)."
    echo
    if [[ -n $before ]]; then
        echo "Before (\`$before\`, $(bench_commit "$before")), in the same rounds:"
        echo
        echo "| records | before ms | reminder ms | reminder / before | before / prescribed in C |"
        echo "|---:|---:|---:|---:|---:|"
        for n in empty 1001 32767; do
            echo "| $n | $(ms "${med[$n,4]}") | $(ms "${med[$n,0]}") | $(ratio "${med[$n,0]}" "${med[$n,4]}") | $(ratio "${med[$n,4]}" "${med[$n,1]}") |"
        done
        echo
        echo "Reminder / before round by round, first quartile, median, third quartile:"
        echo "empty: $(quartiles empty 4); 1001: $(quartiles 1001 4); 32767: $(quartiles 32767 4)."
        echo "Before / floor_prescribed_c the same way:"
        echo "empty: $(quartiles empty 1 4); 1001: $(quartiles 1001 1 4); 32767: $(quartiles 32767 1 4)."
        echo
    fi
    if ((haveHyperfine)); then
        echo "hyperfine ($runs runs each after 3 warm-ups, not alternating, shell start-up taken off), medians:"
        echo
        echo "| records | reminder ms | floor_prescribed_c ms | floor_prescribed ms | floor_single_read ms | reminder / prescribed in C |"
        echo "|---:|---:|---:|---:|---:|---:|"
        for n in 1001 32767; do
            echo "| $n | $(ms "${hyper[$n,0]}") | $(ms "${hyper[$n,1]}") | $(ms "${hyper[$n,2]}") | $(ms "${hyper[$n,3]}") | $(ratio "${hyper[$n,0]}" "${hyper[$n,1]}") |"
        done
        if [[ -n $before ]]; then
            echo
            echo "Before: $(ms "${hyper[1001,4]}") ms at 1001 ($(ratio "${hyper[1001,4]}" "${hyper[1001,1]}") × the C floor)," \
                "$(ms "${hyper[32767,4]}") ms at 32767 ($(ratio "${hyper[32767,4]}" "${hyper[32767,1]}") ×)."
        fi
    else
        echo "hyperfine is not installed: its view is left out."
    fi
    echo
    echo "Time per record of the reminder, net of its run on an empty database:"
    echo "$(perRecord 1001) µs at 1001, $(perRecord 32767) µs at 32767, ratio" \
        "$(awk -v a="$(perRecord 32767)" -v b="$(perRecord 1001)" 'BEGIN { printf "%.3f", a / b }');"
    echo "gross (whole run / records): $(perRecordRaw 1001) µs and $(perRecordRaw 32767) µs, ratio" \
        "$(awk -v a="$(perRecordRaw 32767)" -v b="$(perRecordRaw 1001)" 'BEGIN { printf "%.3f", a / b }')."
    echo
    echo "## Start-up of the integration modes (empty database)"
    echo
    echo "| run | ms | / plain run |"
    echo "|---|---:|---:|"
    echo "| plain | $(ms "${modeMed[0]}") | 1.000 |"
    echo "| --ics | $(ms "${modeMed[1]}") | $(ratio "${modeMed[1]}" "${modeMed[0]}") |"
    echo "| --notify | $(ms "${modeMed[2]}") | $(ratio "${modeMed[2]}" "${modeMed[0]}") |"
    if [[ -n $before ]]; then
        echo "| plain, before | $(ms "${modeMed[3]}") | $(ratio "${modeMed[3]}" "${modeMed[0]}") |"
        echo "| --ics, before | $(ms "${modeMed[4]}") | $(ratio "${modeMed[4]}" "${modeMed[0]}") |"
        echo "| --notify, before | $(ms "${modeMed[5]}") | $(ratio "${modeMed[5]}" "${modeMed[0]}") |"
    fi
    echo
    echo "## Peak memory (maximum resident set size, median of 5 runs)"
    echo
    echo "| database | reminder KiB | floor_prescribed_c KiB | reminder above the floor KiB |"
    echo "|---|---:|---:|---:|"
    echo "| empty | $rssEmpty | $rssFloorEmpty | $((rssEmpty - rssFloorEmpty)) |"
    echo "| 1001 records | $rss1001 | $rssFloor1001 | $((rss1001 - rssFloor1001)) |"
    echo "| 32767 records | $rss32767 | $rssFloor32767 | $((rss32767 - rssFloor32767)) |"
    echo
    echo "32767 records above empty: $((rss32767 - rssEmpty)) KiB. On the empty database, --ics: $rssIcs KiB," \
        "--notify: $rssNotify KiB."
    echo
    echo "--days 366 at 32767 records: $rssDays32767 KiB, $((rssDays32767 - rss32767)) KiB above the default run's."
    echo
    if [[ -n $before ]]; then
        echo "Before: empty ${rssBefore[empty]} KiB, 1001 records ${rssBefore[1001]} KiB, 32767 records" \
            "${rssBefore[32767]} KiB, --days 366 at 32767 ${rssBefore[days]} KiB; --ics ${rssBefore[ics]} KiB," \
            "--notify ${rssBefore[notify]} KiB."
        echo
    fi
    echo "## Bytes to a terminal, a run with $twentyShown notices"
    echo
    echo "Visible text (the plain form of the same run, UTF-8, line ends included): $visible bytes."
    echo
    echo "| terminal | colours | bytes written | / visible text | / 80x25 |${before:+ before | before / 80x25 |}"
    echo "|---|---|---:|---:|---:|${before:+---:|---:|}"
    for size in "25 80" "40 120"; do
        for colours in 16 256 24; do
            case $colours in
                16) name="16 (TERM=xterm)" ;;
                256) name="256 (TERM=tmux-256color)" ;;
                24) name="24-bit (TERM=tmux-256color COLORTERM=truecolor)" ;;
            esac
            bytes=${termBytes[$size,$colours]}
            row="| tmux ${size#* }x${size% *} | $name | $bytes | $(ratio "$bytes" "$visible") |"
            row+=" $(ratio "$bytes" "${termBytes[25 80,$colours]}") |"
            if [[ -n $before ]]; then
                row+=" ${termBytes[$size,$colours,before]} |"
                row+=" $(ratio "${termBytes[$size,$colours,before]}" "${termBytes[25 80,$colours,before]}") |"
            fi
            echo "$row"
        done
    done
} >"$results"
cat "$results"
