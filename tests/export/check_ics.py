#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""--ics checked by programs nobody here wrote.

Writes a database of its own (the 1221-byte records built here, not by the
project's code), exports it with `zwrk-birthdays --date DAY --ics` and
 - parses the file with python3-icalendar: one UID per reminded person,
   distinct also where serials repeat or are 0, DTEND the day after DTSTART,
   each series from the birthday in the year of birth but not before 1970
   (2000 without a year), the date of birth with its real year, and the
   alarms at 09:00 on the day and one, two and seven days before, each
   saying when and who (and at another --alarm-time on eight other days,
   and none with --alarm-days none); a bad --alarm-days list is a usage
   error;
 - expands it with python3-recurring-ical-events over the ten years from
   the --date year, once from 2027 and once from 2095 (so that the common
   century year 2100 is in it), and over four from 1969 (the year before
   the series of those born earlier start, and 1972, the first leap year
   after): on each day the people and ages of the occurrences must be those
   that `--date DAY` announces as "Heute", from the day each series starts;
 - imports it into khal (its own configuration and XDG folders), corrects a
   name and a birth date in the database, exports and imports again: the
   same UIDs, the same number of events, the corrected ones in place;
 - exports again a second later: the same bytes apart from DTSTAMP.

Usage: check_ics.py BINARY
Runs with Debian's /usr/bin/python3, which has the modules; exits 77
(skipped) when they are missing; without khal only its part is left out.
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SKIP = 77

try:
    import icalendar
    import recurring_ical_events
except ImportError as missing:
    print(f"skipped: {missing} (tools/ensure-test-deps.sh installs python3-icalendar and "
          "python3-recurring-ical-events)")
    sys.exit(SKIP)

BINARY = sys.argv[1]
YEARS = 10


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from zwrk_record import record  # noqa: E402


# serial, reminder wanted, first name, second name, day, month, year
PEOPLE = [
    (1, 1, "Jürgen", "Müller", 15, 6, 1986),
    (2, 1, "Änne", "Köhler", 29, 2, 1996),     # a leap-day birthday
    (3, 1, "Kai", "Gemein", 29, 2, 1997),      # 29 February stored in a common year
    (4, 1, "Ohne", "Jahr", 24, 12, 0),          # no year stored
    (5, 0, "Frieda", "Stumm", 15, 6, 1970),     # no reminder wanted
    (6, 1, "Neu", "Jahr", 1, 1, 2000),
    (7, 1, "René", "Weiß", 31, 12, 1999),
    (0, 1, "Acht", "Zwanzig", 28, 2, 2001),     # serial 0
    (9, 1, "Kein", "Tag", 31, 4, 1980),         # not a day of the calendar
    (6, 1, "Erster", "März", 1, 3, 1950),       # serial 6 again
    (0, 1, "Jürgen", "Müller", 15, 6, 1986),    # the same person twice, serial 0
    (12, 1, "Später", "Geboren", 1, 3, 2098),   # born inside the second window
    (13, 1, "Schalt", "Hundert", 29, 2, 2096),  # in 2100, a common year: 28 February
    (14, 1, "Alt", "Bekannt", 17, 5, 1942),     # the series from 1970
    (15, 1, "Schalt", "Sechzig", 29, 2, 1960),  # from 28 February 1970
]
REMINDED = [p for p in PEOPLE if p[1] and not (p[4] == 31 and p[5] == 4)]
# Corrected between two exports: a surname and a birth date.
CORRECTED = {0: (1, 1, "Jürgen", "Müller-Lüdenscheidt", 15, 6, 1986),
             5: (6, 1, "Neu", "Jahr", 2, 1, 2001)}


def name_of(person):
    return f"{person[2]} {person[3]}"


def is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def celebrated_in(day, month, year):
    """The day a birthday falls on in `year`: 29 February on the 28th in a common year."""
    return datetime.date(year, month, 28 if (month, day) == (2, 29) and not is_leap(year) else day)


def series_start(person):
    """The first day of a person's series: the birthday in the year of birth, not before 1970; 2000 without a year."""
    year = person[6]
    return celebrated_in(person[4], person[5], max(year, 1970) if year > 0 else 2000)


def when(days):
    """An alarm's day, as the notices name it."""
    return {0: "Heute", 1: "Morgen", 7: "In einer Woche"}.get(days, f"In {days} Tagen")


def write_database(folder, people):
    with open(os.path.join(folder, "zwrk1_2.dat"), "wb") as out:
        for person in people:
            out.write(record(*person))


def run_export(folder, day, *options):
    return subprocess.run([BINARY, "-C", folder, "--date", day, *options, "--ics"], capture_output=True, timeout=60)


def export(folder, day, *options):
    done = run_export(folder, day, *options)
    if done.returncode != 0 or done.stderr:
        sys.exit(f"--ics failed ({done.returncode}): {done.stderr!r}")
    return done.stdout


NOTICE = re.compile(r"Heute, am \w+, hat (.*) Geburtstag(?: und wird (-?\d+) Jahre? alt)?!")


def announced_today(folder, day):
    """(name, age or None) for every "Heute" notice of `--date DAY`, sorted."""
    done = subprocess.run([BINARY, "-C", folder, "--date", day.isoformat()], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        sys.exit(f"--date {day} failed ({done.returncode}): {done.stderr!r}")
    found = []
    for line in done.stdout.decode("utf-8").splitlines():
        match = NOTICE.fullmatch(line)
        if match:
            found.append((match[1], int(match[2]) if match[2] is not None else None))
    return sorted(found, key=str)


def occurrences(calendar, first_year, years):
    """Day -> sorted (name, age or None) of the occurrences in the years from first_year."""
    days = {}
    start, end = datetime.date(first_year, 1, 1), datetime.date(first_year + years, 1, 1)
    for event in recurring_ical_events.of(calendar).between(start, end):
        day = event.decoded("DTSTART")
        summary = str(event.get("SUMMARY"))
        if summary.startswith("Geburtstag: "):
            entry = (summary.removeprefix("Geburtstag: "), None)
        else:
            name, age = summary.rsplit(" wird ", 1)
            entry = (name, int(age))
        days.setdefault(day, []).append(entry)
    return {day: sorted(entries, key=str) for day, entries in days.items()}


def check_events(calendar, failures):
    masters = [e for e in calendar.walk("VEVENT") if e.get("RECURRENCE-ID") is None]
    if len(masters) != len(REMINDED):
        failures.append(f"{len(masters)} series for {len(REMINDED)} reminded people")
    uids = [str(e.get("UID")) for e in masters]
    if len(set(uids)) != len(uids) or not all(u.startswith("zwrk-birthdays-") for u in uids):
        failures.append(f"UIDs: {uids}")
    for event, person in zip(masters, REMINDED):
        if str(event.get("SUMMARY")) != "Geburtstag: " + name_of(person):
            failures.append(f"SUMMARY {event.get('SUMMARY')!r} for {name_of(person)}")
        if event.decoded("DTSTART") != series_start(person):
            failures.append(f"{name_of(person)}: the series starts on {event.decoded('DTSTART')}")
        born = f"Geboren am {person[4]:02}.{person[5]:02}.{person[6]}" if person[6] > 0 else None
        if (str(event["DESCRIPTION"]) if "DESCRIPTION" in event else None) != born:
            failures.append(f"{name_of(person)}: DESCRIPTION {event.get('DESCRIPTION')!r}")
    for event in calendar.walk("VEVENT"):
        start, end = event.decoded("DTSTART"), event.decoded("DTEND")
        if isinstance(start, datetime.datetime) or end != start + datetime.timedelta(days=1):
            failures.append(f"{event.get('SUMMARY')}: DTSTART {start!r}, DTEND {end!r}")
        if str(event.get("UID")) not in uids:
            failures.append(f"an override without its series: {event.get('UID')}")


def check_alarms(calendar, hour, minute, days, failures):
    """Every event's alarms: at HOUR:MINUTE on each of DAYS before it, saying when and who."""
    for event in calendar.walk("VEVENT"):
        day = event.decoded("DTSTART")
        summary = str(event.get("SUMMARY"))
        # The series names no age, an override its year's.
        what = "Geburtstag von " + summary.removeprefix("Geburtstag: ") if summary.startswith("Geburtstag: ") else summary
        midnight = datetime.datetime.combine(day, datetime.time())
        rings = sorted((midnight + alarm.decoded("TRIGGER"), str(alarm.get("DESCRIPTION")))
                       for alarm in event.walk("VALARM"))
        wanted = sorted((datetime.datetime.combine(day - datetime.timedelta(days=d), datetime.time(hour, minute)),
                         f"{when(d)}: {what}") for d in days)
        if rings != wanted:
            failures.append(f"{summary} on {day}: alarms {rings}, not {wanted}")
            return


# --alarm-days lists that are no list of days: each a usage error.
BAD_ALARM_DAYS = ["29", "-1", "1,,2", "0,1,2,3,4,5,6,7,8", "7,2,7", "7,zwei", "", "1,", "none,1"]


def check_bad_alarm_days(folder, failures):
    for days in BAD_ALARM_DAYS:
        done = run_export(folder, "2027-03-01", "--alarm-days", days)
        lines = done.stderr.decode("utf-8").splitlines()
        if (done.returncode != 64 or done.stdout or len(lines) != 1 or "--alarm-days" not in lines[0]
                or not lines[0].startswith("zwrk-birthdays: ")):
            failures.append(f"--alarm-days {days!r}: exit {done.returncode}, {done.stderr!r}, {len(done.stdout)} bytes out")


def check_years(folder, first_year, years, failures):
    calendar = icalendar.Calendar.from_ical(export(folder, f"{first_year}-03-01"))
    by_calendar = occurrences(calendar, first_year, years)
    first = datetime.date(first_year, 1, 1)
    days = [first + datetime.timedelta(days=n)
            for n in range((datetime.date(first_year + years, 1, 1) - first).days)]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        announced = list(pool.map(lambda d: announced_today(folder, d), days))
    starts = {name_of(p): series_start(p) for p in REMINDED}
    for day, notices in zip(days, announced):
        # A notice before the day the series starts (before the day of
        # birth, before 1970, before 2000 without a year) has no
        # occurrence, and the day of birth's own one (age 0) has the
        # series' title.
        wanted = sorted([(name, None if age == 0 else age) for name, age in notices if day >= starts[name]], key=str)
        if by_calendar.get(day, []) != wanted:
            failures.append(f"{day}: calendar {by_calendar.get(day, [])}, --date announces {wanted}")
    for person in REMINDED:
        if (person[4], person[5]) != (2, 29):
            continue
        on = {d for d in by_calendar if any(n == name_of(person) for n, _ in by_calendar[d])}
        for year in range(max(first_year, series_start(person).year), first_year + years):
            if celebrated_in(29, 2, year) not in on:
                failures.append(f"{name_of(person)}'s birthday is not on {celebrated_in(29, 2, year)}")


def khal_env(home):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                TZ="UTC", LC_ALL="C.UTF-8")


def check_khal(folder, failures):
    if shutil.which("khal") is None:
        print("khal is not installed: import not checked")
        return
    home = os.path.join(folder, "home")
    config = os.path.join(home, "khal.conf")
    calendar_dir = os.path.join(home, "kalender")
    os.makedirs(calendar_dir)
    with open(config, "w", encoding="utf-8") as out:
        out.write(f"[calendars]\n[[geburtstage]]\npath = {calendar_dir}\n"
                  "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                  "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                  "[default]\ndefault_calendar = geburtstage\n")
    khal = ["khal", "-c", config]

    def run_khal(*arguments):
        return subprocess.run(khal + list(arguments), env=khal_env(home), capture_output=True, text=True, timeout=120)

    def import_export():
        ics_file = os.path.join(folder, "geburtstage.ics")
        data = export(folder, "2027-03-01")
        with open(ics_file, "wb") as out:
            out.write(data)
        done = run_khal("import", "--batch", "-a", "geburtstage", ics_file)
        if done.returncode != 0:
            failures.append(f"khal import failed: {done.stderr}")
        return icalendar.Calendar.from_ical(data)

    def titles(day, span="1d"):
        listed = run_khal("list", "--format", "{title}", day, span)
        return [t for t in listed.stdout.splitlines() if "Geburtstag" in t or " wird " in t]

    before = import_export()
    year_before = titles("2027-01-01", "365d")
    born = [p for p in REMINDED if p[6] <= 2027]
    if len(year_before) != len(born):
        failures.append(f"khal lists {len(year_before)} birthdays in 2027 for {len(born)} people: {year_before}")
    for day, title in (("2027-06-15", "Jürgen Müller wird 41"), ("2027-02-28", "Änne Köhler wird 31"),
                       ("2028-02-29", "Änne Köhler wird 32"), ("2027-12-24", "Geburtstag: Ohne Jahr"),
                       ("2027-05-17", "Alt Bekannt wird 85"), ("2027-02-28", "Schalt Sechzig wird 67")):
        if title not in titles(day):
            failures.append(f"khal list {day}: {title} missing in {titles(day)}")

    people = list(PEOPLE)
    for index, person in CORRECTED.items():
        people[index] = person
    write_database(folder, people)
    after = import_export()
    uid_list = lambda cal: sorted({str(e.get("UID")) for e in cal.walk("VEVENT")})  # noqa: E731
    if uid_list(before) != uid_list(after):
        failures.append("the UIDs changed with a corrected name and birth date")
    year_after = titles("2027-01-01", "365d")
    if len(year_after) != len(year_before):
        failures.append(f"after the re-import khal lists {len(year_after)} birthdays in 2027, before {len(year_before)}")
    # Record 10 is the same person again: it keeps the old name.
    if sorted(titles("2027-06-15")) != ["Jürgen Müller wird 41", "Jürgen Müller-Lüdenscheidt wird 41"]:
        failures.append(f"khal list 2027-06-15 after the correction: {titles('2027-06-15')}")
    if titles("2027-01-01") or "Neu Jahr wird 26" not in titles("2027-01-02"):
        failures.append(f"the corrected birth date: {titles('2027-01-01')} / {titles('2027-01-02')}")
    write_database(folder, PEOPLE)


def without_stamps(data):
    return [line for line in data.split(b"\r\n") if not line.startswith(b"DTSTAMP:")]


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="zwrk-ics-") as folder:
        write_database(folder, PEOPLE)
        first = export(folder, "2027-03-01")
        calendar = icalendar.Calendar.from_ical(first)
        check_events(calendar, failures)
        check_alarms(calendar, 9, 0, (7, 2, 1, 0), failures)
        eight = (14, 0, 3, 28, 1, 21, 2, 7)
        check_alarms(icalendar.Calendar.from_ical(export(
            folder, "2027-03-01", "--alarm-time", "18:30", "--alarm-days", ",".join(map(str, eight)))), 18, 30, eight,
            failures)
        check_alarms(icalendar.Calendar.from_ical(export(folder, "2027-03-01", "--alarm-days", "none")), 9, 0, (),
                     failures)
        check_bad_alarm_days(folder, failures)
        check_khal(folder, failures)
        for first_year, years in ((2027, YEARS), (2095, YEARS), (1969, 4)):
            check_years(folder, first_year, years, failures)
        # A second export a second later: only the stamps differ.
        subprocess.run(["sleep", "1.1"], check=True)
        second = export(folder, "2027-03-01")
        if without_stamps(first) != without_stamps(second):
            failures.append("a second export differs beyond DTSTAMP")
        if first == second:
            failures.append("the second export has the same DTSTAMP: the test did not wait")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
