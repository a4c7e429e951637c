#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""--ics checked by programs nobody here wrote.

Writes a database of its own (the 1221-byte records built here, not by the
project's code), exports it with `zwrk-birthdays --ics` and
 - parses the file with python3-icalendar and expands every RRULE with
   python3-dateutil for three years (a leap year among them); on each day
   the birthdays expanded must be the people that `--date DAY` announces
   as "Heute";
 - imports it into khal (its own configuration and XDG folders) and checks
   that `khal list` shows each birthday on its day;
 - exports again: byte for byte the same apart from DTSTAMP, same UIDs.

Usage: check_ics.py BINARY
Runs with Debian's /usr/bin/python3, which has the icalendar and dateutil
modules; exits 77 (skipped) when they or khal are missing.
"""

import datetime
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SKIP = 77

try:
    import icalendar
    from dateutil import rrule
except ImportError as missing:
    print(f"skipped: {missing} (tools/ensure-test-deps.sh installs python3-icalendar)")
    sys.exit(SKIP)

BINARY = sys.argv[1]
FIRST_YEAR = 2027  # 2027, 2028 (a leap year) and 2029
YEARS = 3


def counted(text, capacity):
    data = text.encode("cp850")
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def record(serial, remind, name1, name2, day, month, year):
    """One record of zwrk1_2.dat: the fields up to the birth date, the rest empty."""
    head = struct.pack("<hB", serial, remind) + counted("", 70) + counted(name1, 35) + counted(name2, 35)
    head += counted("", 35) * 2 + counted("", 70) * 2 + counted("", 10) + counted("", 70) * 2
    assert len(head) == 513
    data = head + struct.pack("<BBh", day, month, year)
    return data + bytes(1221 - len(data))


# serial, reminder wanted, first name, second name, day, month, year
PEOPLE = [
    (1, 1, "Jürgen", "Müller", 15, 6, 1986),
    (2, 1, "Änne", "Köhler", 29, 2, 1996),   # a leap-day birthday
    (3, 1, "Ohne", "Jahr", 24, 12, 0),        # no year stored
    (4, 0, "Frieda", "Stumm", 15, 6, 1970),   # no reminder wanted
    (5, 1, "Neu", "Jahr", 1, 1, 2000),
    (6, 1, "René", "Weiß", 31, 12, 1999),
    (7, 1, "Acht", "Zwanzig", 28, 2, 2001),
    (8, 1, "Kein", "Tag", 31, 4, 1980),       # not a day of the calendar
    (9, 1, "Erster", "März", 1, 3, 1950),
    (10, 1, "Jürgen", "Müller", 15, 6, 1986),  # the same person twice: a UID of its own
]


def name_of(person):
    return f"{person[2]} {person[3]}"


def export(folder):
    done = subprocess.run([BINARY, "-C", folder, "--ics"], capture_output=True, timeout=60)
    if done.returncode != 0 or done.stderr:
        sys.exit(f"--ics failed ({done.returncode}): {done.stderr!r}")
    return done.stdout


def announced_today(folder, day):
    """The names that `--date DAY` announces as "Heute", as a sorted list."""
    done = subprocess.run([BINARY, "-C", folder, "--date", day.isoformat()], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        sys.exit(f"--date {day} failed ({done.returncode}): {done.stderr!r}")
    names = []
    for line in done.stdout.decode("utf-8").splitlines():
        if not line.startswith("Heute, am "):
            continue
        after = line.split(", hat ", 1)[1]
        names.append(after.split(" Geburtstag", 1)[0])
    return sorted(names)


def expanded(calendar):
    """Day -> sorted names of the birthdays the calendar's events fall on."""
    start = datetime.datetime(FIRST_YEAR, 1, 1)
    end = datetime.datetime(FIRST_YEAR + YEARS - 1, 12, 31)
    days = {}
    for event in calendar.walk("VEVENT"):
        first = event.decoded("DTSTART")
        assert isinstance(first, datetime.date) and not isinstance(first, datetime.datetime), "an all-day event"
        rule = event.get("RRULE").to_ical().decode()
        dates = rrule.rrulestr(rule, dtstart=datetime.datetime.combine(first, datetime.time()))
        name = str(event.get("SUMMARY")).removeprefix("Geburtstag: ")
        for when in dates.between(start, end, inc=True):
            days.setdefault(when.date(), []).append(name)
    return {day: sorted(names) for day, names in days.items()}


def check_events(calendar, failures):
    events = list(calendar.walk("VEVENT"))
    expected = [p for p in PEOPLE if p[1] and not (p[4] == 31 and p[5] == 4)]
    if len(events) != len(expected):
        failures.append(f"{len(events)} events for {len(expected)} reminded people")
    uids = [str(e.get("UID")) for e in events]
    if len(set(uids)) != len(uids):
        failures.append(f"UIDs repeat: {uids}")
    for event, person in zip(events, expected):
        summary = str(event.get("SUMMARY"))
        if summary != "Geburtstag: " + name_of(person):
            failures.append(f"SUMMARY {summary!r} for {name_of(person)}")
        description = event.get("DESCRIPTION")
        if person[6] > 0 and str(person[6]) not in str(description):
            failures.append(f"{summary}: the birth year is not in DESCRIPTION {description!r}")
        if person[6] <= 0 and description is not None:
            failures.append(f"{summary}: a DESCRIPTION without a birth year: {description!r}")
        triggers = sorted(a.decoded("TRIGGER") for a in event.walk("VALARM"))
        wanted = sorted(-datetime.timedelta(days=d) for d in (7, 2, 1, 0))
        if triggers != wanted:
            failures.append(f"{summary}: alarms {triggers}")


def check_days(folder, calendar, failures):
    by_calendar = expanded(calendar)
    first = datetime.date(FIRST_YEAR, 1, 1)
    days = [first + datetime.timedelta(days=n)
            for n in range((datetime.date(FIRST_YEAR + YEARS, 1, 1) - first).days)]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        announced = list(pool.map(lambda d: announced_today(folder, d), days))
    for day, names in zip(days, announced):
        if by_calendar.get(day, []) != names:
            failures.append(f"{day}: calendar {by_calendar.get(day, [])}, --date announces {names}")
    for leap_day in (datetime.date(2028, 2, 29), datetime.date(2027, 2, 28), datetime.date(2029, 2, 28)):
        if "Änne Köhler" not in by_calendar.get(leap_day, []):
            failures.append(f"the leap-day birthday is not on {leap_day}")


def check_khal(ics_file, home, failures):
    if shutil.which("khal") is None:
        print("khal is not installed: import not checked")
        return
    config = os.path.join(home, "khal.conf")
    calendar_dir = os.path.join(home, "kalender")
    os.makedirs(calendar_dir)
    with open(config, "w", encoding="utf-8") as out:
        out.write(f"[calendars]\n[[geburtstage]]\npath = {calendar_dir}\n"
                  "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                  "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                  "[default]\ndefault_calendar = geburtstage\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               TZ="UTC", LC_ALL="C.UTF-8")
    khal = ["khal", "-c", config]
    done = subprocess.run(khal + ["import", "--batch", "-a", "geburtstage", ics_file], env=env,
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        failures.append(f"khal import failed: {done.stderr}")
        return
    for day, name in ((datetime.date(2027, 6, 15), "Jürgen Müller"), (datetime.date(2028, 2, 29), "Änne Köhler"),
                      (datetime.date(2027, 2, 28), "Änne Köhler"), (datetime.date(2027, 12, 24), "Ohne Jahr"),
                      (datetime.date(2028, 1, 1), "Neu Jahr")):
        listed = subprocess.run(khal + ["list", "--format", "{title}", day.isoformat(), "1d"], env=env,
                                capture_output=True, text=True, timeout=120)
        if "Geburtstag: " + name not in listed.stdout:
            failures.append(f"khal list {day}: {name} missing in {listed.stdout!r} {listed.stderr!r}")
    quiet = subprocess.run(khal + ["list", "--format", "{title}", "2027-06-16", "1d"], env=env,
                           capture_output=True, text=True, timeout=120)
    if "Geburtstag" in quiet.stdout:
        failures.append(f"khal list 2027-06-16 lists {quiet.stdout!r}")


def without_stamps(data):
    return [line for line in data.split(b"\r\n") if not line.startswith(b"DTSTAMP:")]


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="zwrk-ics-") as folder:
        with open(os.path.join(folder, "zwrk1_2.dat"), "wb") as out:
            for person in PEOPLE:
                out.write(record(*person))
        first = export(folder)
        calendar = icalendar.Calendar.from_ical(first)
        check_events(calendar, failures)
        check_days(folder, calendar, failures)
        ics_file = os.path.join(folder, "geburtstage.ics")
        with open(ics_file, "wb") as out:
            out.write(first)
        home = os.path.join(folder, "home")
        os.makedirs(home)
        check_khal(ics_file, home, failures)
        # A second export a second later: only the stamps differ.
        subprocess.run(["sleep", "1.1"], check=True)
        second = export(folder)
        if without_stamps(first) != without_stamps(second):
            failures.append("a second export differs beyond DTSTAMP")
        if first == second:
            failures.append("the second export has the same DTSTAMP: the test did not wait")
        uids = [str(e.get("UID")) for e in icalendar.Calendar.from_ical(second).walk("VEVENT")]
        if uids != [str(e.get("UID")) for e in calendar.walk("VEVENT")]:
            failures.append("the UIDs changed between exports")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
