# SPDX-License-Identifier: MIT
# What the benchmark scripts share, sourced from the repository root: the
# build they measure and where their results go.
#
# The results go to build/bench-results/ (ZWRK_BENCH_RESULTS names another
# folder), so that a run changes no tracked file. `--record` writes them to
# bench/results/ instead, the figures BENCHMARKS.md quotes: for a run that
# is to be committed.

# Takes the script's arguments and sets `results` to the file for `name`.
bench_results() {
    local name=$1 dir=${ZWRK_BENCH_RESULTS:-build/bench-results}
    shift
    for argument in "$@"; do
        case $argument in
            --record) dir=bench/results ;;
            *)
                echo "usage: $0 [--record]   (--record: into bench/results/, which BENCHMARKS.md quotes)" >&2
                exit 2
                ;;
        esac
    done
    mkdir -p "$dir"
    results=$dir/$name
}

# Builds the targets given in $build unless ZWRK_BENCH_SKIP_BUILD is 1:
# build/release from the release preset, any other folder configured as a
# Release build with the benchmarks. ZWRK_BENCH_CMAKE_ARGS adds arguments
# to the configure step.
bench_build() {
    [[ ${ZWRK_BENCH_SKIP_BUILD:-0} == 1 ]] && return 0
    local extra=()
    if [[ -n ${ZWRK_BENCH_CMAKE_ARGS:-} ]]; then read -r -a extra <<<"$ZWRK_BENCH_CMAKE_ARGS"; fi
    if [[ $build == build/release ]]; then
        cmake --preset release "${extra[@]}" >/dev/null
    else
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZWRK_BUILD_BENCHMARKS=ON "${extra[@]}" >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}

# The commit a build's sources are from, for the results: "commit 3ee1be6"
# ("+ changes" when its worktree changes a tracked file other than the
# results and the documentation), nothing outside a repository. Takes a
# file or folder of the build, which lies inside its sources.
bench_commit() {
    local dir=$1 commit changed
    [[ -d $dir ]] || dir=$(dirname "$dir")
    commit=$(git -C "$dir" rev-parse --short HEAD 2>/dev/null) || return 0
    changed=$(git -C "$dir" status --porcelain --untracked-files=no -- ':(top)' ':(top,exclude)bench/results' \
        ':(top,exclude,glob)**/*.md' 2>/dev/null)
    if [[ -n $changed ]]; then commit+=" + changes"; fi
    printf 'commit %s' "$commit"
}
