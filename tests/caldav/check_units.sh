#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The systemd user units as systemd reads them:
#
#   check_units.sh UNIT_DIR BINARY BUILD_DIR
#
# `systemd-analyze --user verify` on both units, with the service's program
# at BINARY (the installed one is not there while testing) and the manual
# page where the units' Documentation= looks, and `systemd-analyze
# security` on the service as a user's unit; then what the units promise:
# a oneshot service from the environment file, with the options it may
# add, a time limit and the hardening that a user's service can have, a
# daily persistent timer with a random delay, installed by `cmake
# --install` but enabled by nobody.
# Ends with 77 (skipped) without systemd-analyze or man.
set -euo pipefail
export LC_ALL=C.UTF-8
units=$1 binary=$(realpath "$2") build=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in systemd-analyze man; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
service=zwrk-birthdays-sync.service timer=zwrk-birthdays-sync.timer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/units" "$work/man/man1" "$work/runtime"
chmod 700 "$work/runtime"
cp "$units/$service" "$units/$timer" "$work/units/"
sed -i "s|^ExecStart=zwrk-birthdays |ExecStart=$binary |" "$work/units/$service"
grep -q "^ExecStart=$binary " "$work/units/$service" || fail "$service does not start zwrk-birthdays by name"
cp "$(dirname "$0")/../../doc/zwrk-birthdays.en.1" "$work/man/man1/zwrk-birthdays.1"
(cd "$work/units" && XDG_RUNTIME_DIR=$work/runtime MANPATH=$work/man systemd-analyze --user verify "$service" "$timer") ||
    fail "systemd-analyze verify refuses the units"

# The hardening as systemd reads it, for a user's service: each of these
# counted as safe, and the whole far from what an unhardened service has.
security=$(cd "$work/units" && XDG_RUNTIME_DIR=$work/runtime systemd-analyze security --offline=true --user --threshold=70 \
           "$service" 2>&1) || fail "systemd-analyze security finds $service exposed:"$'\n'"$security"
for safe in 'SystemCallFilter=~@mount' 'SystemCallFilter=~@debug' 'SystemCallFilter=~@module' 'SystemCallArchitectures=' 'MemoryDenyWriteExecute=' \
            'LockPersonality=' 'RestrictRealtime=' 'RestrictNamespaces=~user' 'RestrictSUIDSGID=' \
            'RestrictAddressFamilies=~AF_PACKET' 'NoNewPrivileges=' 'UMask='; do
    grep -qE "^✓ $(sed 's/[][~.^$*]/\\&/g' <<<"$safe")( |$)" <<<"$security" || fail "systemd-analyze security does not count $safe as safe"
done

want() { grep -qxF -- "$2" "$units/$1" || fail "$1 lacks the line: $2"; }
want "$service" "Type=oneshot"
want "$service" "EnvironmentFile=%h/.config/zwrk-birthdays/sync.env"
# Options from the environment file, split at blanks; none when it names none.
want "$service" "Environment=ZWRK_SYNC_OPTIONS="
want "$service" 'ExecStart=zwrk-birthdays -C ${ZWRK_DIRECTORY} $ZWRK_SYNC_OPTIONS --caldav ${ZWRK_CALDAV_URL}'
grep -qE '^TimeoutStartSec=[1-9][0-9]*min$' "$units/$service" || fail "$service has no start timeout"
want "$service" "SystemCallFilter=@system-service"
want "$service" "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"
want "$service" "UMask=0077"
want "$timer" "OnCalendar=daily"
want "$timer" "Persistent=true"
grep -qE '^RandomizedDelaySec=[1-9]' "$units/$timer" || fail "$timer has no random delay"
want "$timer" "WantedBy=timers.target"
if grep -q '^\[Install\]' "$units/$service"; then fail "$service can be enabled on its own; only the timer is"; fi

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for unit in "$service" "$timer"; do
    cmp -s "$units/$unit" "$work/prefix/lib/systemd/user/$unit" || fail "cmake --install puts no $unit in lib/systemd/user"
done
if find "$work/prefix" -path '*wants*' | grep -q .; then fail "the install enables a unit"; fi
echo "ok: $service and $timer"
