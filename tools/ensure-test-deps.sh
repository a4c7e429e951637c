#!/usr/bin/env bash
# Installs what the end-to-end tests need beyond a fresh machine of this
# kind (faketime), when it is missing and we may install it.
set -euo pipefail
missing=()
command -v faketime >/dev/null 2>&1 || missing+=(faketime)
command -v tmux >/dev/null 2>&1 || missing+=(tmux)
command -v setpriv >/dev/null 2>&1 || missing+=(util-linux)
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
command -v man >/dev/null 2>&1 || missing+=(man-db)
# The --ics check: Debian's own Python with its iCalendar and recurrence
# modules (not a python3 that PATH may find first), and khal to import into.
/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1 || missing+=(python3-icalendar)
/usr/bin/python3 -c 'import dateutil.rrule' >/dev/null 2>&1 || missing+=(python3-dateutil)
command -v khal >/dev/null 2>&1 || missing+=(khal)
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${missing[@]}" >/dev/null
else
    echo "note: missing ${missing[*]}; the tests that need them are skipped" >&2
fi
