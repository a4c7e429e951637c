#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""--caldav against a real CalDAV server, read back by a client nobody here wrote.

Each case starts Debian's Radicale (python3-radicale) on 127.0.0.1 at a free
port with htpasswd logins, makes the calendar with MKCALENDAR, runs the
program on a database of its own (records built here) with a ~/.netrc of
its own, reads the calendar back with python3-caldav and counts the
program's requests in Radicale's log. Where a case needs a server that
answers wrongly at one moment, a small proxy on 127.0.0.1 stands in front
of Radicale. Nothing reaches beyond the loopback address, and everything
started is stopped again.

Usage: check_caldav.py CASE BINARY, CASE one of: sync conflict failures
interrupted https. Runs with Debian's /usr/bin/python3; exits 77 (skipped)
when Radicale, the caldav client or (for https) openssl are missing.
"""

import contextlib
import ctypes
import http.client
import http.server
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import base64

SKIP = 77
USER, PASSWORD = "anna", "geheim"
PREFIX = "zwrk-birthdays-"

try:
    import caldav
    import radicale  # noqa: F401  (only its presence: it runs as its own process)
    from passlib.hash import apr_md5_crypt
except ImportError as missing:
    print(f"skipped: {missing} (tools/ensure-test-deps.sh installs python3-radicale and python3-caldav)")
    sys.exit(SKIP)

CASE, BINARY = sys.argv[1], os.path.abspath(sys.argv[2])


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from zwrk_record import record  # noqa: E402


# serial, reminder wanted, first name, second name, day, month, year
PEOPLE = [
    (11, 1, "Jürgen", "Müller", 15, 6, 1986),
    (12, 1, "Änne", "Köhler", 29, 2, 1996),
    (13, 1, "Özlem", "Yılmaz", 3, 1, 0),
    (14, 0, "Kein", "Termin", 4, 4, 1970),  # no reminder: no event
    (15, 1, "René", "Weiß", 31, 12, 1999),
    (16, 1, "Björn", "Ärger", 1, 7, 1975),
    (17, 1, "Hans-Peter", "Schmidt; Jr., Dr.", 8, 8, 1960),  # what iCalendar escapes
]


def write_database(folder, people):
    with open(os.path.join(folder, "zwrk1_2.dat"), "wb") as out:
        for person in people:
            out.write(record(*person))


def die_with_parent():
    """In the child: ended with SIGTERM when the test ends, however it ends (a timeout's kill too)."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_server(log_path, process, deadline=20):
    """Whether this server came up; False when it ended at start.

    Its own log says so: a connection to the port alone could reach a
    server of a test beside this one that took the port first."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if process.poll() is not None:
            return False
        with open(log_path, errors="replace") as log:
            if "Radicale server ready" in log.read():
                return True
        time.sleep(0.05)
    fail(f"the server did not come up in {deadline} s")


@contextlib.contextmanager
def closed_port():
    """A port nothing listens on, held for as long as it is used."""
    with socket.socket() as held:
        held.bind(("127.0.0.1", 0))
        yield held.getsockname()[1]


class Radicale:
    """Radicale with its own folder, logins and log."""

    def __init__(self, root, tls=None):
        self.root = root
        self.scheme = "https" if tls else "http"
        self.authority = tls[0] if tls else None
        with open(os.path.join(root, "users"), "w") as users:
            users.write(f"{USER}:{apr_md5_crypt.hash(PASSWORD)}\n")
        ssl = f"ssl = True\ncertificate = {tls[0]}\nkey = {tls[1]}\n" if tls else ""
        self.log_path = os.path.join(root, "radicale.log")
        # A port found free may be taken by a test beside this one before
        # the server binds it: then another port.
        for _ in range(5):
            self.port = free_port()
            with open(os.path.join(root, "config"), "w") as config:
                config.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n{ssl}"
                             f"[auth]\ntype = htpasswd\nhtpasswd_filename = {root}/users\nhtpasswd_encryption = md5\n"
                             f"[storage]\nfilesystem_folder = {root}/collections\n"
                             "[logging]\nlevel = info\nmask_passwords = True\n")
            self.log = open(self.log_path, "w")
            self.process = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", f"{root}/config"],
                                            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                            preexec_fn=die_with_parent)
            if wait_for_server(self.log_path, self.process):
                return
            self.log.close()
        with open(self.log_path) as log:
            fail(f"the server ended at start with {self.process.returncode}:\n{log.read()}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def url(self, path="/anna/geburtstage/", port=None):
        return f"{self.scheme}://127.0.0.1:{port or self.port}{path}"

    def request(self, method, path, body=None, headers=None):
        if self.authority:
            connection = http.client.HTTPSConnection("localhost", self.port, timeout=20,
                                                     context=ssl.create_default_context(cafile=self.authority))
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        token = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        connection.request(method, path, body=body, headers={"Authorization": f"Basic {token}", **(headers or {})})
        response = connection.getresponse()
        response.read()
        connection.close()
        return response.status

    def make_calendar(self, path="/anna/geburtstage/"):
        body = ('<?xml version="1.0" encoding="utf-8"?><C:mkcalendar xmlns:D="DAV:" '
                'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:displayname>Geburtstage</D:displayname>'
                '</D:prop></D:set></C:mkcalendar>')
        status = self.request("MKCALENDAR", path, body, {"Content-Type": "application/xml"})
        check(status == 201, f"MKCALENDAR {path} answered {status}")

    def requests(self):
        """The program's requests so far, as (method, path)."""
        with open(self.log_path) as log:
            text = log.read()
        return re.findall(r"\] ([A-Z]+) request for '([^']*)'.* using 'zwrk-birthdays'", text)


class Phone:
    """The other side: a CalDAV client that nobody here wrote."""

    def __init__(self, url, authority=None):
        client = caldav.DAVClient(url, username=USER, password=PASSWORD, ssl_verify_cert=authority or True)
        self.calendar = client.calendar(url=url)

    def events(self):
        """UID -> (SUMMARY of the first VEVENT, resource name)."""
        found = {}
        for event in self.calendar.events():
            # The series' own event, not a year's override.
            events = event.vobject_instance.vevent_list
            component = next((e for e in events if not hasattr(e, "recurrence_id")), events[0])
            name = str(event.url).rstrip("/").rsplit("/", 1)[-1]
            found[component.uid.value] = (component.summary.value, name)
        return found

    def add_foreign(self):
        text = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:party-4711\r\n"
                "DTSTAMP:20261201T100000Z\r\nDTSTART;VALUE=DATE:20270115\r\nSUMMARY:Geburtstag: Party bei Jürgen\r\n"
                "END:VEVENT\r\nEND:VCALENDAR\r\n")
        self.calendar.save_event(text)
        return self.foreign_text()

    def foreign_text(self):
        for event in self.calendar.events():
            if event.vobject_instance.vevent.uid.value == "party-4711":
                return event.data
        return None


class Proxy:
    """A pass-through to Radicale that can answer in its place or hold a request.

    `hook(method, path, headers)` returns None to pass the request on, an
    HTTP status to answer with, or "hold" to keep it until the test ends."""

    def __init__(self, target_port):
        self.hook = lambda method, path, headers: None
        self.held = threading.Event()
        self.release = threading.Event()
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def forward(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                decision = proxy.hook(self.command, self.path, self.headers)
                if decision == "hold":
                    proxy.held.set()
                    proxy.release.wait(60)
                    self.close_connection = True
                    return
                if isinstance(decision, int):
                    self.send_response(decision)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                upstream = http.client.HTTPConnection("127.0.0.1", target_port, timeout=20)
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                upstream.request(self.command, self.path, body=body, headers=headers)
                answer = upstream.getresponse()
                data = answer.read()
                self.send_response(answer.status)
                for key, value in answer.getheaders():
                    if key.lower() not in ("content-length", "connection", "transfer-encoding", "server", "date"):
                        self.send_header(key, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                upstream.close()

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCALENDAR = forward

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


class Setup:
    """The temporary folder: the database, HOME with ~/.netrc, the server."""

    def __init__(self, root, tls=None):
        self.root = root
        self.database = os.path.join(root, "adressen")
        self.home = os.path.join(root, "home")
        os.makedirs(self.database)
        os.makedirs(self.home)
        write_database(self.database, PEOPLE)
        self.netrc(PASSWORD)
        os.makedirs(os.path.join(root, "server"))
        self.server = Radicale(os.path.join(root, "server"), tls)
        try:
            self.server.make_calendar()
        except BaseException:
            self.server.stop()
            raise
        self.extra_env = {}

    def netrc(self, password, mode=0o600):
        path = os.path.join(self.home, ".netrc")
        with open(path, "w") as netrc:
            for machine in ("127.0.0.1", "localhost"):
                netrc.write(f"machine {machine} login {USER} password {password}\n")
        os.chmod(path, mode)

    def run(self, *options, url=None, timeout=60):
        url = url or self.server.url()
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "LC_ALL": "C.UTF-8", **self.extra_env}
        process = subprocess.run([BINARY, "-C", self.database, *options, "--caldav", url], env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return process.returncode, process.stdout.decode(), process.stderr.decode()

    def export(self):
        """The UIDs and titles of --ics."""
        process = subprocess.run([BINARY, "-C", self.database, "--ics"], capture_output=True, check=True,
                                 stdin=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
        text = process.stdout.decode().replace("\r\n ", "")
        events = {}
        for block in re.findall(r"BEGIN:VEVENT\r\n(.*?)END:VEVENT", text, re.S):
            uid = re.search(r"^UID:(.*)\r$", block, re.M).group(1)
            summary = re.sub(r"\\(.)", r"\1", re.search(r"^SUMMARY:(.*)\r$", block, re.M).group(1))
            if not re.search(r"^RECURRENCE-ID", block, re.M):
                events[uid] = summary
        return events


def changed_requests(requests):
    return [r for r in requests if r[0] in ("PUT", "DELETE")]


def expect_run(result, code, what):
    rc, out, err = result
    check(rc == code, f"{what}: exit code {rc}, not {code}\nstdout: {out}\nstderr: {err}")
    return out, err


def case_sync(setup):
    phone = Phone(setup.server.url())
    foreign = phone.add_foreign()
    reminded = [p for p in PEOPLE if p[1]]

    # The first sync: every reminded person, one line each and a summary.
    out, err = expect_run(setup.run(), 0, "first sync")
    check(err == "", f"first sync said on stderr: {err}")
    lines = out.splitlines()
    check(len(lines) == len(reminded) + 1, f"first sync printed {lines}")
    for person in reminded:
        check(f"neu: {person[2]} {person[3]}" in lines, f"no line for {person[2]} {person[3]}: {lines}")
    check(lines[-1] == f"Kalender abgeglichen: {len(reminded)} neu, 0 geändert, 0 entfernt, 0 unverändert.",
          f"summary: {lines[-1]}")
    events = phone.events()
    ours = {uid: value for uid, value in events.items() if uid.startswith(PREFIX)}
    check(len(ours) == len(reminded) and len(events) == len(reminded) + 1, f"the phone sees {events}")
    for uid, (summary, name) in ours.items():
        check(name in (f"{uid}.ics", f"{uid.replace('@', '%40')}.ics"), f"{uid} lies in {name}")
    exported = setup.export()
    check({uid: summary for uid, (summary, _) in ours.items()} == exported,
          f"the calendar's events {ours} are not --ics's {exported}")

    # Nothing changed: not a byte of output, no PUT, no DELETE.
    before = len(setup.server.requests())
    out, err = expect_run(setup.run(), 0, "second sync")
    check(out == "" and err == "", f"second sync printed {out!r} {err!r}")
    second = setup.server.requests()[before:]
    check(second and not changed_requests(second), f"the second sync sent {second}")

    # A corrected name: that one event changes, under the same UID.
    people = [p if p[0] != 11 else (11, 1, "Jürgen", "Müller-Lüdenscheidt", 15, 6, 1986) for p in PEOPLE]
    write_database(setup.database, people)
    before = len(setup.server.requests())
    out, _ = expect_run(setup.run(), 0, "sync after a corrected name")
    check(out.splitlines() == ["geändert: Jürgen Müller-Lüdenscheidt",
                               f"Kalender abgeglichen: 0 neu, 1 geändert, 0 entfernt, {len(reminded) - 1} unverändert."],
          f"after a corrected name: {out!r}")
    changes = changed_requests(setup.server.requests()[before:])
    check(len(changes) == 1 and changes[0][0] == "PUT", f"a corrected name sent {changes}")
    after = phone.events()
    check(set(after) == set(events), f"the UIDs changed: {set(events)} -> {set(after)}")
    check(any(s == "Geburtstag: Jürgen Müller-Lüdenscheidt" for s, _ in after.values()), f"the phone sees {after}")

    # A removed record: that one event goes; --quiet says nothing about it.
    write_database(setup.database, [p for p in people if p[0] != 15])
    before = len(setup.server.requests())
    out, err = expect_run(setup.run("--quiet"), 0, "sync after a removed record")
    check(out == "" and err == "", f"--quiet printed {out!r} {err!r}")
    changes = changed_requests(setup.server.requests()[before:])
    check(len(changes) == 1 and changes[0][0] == "DELETE", f"a removed record sent {changes}")
    after = phone.events()
    check(len(after) == len(events) - 1 and not any("Weiß" in s for s, _ in after.values()), f"the phone sees {after}")
    check(phone.foreign_text() == foreign, "the foreign event changed")

    # The reminder switched off: its event goes too, with a line that names it.
    write_database(setup.database, [p if p[0] != 16 else (16, 0, *p[2:]) for p in people if p[0] != 15])
    out, _ = expect_run(setup.run(), 0, "sync after the reminder was switched off")
    check(out.splitlines()[0] == "entfernt: Björn Ärger", f"switched off: {out!r}")
    check(phone.foreign_text() == foreign, "the foreign event changed")


def case_conflict(setup):
    proxy = Proxy(setup.server.port)
    try:
        url = setup.server.url(port=proxy.port)
        expect_run(setup.run(url=url), 0, "first sync")
        people = [p if p[0] != 12 else (12, 1, "Änne", "Köhler-Brandt", 29, 2, 1996) for p in PEOPLE]
        write_database(setup.database, people)
        phone = Phone(setup.server.url())
        edited = []

        # Just before the program's update reaches the server, the phone
        # edits the same event: the server answers 412.
        def edit_first(method, path, headers):
            if method == "PUT" and headers.get("If-Match") and not edited:
                for event in phone.calendar.events():
                    if any("Köhler" in e.summary.value for e in event.vobject_instance.vevent_list):
                        event.vobject_instance.vevent.summary.value = "Geburtstag: am Telefon geändert"
                        event.save()
                        edited.append(path)
            return None

        proxy.hook = edit_first
        before = len(setup.server.requests())
        out, err = expect_run(setup.run(url=url), 0, "sync with a 412")
        check(edited, "the phone's edit never happened")
        requests = setup.server.requests()[before:]
        puts = [i for i, r in enumerate(requests) if r == ("PUT", edited[0])]
        check(len(puts) == 2, f"the update was not sent again after the 412: {requests}")
        check(("REPORT", "/anna/geburtstage/") in requests[puts[0] + 1:puts[1]],
              f"the event was not looked at again between the two PUTs: {requests}")
        check("geändert: Änne Köhler-Brandt" in out.splitlines(), f"the sync said {out!r} {err!r}")
        summaries = [s for s, _ in phone.events().values()]
        check("Geburtstag: Änne Köhler-Brandt" in summaries, f"the phone sees {summaries}")
    finally:
        proxy.stop()


def case_failures(setup):
    reminded = len([p for p in PEOPLE if p[1]])

    def expect_failure(code, words, what, **run):
        before = len(setup.server.requests())
        _, err = expect_run(setup.run(**run), code, what)
        check(any(w in err for w in words) and err.startswith("zwrk-birthdays: ") and err.count("\n") == 1,
              f"{what}: stderr {err!r} names none of {words}")
        check(PASSWORD not in err, f"{what}: the password is in the message")
        return setup.server.requests()[before:]

    setup.netrc("falsch")
    expect_failure(77, ["Anmeldung", "401"], "a wrong password")
    setup.netrc(PASSWORD, 0o644)
    sent = expect_failure(77, ["chmod 600", ".netrc"], "a netrc readable by others")
    check(not sent, f"with a netrc readable by others the program still sent {sent}")
    setup.netrc(PASSWORD, 0o640)
    expect_failure(77, [".netrc"], "a netrc readable by the group")
    setup.netrc(PASSWORD)

    with closed_port() as port:
        expect_failure(69, ["Verbindung"], "a server that is down", url=f"http://127.0.0.1:{port}/anna/geburtstage/")
    expect_failure(69, ["keine Kalendersammlung"], "a URL that is no calendar", url=setup.server.url("/anna/"))
    expect_failure(69, ["404"], "a URL that does not exist", url=setup.server.url("/anna/nirgends/"))

    proxy = Proxy(setup.server.port)
    try:
        proxy.hook = lambda method, path, headers: 500 if method == "PROPFIND" else None
        expect_failure(75, ["500"], "a server error", url=setup.server.url(port=proxy.port))
        # A 503 at the third write: two events made, the rest next time.
        writes = []
        proxy.hook = lambda method, path, headers: (writes.append(path) or (503 if len(writes) == 3 else None)) \
            if method == "PUT" else None
        expect_failure(75, ["503"], "a server error half-way", url=setup.server.url(port=proxy.port))
        proxy.hook = lambda method, path, headers: None
        out, _ = expect_run(setup.run(url=setup.server.url(port=proxy.port)), 0, "the sync after a server error")
        check(f"{reminded - 2} neu" in out, f"the next sync did not complete the calendar: {out!r}")
    finally:
        proxy.stop()

    # The user from the URL, the password from the netrc: of two logins for
    # the machine, the URL's is taken; without a user in the URL, the first.
    with open(os.path.join(setup.home, ".netrc"), "w") as netrc:
        netrc.write(f"machine 127.0.0.1 login bert password anders\nmachine 127.0.0.1 login {USER} password {PASSWORD}\n")
    os.chmod(os.path.join(setup.home, ".netrc"), 0o600)
    expect_run(setup.run(url=f"http://{USER}@127.0.0.1:{setup.server.port}/anna/geburtstage/"), 0, "the URL's user")
    expect_failure(77, ["401"], "the netrc's first login, another user's")
    setup.netrc(PASSWORD)

    # The database's failures end as they always do, and remove nothing.
    os.rename(os.path.join(setup.database, "zwrk1_2.dat"), os.path.join(setup.root, "away.dat"))
    before = len(setup.server.requests())
    rc, out, err = setup.run()
    check(rc == 2 and "zwrk1_2.dat" in err, f"without a database: {rc} {err!r}")
    # The journal of the sync's service shows where it looked.
    check(err.endswith(f"\ngesucht in: {os.path.realpath(setup.database)}\n"), f"without a database: no folder in {err!r}")
    check(not changed_requests(setup.server.requests()[before:]), "without a database the sync changed the calendar")
    os.rename(os.path.join(setup.root, "away.dat"), os.path.join(setup.database, "zwrk1_2.dat"))

    # Refused before any request: a password in the URL, http to another machine.
    for url, words in ((f"http://{USER}:{PASSWORD}@127.0.0.1:{setup.server.port}/anna/geburtstage/", ["Passwort"]),
                       ("http://192.0.2.1/anna/geburtstage/", ["http://", "--insecure-http"])):
        rc, out, err = setup.run(url=url)
        check(rc == 64 and any(w in err for w in words), f"{url}: {rc} {err!r}")
    check(len(Phone(setup.server.url()).events()) == reminded, "the calendar is not complete")


def case_interrupted(setup):
    proxy = Proxy(setup.server.port)
    try:
        url = setup.server.url(port=proxy.port)
        puts = []

        def hold_third(method, path, headers):
            if method == "PUT":
                puts.append(path)
                if len(puts) == 3:
                    return "hold"
            return None

        proxy.hook = hold_third
        env = {"PATH": "/usr/bin:/bin", "HOME": setup.home, "LC_ALL": "C.UTF-8"}
        process = subprocess.Popen([BINARY, "-C", setup.database, "--caldav", url], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not proxy.held.wait(30):
            process.kill()
            fail("the third PUT never came")
        process.send_signal(signal.SIGKILL)
        process.communicate()
        proxy.hook = lambda method, path, headers: None
        phone = Phone(setup.server.url())
        check(len(phone.events()) == 2, f"after the kill the calendar holds {phone.events()}")
        out, _ = expect_run(setup.run(url=url), 0, "the sync after the kill")
        reminded = [p for p in PEOPLE if p[1]]
        check(out.splitlines()[-1] == f"Kalender abgeglichen: {len(reminded) - 2} neu, 0 geändert, 0 entfernt, 2 unverändert.",
              f"the sync after the kill said {out!r}")
        events = phone.events()
        check(len(events) == len(reminded), f"the calendar holds {events}")
        for person in reminded:
            check(any(s.endswith(f"{person[2]} {person[3]}") for s, _ in events.values()), f"{person} is missing")
        before = len(setup.server.requests())
        expect_run(setup.run(url=url), 0, "the sync after that")
        check(not changed_requests(setup.server.requests()[before:]), "a third sync still changed something")
    finally:
        proxy.stop()


def case_https(setup_root):
    if shutil.which("openssl") is None:
        print("skipped: openssl is not installed")
        sys.exit(SKIP)
    certificate, key = os.path.join(setup_root, "cert.pem"), os.path.join(setup_root, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                    "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"],
                   check=True, capture_output=True)
    setup = Setup(os.path.join(setup_root, "run"), tls=(certificate, key))
    try:
        by_name = f"https://localhost:{setup.server.port}/anna/geburtstage/"
        # Not trusted by the system: refused, the TLS named.
        _, err = expect_run(setup.run(url=by_name), 69, "https with a certificate nobody trusts")
        check("TLS" in err, f"the refusal does not name TLS: {err!r}")
        check(not setup.server.requests(), "a request got through an untrusted connection")
        # Trusted for this run only.
        setup.extra_env = {"ZWRK_CALDAV_CA_FILE": certificate}
        out, _ = expect_run(setup.run(url=by_name), 0, "https with the test's certificate trusted")
        check("neu: Jürgen Müller" in out, f"the https sync said {out!r}")
        phone = Phone(by_name, certificate)
        check(len(phone.events()) == len([p for p in PEOPLE if p[1]]), "the calendar is not complete")
        # The certificate is checked for the name too: it is not 127.0.0.1's.
        _, err = expect_run(setup.run(), 69, "https to a name the certificate does not hold")
        check("TLS" in err, f"the refusal does not name TLS: {err!r}")
    finally:
        setup.server.stop()


def main():
    root = tempfile.mkdtemp(prefix="zwrk-caldav-")
    try:
        if CASE == "https":
            case_https(root)
        else:
            setup = Setup(root)
            try:
                {"sync": case_sync, "conflict": case_conflict, "failures": case_failures,
                 "interrupted": case_interrupted}[CASE](setup)
            finally:
                setup.server.stop()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"ok: {CASE}")


main()
