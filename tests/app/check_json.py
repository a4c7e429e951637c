#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""--json read by a JSON parser nobody here wrote: Python's json module.

Writes a database of its own (the records built here, not by the
project's code) and runs the real binary with -C and --date:
 - the usual window and --days (30, and 366, where a birthday is due twice
   and 29 February falls in a leap year), each against the day, the weekday,
   the name and the age worked out here, and notice for notice against the
   plain form's lines of the same run, in the same order;
 - a year of 0 and a negative one (age null), a birth this year (0), one in
   the future (negative), an empty first or second name, names with
   quotation marks, backslashes and control bytes (their glyphs, never a
   control character);
 - the same bytes in every locale, UTF-8; "[]" on a quiet day; no key wait
   and no control sequence with a terminal on both ends;
 - the errors of the plain form (no database, a missing -C folder, a read
   that fails half-way: the same line and exit code, standard output
   empty) and a full disk (101);
 - README's status bar commands through jq, where jq is installed.

Usage: check_json.py BINARY READ_FAULT_PRELOAD
"""

import datetime
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile

BINARY = os.path.abspath(sys.argv[1])
READ_FAULT_PRELOAD = sys.argv[2]
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from zwrk_record import record  # noqa: E402

TODAY = datetime.date(2027, 12, 30)  # a Thursday: the window runs past New Year
# serial, reminder wanted, first name, second name, day, month, year
PEOPLE = [
    (1, 1, "Jürgen", "Müller", 30, 12, 1987),
    (2, 1, "Ohne", "Jahr", 31, 12, 0),
    (3, 1, "Minus", "Jahr", 31, 12, -3),
    (4, 1, 'Der "Chef"', "C:\\Daten\\", 1, 1, 2000),
    (5, 1, "Steuer\x01\x1b[31m", "Zeichen\x0a\x7f", 6, 1, 1990),
    (6, 0, "Stumm", "Frieda", 30, 12, 1970),    # no reminder wanted
    (7, 1, "", "Nachname", 30, 12, 2027),       # born this year, no first name
    (8, 1, "Vorname", "", 1, 1, 2030),          # born in the future, no second name
    (9, 1, "Jürgen", "Müller", 30, 12, 1987),   # the same person twice
    (10, 1, "Schalt", "Tag", 29, 2, 1996),
    (11, 1, "Mitte", "Jahr", 15, 6, 1950),
    (12, 1, "Kein", "Tag", 31, 4, 1980),        # not a day of the calendar
]
WEEKDAYS = ["Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"]
HEADLINES = {0: "Heute", 1: "Morgen", 2: "In 2 Tagen", 7: "In einer Woche"}
# The glyphs of the control bytes in the names, as the screen shows them.
GLYPHS = {"\x01": "\u263a", "\x1b": "\u2190", "\x0a": "\u25d9", "\x7f": "\u2302"}
ENVIRONMENT = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8", "TERM": "dumb",
               # A sanitizer build's own settings; a preloaded fault library comes before its runtime, which is fine.
               "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))}
ENVIRONMENT.update({k: v for k, v in os.environ.items() if k in ("UBSAN_OPTIONS", "LSAN_OPTIONS")})

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def glyphs(text):
    return "".join(GLYPHS.get(c, c) for c in text)


def json_name(person):
    return glyphs(f"{person[2]} {person[3]}").strip(" ")


def run(folder, *arguments, environment=None, stdout=subprocess.PIPE):
    return subprocess.run([BINARY, "-C", folder, "--date", TODAY.isoformat(), *arguments], stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, env=environment or ENVIRONMENT, timeout=60)


def expected(days):
    """The notices of the usual window (days None) or of --days, worked out here, in no particular order."""
    ahead = [0, 1, 2, 7] if days is None else range(days + 1)
    notices = []
    for d in ahead:
        on = TODAY + datetime.timedelta(days=d)
        common = on.year % 4 != 0 or (on.year % 100 == 0 and on.year % 400 != 0)
        for person in PEOPLE:
            day, month, year = person[4:7]
            due = (day, month) == (on.day, on.month) or (common and (day, month) == (29, 2) and (on.month, on.day) == (2, 28))
            if person[1] and due:
                notices.append({"date": on.isoformat(), "days": d, "weekday": WEEKDAYS[on.weekday()],
                                "name": json_name(person), "age": on.year - year if year > 0 else None})
    return notices


def plain_line(notice):
    """The plain form's line for a notice, from the person it names."""
    person = next(p for p in PEOPLE if json_name(p) == notice["name"])
    headline = HEADLINES.get(notice["days"], f"In {notice['days']} Tagen")
    age = notice["age"]
    phrase = " Geburtstag!" if age is None else f" Geburtstag und wird {age} {'Jahr' if abs(age) == 1 else 'Jahre'} alt!"
    return f"{headline}, am {notice['weekday']}, hat{glyphs(' ' + person[2] + ' ' + person[3])}{phrase}"


def key(notice):
    return json.dumps(notice, sort_keys=True)


def check_notices(folder, days):
    what = "the usual window" if days is None else f"--days {days}"
    extra = [] if days is None else ["--days", str(days)]
    result = run(folder, *extra, "--json")
    check(result.returncode == 0 and result.stderr == b"", f"{what}: exit code {result.returncode}, {result.stderr!r}")
    text = result.stdout.decode("utf-8")
    notices = json.loads(text)
    check(isinstance(notices, list), f"{what}: not an array")
    check(sorted(map(key, notices)) == sorted(map(key, expected(days))),
          f"{what}: the notices\n{json.dumps(notices, ensure_ascii=False, indent=1)}\nare not\n"
          f"{json.dumps(expected(days), ensure_ascii=False, indent=1)}")
    check(all(list(n) == ["date", "days", "weekday", "name", "age"] for n in notices), f"{what}: the keys' order")
    check(not re.search(r"[\x00-\x1f]", "".join(n["name"] for n in notices)), f"{what}: a control character in a name")
    # The plain form of the same run, notice for notice, in its order.
    plain = run(folder, *extra).stdout.decode("utf-8").splitlines()
    check(plain == [plain_line(n) for n in notices],
          f"{what}: the plain form\n" + "\n".join(plain) + "\nis not, line for line,\n" +
          "\n".join(plain_line(n) for n in notices))
    # The order: by date from today for --days, by birthday (January first
    # past New Year) in the usual window.
    if days is None:
        order = [(int(n["date"][5:7]), int(n["date"][8:10])) for n in notices]
    else:
        order = [n["days"] for n in notices]
    check(order == sorted(order), f"{what}: out of order: {order}")
    return result.stdout


def own_locale(folder, language, charmap):
    """The environment of a locale made with localedef, kept beside the binary
    as the e2e tests keep theirs (made under a name of its own, then renamed);
    None where localedef cannot make it."""
    locales = os.path.join(os.path.dirname(BINARY), "test-locales")
    name = f"{language}.{charmap}"
    if not os.path.isdir(os.path.join(locales, name)):
        os.makedirs(locales, exist_ok=True)
        making = os.path.join(locales, f"{name}.making.{os.getpid()}")
        made = subprocess.run(["localedef", "-i", language, "-f", charmap, making], capture_output=True, timeout=120)
        if made.returncode == 0:
            try:
                os.rename(making, os.path.join(locales, name))
            except OSError:  # another run was first
                pass
        shutil.rmtree(making, ignore_errors=True)
        if not os.path.isdir(os.path.join(locales, name)):
            return None
    suppressions = os.path.join(folder, "lsan-suppressions")
    with open(suppressions, "w") as out:
        out.write("leak:__argz_add_sep\n")
    return dict(ENVIRONMENT, LOCPATH=locales, LC_ALL=name, LSAN_OPTIONS=f"suppressions={suppressions}")


def check_every_locale(folder, want):
    environments = {name: dict(ENVIRONMENT, LC_ALL=name) for name in ("C", "POSIX", "C.UTF-8")}
    latin = own_locale(os.path.dirname(folder), "de_DE", "ISO-8859-15")
    if latin is None:
        print("note: localedef cannot make de_DE.ISO-8859-15, that locale is left out")
    else:
        environments["de_DE.ISO-8859-15"] = latin
        # The plain form follows that locale: so the run is in it.
        plain = run(folder, environment=latin).stdout
        check("Jürgen".encode("iso-8859-15") in plain, f"the plain form in ISO-8859-15: {plain!r}")
    for name, environment in environments.items():
        got = run(folder, "--json", environment=environment).stdout
        check(got == want, f"--json in the locale {name} writes other bytes:\n{got!r}")


def check_terminal(folder):
    """With a terminal on standard input and output: no key wait, no control sequence."""
    main, side = pty.openpty()
    process = subprocess.Popen([BINARY, "-C", folder, "--date", TODAY.isoformat(), "--json"], stdin=side, stdout=side,
                               stderr=subprocess.PIPE, env=dict(ENVIRONMENT, TERM="xterm-256color"))
    os.close(side)
    output = b""
    while True:
        ready, _, _ = select.select([main], [], [], 30)
        if not ready:
            process.kill()
            check(False, "--json on a terminal waits (for a key?)")
            break
        try:
            chunk = os.read(main, 4096)
        except OSError:  # the terminal's other side is closed: all is read
            break
        if not chunk:
            break
        output += chunk
    check(process.wait(timeout=30) == 0, "--json on a terminal does not end with 0")
    os.close(main)
    text = output.decode("utf-8").replace("\r\n", "\n")
    check("\x1b" not in text, f"--json sends a control sequence to the terminal: {text!r}")
    check(json.loads(text) == json.loads(run(folder, "--json").stdout), "--json on a terminal gives other notices")


def check_errors(folder, empty):
    # Nothing due: an empty array.
    quiet = run(folder, "--json", "--date", "2027-03-10")
    check(quiet.returncode == 0 and quiet.stdout == b"[]\n", f"a quiet day gives {quiet.stdout!r}")
    # The plain form's errors: the same line and code, nothing on standard output.
    missing = os.path.join(folder, "fehlt")
    fault_library = os.path.join(tempfile.mkdtemp(), "fault.so")  # a path without spaces or colons
    shutil.copy(READ_FAULT_PRELOAD, fault_library)
    # The view reads every record once, then the notices read the due ones
    # again: the second of those fails.
    fault = dict(ENVIRONMENT, LD_PRELOAD=fault_library, ZWRK_FAIL_READ=str(len(PEOPLE) + 2))
    for what, where, environment in (("no database", empty, ENVIRONMENT), ("a missing -C folder", missing, ENVIRONMENT),
                                     ("a read that fails", folder, fault)):
        plain = run(where, environment=environment)
        got = run(where, "--json", environment=environment)
        check(plain.returncode != 0 and got.returncode == plain.returncode,
              f"{what}: exit code {got.returncode}, the plain form's {plain.returncode}")
        check(got.stderr == plain.stderr and got.stderr != b"", f"{what}: {got.stderr!r}, the plain form's {plain.stderr!r}")
        check(got.stdout == b"", f"{what}: standard output {got.stdout!r}")
    os.remove(fault_library)
    os.rmdir(os.path.dirname(fault_library))
    with open("/dev/full", "wb") as full:
        result = run(folder, "--json", stdout=full)
    check(result.returncode == 101, f"a full disk: exit code {result.returncode}")
    check(result.stderr.decode().startswith("zwrk-birthdays: Schreibfehler auf der Standardausgabe: "),
          f"a full disk: {result.stderr!r}")


def check_readme(folder):
    """README's status bar commands, as they stand there, through jq."""
    if shutil.which("jq") is None:
        print("note: jq is not installed, README's commands are left out")
        return
    with open(README, encoding="utf-8") as readme:
        commands = [line for line in readme.read().splitlines()
                    if line.startswith("zwrk-birthdays -C ~/Adressen") and "--json | jq" in line]
    check(len(commands) == 2, f"README's status bar commands: {commands}")
    week = json.loads(run(folder, "--days", "7", "--json").stdout)
    today = json.loads(run(folder, "--json").stdout)
    wants = [week[0]["name"] + "\n", ", ".join(n["name"] for n in today if n["days"] == 0) + "\n"]
    for command, want in zip(commands, wants):
        command = command.replace("~/Adressen", folder).replace("zwrk-birthdays ", BINARY + " --date " + TODAY.isoformat() + " ", 1)
        got = subprocess.run(["bash", "-c", command], capture_output=True, env=ENVIRONMENT, timeout=60)
        check(got.returncode == 0 and got.stdout.decode() == want, f"README's {command!r} gives {got.stdout!r}, not {want!r}")


def main():
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "adressen")
        empty = os.path.join(folder, "leer")
        os.mkdir(database)
        os.mkdir(empty)
        with open(os.path.join(database, "zwrk1_2.dat"), "wb") as out:
            for person in PEOPLE:
                out.write(record(*person))
        usual = check_notices(database, None)
        for days in (30, 366):
            check_notices(database, days)
        check_every_locale(database, usual)
        check_terminal(database)
        check_errors(database, empty)
        check_readme(database)
    if failures:
        sys.exit(1)
    print("ok: --json as Python's json module reads it, notice for notice the plain form's")


main()
