#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the README's pictures from the program's real output: each is
# run in a private tmux server (80x25, and the usual 80x24 window) on a fixed
# date, captured with its colours and turned into SVG.
#
#   tools/make-screenshots.sh [BUILD_DIR]     (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
[ -x "$build/zwrk-birthdays" ] || make build BUILD_DIR="$build" >/dev/null
bash tools/ensure-test-deps.sh
out=doc/images
mkdir -p "$out"
when='@2026-06-15 09:00:00'
bin=$(realpath "$build/zwrk-birthdays")
sample=$(realpath "$build/tools/zwrk-sample-db")
svg=$(realpath "$build/tools/ansi-to-svg")
work=$(mktemp -d)
server="zwrk-shots-$$"
cleanup() { tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/adressen" "$work/leer"
faketime -f "$when" "$sample" "$work/adressen/zwrk1_2.dat"

# Waits until the pane shows `text`, for at most ten seconds.
wait_for() {
    local deadline=$((SECONDS + 10))
    until tmux -L "$server" capture-pane -p -t shot | grep -qF -- "$1"; do
        [ $SECONDS -lt $deadline ] || { echo "timed out waiting for: $1" >&2; tmux -L "$server" capture-pane -p -t shot >&2; exit 1; }
        sleep 0.1
    done
}

# shot NAME ROWS FOLDER COMMAND TEXT [BACKGROUND [TERM]]: runs COMMAND at a
# shell prompt in FOLDER on a terminal of 80 columns and ROWS rows, waits for
# TEXT and saves the picture as NAME.svg. BACKGROUND is the colour the screen
# was cleared in, which a capture does not carry; TERM is xterm-256color
# unless named.
shot() {
    local name=$1 rows=$2 folder=$3 command=$4 text=$5 background=${6:-} term=${7:-xterm-256color}
    tmux -L "$server" -f /dev/null new-session -d -x 80 -y "$rows" -s shot \
        "cd '$folder' && env -i HOME='$work' TERM=$term COLORTERM=truecolor PATH='$(dirname "$bin"):/usr/bin:/bin' PS1='\W\$ ' faketime -f '$when' bash --norc --noprofile -i"
    wait_for '$'
    tmux -L "$server" send-keys -t shot "$command" Enter
    wait_for "$text"
    tmux -L "$server" capture-pane -p -e -N -t shot | "$svg" 80 "$rows" $background > "$out/$name.svg"
    tmux -L "$server" kill-server 2>/dev/null || true
    echo "wrote $out/$name.svg"
}

shot notices 25 "$work/adressen" "zwrk-birthdays" "In einer Woche" 000000
# Below 25 rows the same rows come as coloured lines under the prompt, with
# the hint under them while the key is waited for. A capture does not carry
# the colour of erased cells, so this one is taken on a terminal without
# "bce", where the black band to the right edge is spaces: it looks the same.
shot small-terminal 24 "$work/adressen" "zwrk-birthdays" "Weiter mit" "" screen-256color
shot error-screen 25 "$work/leer" "zwrk-birthdays" "Beliebige Taste"
shot plain-text 25 "$work/adressen" "zwrk-birthdays | cat" "In einer Woche"
