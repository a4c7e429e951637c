#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --notify against a real notification server: dunst on a virtual X
# display (Xvfb), both on a private session bus.
#
#   check_real_server.sh BINARY SAMPLE_DB_WRITER SESSION_CONF
#
# The reminder runs on the sample database; dunst must show one
# notification, from zwrk-birthdays, titled "Geburtstage", with a body of at
# most six lines, one per day, today's first, and keep it until it is
# dismissed (timeout 0, as dunst records it). Ends with 77 (skipped) when
# Xvfb, dunst or dbus-run-session is missing.
set -euo pipefail
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: $0 BINARY SAMPLE_DB_WRITER SESSION_CONF"
binary=$1 sample=$2 conf=$3
for tool in Xvfb dunst dunstctl dbus-run-session /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "skipped: $tool is not installed (xvfb, dunst, dbus: tools/ensure-test-deps.sh)" >&2; exit 77; }
done

# The rest runs on a bus of its own, where nothing but this dunst answers.
if [ -z "${ZWRK_REAL_SERVER_BUS:-}" ]; then
    exec dbus-run-session --config-file="$conf" -- env ZWRK_REAL_SERVER_BUS=1 bash "$0" "$@" 2>&1
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# until SECONDS COMMAND...: polls COMMAND every tenth of a second until it succeeds.
until_true() {
    local tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# A free display number, as the server itself picks it.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true 10 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"

# Its built-in settings, none of the machine's or the user's.
dunst -config /dev/null >"$work/dunst.log" 2>&1 &
pids+=($!)
until_true 10 dunstctl count displayed >/dev/null 2>&1 || fail "dunst did not start: $(cat "$work/dunst.log")"

mkdir "$work/adressen"
"$sample" "$work/adressen/zwrk1_2.dat"
set +e
timeout 30 "$binary" -C "$work/adressen" --notify </dev/null >"$work/out" 2>"$work/err"
code=$?
set -e
[ "$code" -eq 0 ] || fail "--notify ended with $code: $(cat "$work/err")"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "--notify wrote: $(cat "$work/out" "$work/err")"

displayed() { [ "$(dunstctl count displayed)" = 1 ]; }
until_true 10 displayed || fail "dunst shows $(dunstctl count displayed) notifications, not 1"
# Dismissed, it goes into dunst's history, which tells what dunst was given.
dunstctl close
in_history() { [ "$(dunstctl count history)" = 1 ]; }
until_true 10 in_history || fail "the dismissed notification is not in dunst's history"
dunstctl history >"$work/history.json"

/usr/bin/python3 - "$work/history.json" <<'PYTHON'
import json
import re
import sys

fields = json.load(open(sys.argv[1], encoding="utf-8"))["data"][0][0]
value = {name: field["data"] for name, field in fields.items()}


def check(ok, what):
    if not ok:
        sys.exit(f"FAIL: {what}: {json.dumps(value, ensure_ascii=False)}")


check(value["appname"] == "zwrk-birthdays", "the application's name")
check(value["summary"] == "Geburtstage", "the title")
check(value["timeout"] == 0, "kept until dismissed (timeout 0)")
lines = value["body"].split("\n")
check(1 <= len(lines) <= 6, "one to six body lines")
check(lines[0].startswith("Heute: ") and "J\u00fcrgen M\u00fcller (40)" in lines[0], "today's line first")
day = re.compile(r"^(Heute|Morgen, ..\.|In (2|\d+) Tagen, ..\.|In einer Woche, ..\.): \S|^\u2026 und \d+ weitere$")
for line in lines:
    check(day.match(line), f"a day's line: {line!r}")
PYTHON
echo "ok: dunst shows the notification and keeps it"
