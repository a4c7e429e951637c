#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The --caldav benchmark: --caldav beside vdirsyncer, syncing the same
# events with the same Radicale, started on 127.0.0.1 for the run, for
# databases of 1000 and 5000 people (zwrk-bench-db).
#
#   bench/caldav-sync.sh            # from the repository root
#   bench/caldav-sync.sh --record   # to bench/results/caldav-sync.md instead
#
# Builds the release preset, then for each size (bench/caldav_sync.py):
#   - the first sync of --caldav, and vdirsyncer's first sync of the same
#     collection into a `filesystem` storage in a temporary folder;
#   - no-change syncs of both, alternating round by round;
#   - --caldav without its state (a full comparison, as every run before
#     it), and the listing of before (PROPFIND of depth 1) and of now (a
#     calendar-query REPORT) alone, asked by curl;
# each with its wall time, the bytes each way on the wire (a counting relay
# in front of the server), the server's own time (Radicale's log) and the
# peak memory. Writes everything to build/bench-results/caldav-sync.md.
#
# Needs Debian's Radicale (python3-radicale), vdirsyncer, curl and
# /usr/bin/time (time), which it installs with apt-get when missing (as
# root, without recommends; vdirsyncer has none).
#
# Environment:
#   ZWRK_BENCH_RUNS        no-change rounds per program and size (default 5)
#   ZWRK_BENCH_SIZES       the sizes (default "1000 5000"; the first sync of
#                          5000 takes Radicale about 17 minutes)
#   ZWRK_BENCH_BUILD_DIR, ZWRK_BENCH_SKIP_BUILD, ZWRK_BENCH_CMAKE_ARGS,
#   ZWRK_BENCH_RESULTS, ZWRK_BENCH_NO_INSTALL  as for whole-run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/bench-common.sh
bench_results caldav-sync.md "$@"
runs=${ZWRK_BENCH_RUNS:-5}
read -r -a sizes <<<"${ZWRK_BENCH_SIZES:-1000 5000}"
build=${ZWRK_BENCH_BUILD_DIR:-build/release}

need=()
/usr/bin/python3 -c 'import radicale' 2>/dev/null || need+=(python3-radicale)
command -v vdirsyncer >/dev/null || need+=(vdirsyncer)
command -v curl >/dev/null || need+=(curl)
[[ -x /usr/bin/time ]] || need+=(time)
if ((${#need[@]})); then
    if [[ ${ZWRK_BENCH_NO_INSTALL:-0} == 1 || $(id -u) -ne 0 ]]; then
        echo "caldav-sync.sh: missing: ${need[*]}; install them (apt-get install --no-install-recommends ${need[*]}) or run as root" >&2
        exit 1
    fi
    echo "caldav-sync.sh: installing ${need[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

bench_build zwrk-birthdays zwrk-bench-db

/usr/bin/python3 bench/caldav_sync.py "$root/$build/zwrk-birthdays" "$root/$build/bench/zwrk-bench-db" "$results" "$runs" "${sizes[@]}"
echo "caldav-sync.sh: results in $results" >&2
