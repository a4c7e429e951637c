#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""--caldav against a real CalDAV server, read back by a client nobody here wrote.

Each case starts Debian's Radicale (python3-radicale, with htpasswd logins)
or Xandikos (xandikos) on 127.0.0.1 at a free port, makes the calendar with
MKCALENDAR, runs the program on a database of its own (records built here)
with a ~/.netrc of its own, reads the calendar back with python3-caldav and
counts the program's requests in the server's log. Where a case needs a
server that answers wrongly at one moment, a small proxy on 127.0.0.1
stands in front of it. Nothing reaches beyond the loopback address, and
everything started is stopped again.

Cases that need a server to do what no real server does on request (a
refusal of any shape, a drip, an endless answer, names that would steer a
terminal) run against a calendar of the tests' own (own_server.py).

Usage: check_caldav.py CASE BINARY [SERVER], CASE one of: sync conflict
failures interrupted clients refused guards state lock https, or with SERVER
own: names refusals busy slow answers; SERVER radicale (the default),
xandikos or own.
Runs with Debian's /usr/bin/python3; exits 77 (skipped) when the server,
the caldav client or (for https) openssl are missing.
"""

import contextlib
import ctypes
import fcntl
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
import urllib.parse
import base64

SKIP = 77
USER, PASSWORD = "anna", "geheim"
PREFIX = "zwrk-birthdays-"
COLLECTION_HREF = "/anna/geburtstage/"

CASE, BINARY = sys.argv[1], os.path.abspath(sys.argv[2])
SERVER = sys.argv[3] if len(sys.argv) > 3 else "radicale"
XANDIKOS = "/usr/bin/xandikos"

try:
    import caldav
    if SERVER == "radicale":
        import radicale  # noqa: F401  (only its presence: it runs as its own process)
    from passlib.hash import apr_md5_crypt
except ImportError as missing:
    print(f"skipped: {missing} (tools/ensure-test-deps.sh installs python3-radicale and python3-caldav)")
    sys.exit(SKIP)
if SERVER == "xandikos" and not os.access(XANDIKOS, os.X_OK):
    print(f"skipped: {XANDIKOS} is not installed (tools/ensure-test-deps.sh installs xandikos)")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from zwrk_record import record  # noqa: E402
from own_server import OwnServer  # noqa: E402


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


def wait_for_server(log_path, process, ready, deadline=20):
    """Whether this server came up; False when it ended at start.

    Its own log says so (the line `ready`): a connection to the port alone
    could reach a server of a test beside this one that took the port
    first."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if process.poll() is not None:
            return False
        with open(log_path, errors="replace") as log:
            if ready in log.read():
                return True
        time.sleep(0.05)
    fail(f"the server did not come up in {deadline} s")


@contextlib.contextmanager
def closed_port():
    """A port nothing listens on, held for as long as it is used."""
    with socket.socket() as held:
        held.bind(("127.0.0.1", 0))
        yield held.getsockname()[1]


class Server:
    """A real CalDAV server nobody here wrote, started on 127.0.0.1 at a
    free port with a folder and a log of its own."""

    authority = None
    scheme = "http"

    def start(self, command, ready, env=None):
        # A port found free may be taken by a test beside this one before
        # the server binds it: then another port.
        for _ in range(5):
            self.port = free_port()
            self.log = open(self.log_path, "w")
            self.process = subprocess.Popen(command(self.port), stdin=subprocess.DEVNULL, stdout=self.log,
                                            stderr=subprocess.STDOUT, preexec_fn=die_with_parent,
                                            env={**os.environ, **(env or {})})
            if wait_for_server(self.log_path, self.process, ready(self.port)):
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

    def exchange(self, method, path, body=None, headers=None):
        """(status, ETag, body) of one request, as the phone would make it."""
        if self.authority:
            connection = http.client.HTTPSConnection("localhost", self.port, timeout=20,
                                                     context=ssl.create_default_context(cafile=self.authority))
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        token = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        connection.request(method, path, body=body, headers={"Authorization": f"Basic {token}", **(headers or {})})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, response.getheader("ETag"), data.decode(errors="replace")

    def request(self, method, path, body=None, headers=None):
        return self.exchange(method, path, body, headers)[0]

    def make_calendar(self, path="/anna/geburtstage/"):
        body = ('<?xml version="1.0" encoding="utf-8"?><C:mkcalendar xmlns:D="DAV:" '
                'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:displayname>Geburtstage</D:displayname>'
                '</D:prop></D:set></C:mkcalendar>')
        status = self.request("MKCALENDAR", path, body, {"Content-Type": "application/xml"})
        check(status == 201, f"MKCALENDAR {path} answered {status}")

    def requests(self):
        """The program's requests so far, as (method, path). A server may log
        a request only after its answer went out, when the program may have
        ended already: so the log is read once it holds a request of the
        test's own, made after the program's."""
        self.marks = getattr(self, "marks", 0) + 1
        mark = f"/logged-{self.marks}/"
        self.request("GET", mark)
        give_up = time.monotonic() + 60
        while True:
            with open(self.log_path, errors="replace") as log:
                text = log.read()
            if mark in text:
                return re.findall(self.request_line, text)
            check(time.monotonic() < give_up, f"the server never logged {mark}")
            time.sleep(0.02)


class Radicale(Server):
    """Radicale, with htpasswd logins."""

    request_line = r"\] ([A-Z]+) request for '([^']*)'.* using 'zwrk-birthdays'"

    def __init__(self, root, tls=None):
        self.root = root
        self.scheme = "https" if tls else "http"
        self.authority = tls[0] if tls else None
        with open(os.path.join(root, "users"), "w") as users:
            users.write(f"{USER}:{apr_md5_crypt.hash(PASSWORD)}\n")
        self.log_path = os.path.join(root, "radicale.log")

        def command(port):
            ssl = f"ssl = True\ncertificate = {tls[0]}\nkey = {tls[1]}\n" if tls else ""
            with open(os.path.join(root, "config"), "w") as config:
                config.write(f"[server]\nhosts = 127.0.0.1:{port}\n{ssl}"
                             f"[auth]\ntype = htpasswd\nhtpasswd_filename = {root}/users\nhtpasswd_encryption = md5\n"
                             f"[storage]\nfilesystem_folder = {root}/collections\n"
                             "[logging]\nlevel = info\nmask_passwords = True\n")
            return ["/usr/bin/python3", "-m", "radicale", "--config", f"{root}/config"]

        self.start(command, lambda port: "Radicale server ready")


class Xandikos(Server):
    """Xandikos (Debian's xandikos), which takes any login; it keeps each
    collection in git."""

    request_line = r'"([A-Z]+) (\S+) HTTP/[0-9.]+" \d+ \d+ "[^"]*" "zwrk-birthdays"'

    def __init__(self, root, tls=None):
        check(tls is None, "Xandikos is started without TLS")
        self.root = root
        self.log_path = os.path.join(root, "xandikos.log")
        self.start(lambda port: [XANDIKOS, "-d", f"{root}/collections", "--autocreate", "-l", "127.0.0.1", "-p", str(port),
                                 "--current-user-principal", f"/{USER}/"],
                   # Once the socket listens; written with print, so unbuffered.
                   lambda port: f"Running on http://127.0.0.1:{port}", {"PYTHONUNBUFFERED": "1"})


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

    # The phone's own events: a short name, and the UUIDs real clients name
    # theirs with, as long as ours and longer.
    FOREIGN = ("party-4711", "6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f",
               "040000008200E00074C5B7101A82E00800000000D0C9C5A4D6A1DB01000000000000000010000000")

    def add_foreign(self):
        for uid in self.FOREIGN:
            text = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
                    f"UID:{uid}\r\nDTSTAMP:20261201T100000Z\r\nDTSTART;VALUE=DATE:20270115\r\n"
                    "SUMMARY:Geburtstag: Party bei Jürgen\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
            self.calendar.save_event(text)
        return self.foreign_text()

    def foreign_text(self):
        """The phone's own events, by UID."""
        return {event.vobject_instance.vevent.uid.value: event.data for event in self.calendar.events()
                if event.vobject_instance.vevent.uid.value in self.FOREIGN}


class Proxy:
    """A pass-through to the server that can answer in its place or hold a request.

    `hook(method, path, headers)` returns None to pass the request on, an
    HTTP status to answer with, or "hold" to keep it until the test ends."""

    def __init__(self, target_port):
        self.hook = lambda method, path, headers: None
        self.seen = []  # (method, headers, body) of each request, as it came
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
                proxy.seen.append((self.command, dict(self.headers.items()), body or b""))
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
        self.server = {"radicale": Radicale, "xandikos": Xandikos, "own": OwnServer}[SERVER](os.path.join(root, "server"), tls)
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
    check(len(ours) == len(reminded) and len(events) == len(reminded) + len(foreign), f"the phone sees {events}")
    check(len(foreign) == len(Phone.FOREIGN), f"the phone's own events: {foreign}")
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
    _, err = expect_run(setup.run(), 77, "a wrong password")
    check("Anmeldung ab (401); Benutzer und Passwort stehen in ~/.netrc" in err, f"a wrong password: {err!r}")
    # A refused login says what the netrc lacks.
    os.remove(os.path.join(setup.home, ".netrc"))
    expect_failure(77, ["(401); ~/.netrc fehlt"], "no netrc")
    with open(os.path.join(setup.home, ".netrc"), "w") as netrc:
        netrc.write(f"machine cloud.example.org login {USER} password {PASSWORD}\n")
    os.chmod(os.path.join(setup.home, ".netrc"), 0o600)
    expect_failure(77, ["(401); ~/.netrc hat keinen Eintrag für 127.0.0.1"], "a netrc for another host")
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

        env = {"PATH": "/usr/bin:/bin", "HOME": setup.home, "LC_ALL": "C.UTF-8"}

        # A run killed while the server holds its third PUT.
        def killed_at_third_put(what):
            puts.clear()
            proxy.held.clear()
            proxy.hook = hold_third
            process = subprocess.Popen([BINARY, "-C", setup.database, "--caldav", url], env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if not proxy.held.wait(30):
                process.kill()
                fail(f"the third PUT {what}never came")
            process.send_signal(signal.SIGKILL)
            process.communicate()
            proxy.hook = lambda method, path, headers: None

        killed_at_third_put("")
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

        # Killed between the updates of every name: the state stays as the
        # last whole run left it, and the next run reads what changed.
        path = os.path.join(state_folder(setup), state_files(state_folder(setup))[0])
        with open(path, "rb") as state:
            left = state.read()
        write_database(setup.database, [(*p[:3], p[3] + "-Neu", *p[4:]) for p in PEOPLE])
        killed_at_third_put("of the updates ")
        with open(path, "rb") as state:
            check(state.read() == left, "the killed run changed the state")
        since = len(proxy.seen)
        out, _ = expect_run(setup.run(url=url), 0, "the sync after the second kill")
        check(out.splitlines()[-1] == f"Kalender abgeglichen: 0 neu, {len(reminded) - 2} geändert, 0 entfernt, 2 unverändert.",
              f"the sync after the second kill said {out!r}")
        check(read_names(proxy.seen[since:]) == sorted(resource_of(p[0]) for p in reminded), "not every event was read")
        since = len(proxy.seen)
        expect_run(setup.run(url=url), 0, "the sync after that")
        check(only_listed(proxy.seen[since:]), f"the sync after that read {read_names(proxy.seen[since:])}")
    finally:
        proxy.stop()


# What a run leaves for the next of the same calendar: one file for each
# calendar in the user's state folder.
def state_folder(setup):
    return os.path.join(setup.home, ".local", "state", "zwrk-birthdays")


def state_files(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".state")) if os.path.isdir(folder) else []


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def read_state(path):
    """(its first four lines, {UID: [ETag, hash, replaced]}) of a whole state file."""
    with open(path, "rb") as state:
        lines = state.read().decode().split("\n")
    check(lines[-1] == "" and len(lines) >= 6, f"{path} is no whole state: {lines}")
    body = "".join(line + "\n" for line in lines[:-2])
    end = lines[-2].split("\t")
    check(end[0] == "end" and end[1] == str(len(lines) - 6) and int(end[2], 16) == fnv1a(body.encode()),
          f"{path} does not end as a whole state does: {lines[-2]!r}")
    return lines[:4], {fields[1]: fields[2:] for fields in (line.split("\t") for line in lines[4:-2])}


def write_state(path, head, events):
    """A state of any content, whole as far as its last line goes."""
    body = "".join(line + "\n" for line in head)
    body += "".join("\t".join(["event", uid, *fields]) + "\n" for uid, fields in sorted(events.items()))
    with open(path, "w") as state:
        state.write(body + f"end\t{len(events)}\t{fnv1a(body.encode()):016x}\n")


def read_names(sent):
    """Our resources the program read among the requests `sent` through a Proxy."""
    names = []
    for method, _, body in sent:
        if method == "REPORT" and b"calendar-multiget" in body:
            names += [urllib.parse.unquote(href.rsplit("/", 1)[1]) for href in re.findall(r"<D:href>(.*?)</D:href>", body.decode())]
        elif method == "GET":
            names.append("GET")
    return sorted(names)


def written(sent):
    return [method for method, _, _ in sent if method in ("PUT", "DELETE")]


def only_listed(sent):
    """Whether the requests listed the collection's ETags, one way or the
    other, and did nothing else."""
    return [(method, headers.get("Depth"), b"calendar-query" in body) for method, headers, body in sent] in \
        ([("PROPFIND", "1", False)], [("PROPFIND", "0", False), ("REPORT", "1", True)])


def case_state(setup):
    """A no-change run reads nothing; what changed on either side is read alone;
    a state that does not fit means a full comparison."""
    proxy = Proxy(setup.server.port)
    try:
        url = setup.server.url(port=proxy.port)
        reminded = [p for p in PEOPLE if p[1]]
        ours = sorted(resource_of(p[0]) for p in reminded)
        folder = state_folder(setup)

        def run(what, code=0, **run):
            since = len(proxy.seen)
            out, err = expect_run(setup.run(url=run.pop("url", url), **run), code, what)
            return out, err, proxy.seen[since:]

        _, _, sent = run("the first sync")
        check(read_names(sent) == [] and len(written(sent)) == len(reminded), f"the first sync sent {written(sent)}")
        # For the user alone, in folders made for the user alone.
        check(len(state_files(folder)) == 1, f"the state folder holds {os.listdir(folder)}")
        path = os.path.join(folder, state_files(folder)[0])
        for made in (os.path.dirname(os.path.dirname(folder)), os.path.dirname(folder), folder):
            check(os.stat(made).st_mode & 0o7777 == 0o700, f"{made} is made with {os.stat(made).st_mode:o}")
        check(os.stat(path).st_mode & 0o7777 == 0o600, f"the state is written with {os.stat(path).st_mode:o}")
        head, known = read_state(path)
        check(head[1] == f"calendar\t{url}" and sorted(f"{uid}.ics" for uid in known) == ours, f"the state holds {head} {known}")

        # Nothing changed: the listing of ETags, nothing read, nothing written.
        out, err, sent = run("the second sync")
        check(out == "" and err == "" and only_listed(sent), f"the second sync sent {[(m, h.get('Depth')) for m, h, _ in sent]}")

        # The phone edits our title (a new ETag): that one is read and put back.
        path13 = COLLECTION_HREF + resource_of(13)
        status, etag, text = setup.server.exchange("GET", path13)
        status = setup.server.request("PUT", path13, text.replace("Özlem", "Ö.").encode(),
                                      {"If-Match": etag, "Content-Type": "text/calendar; charset=utf-8"})
        check(status in (201, 204), f"the phone's PUT answered {status}")
        out, _, sent = run("the sync after the phone's edit")
        check(read_names(sent) == [resource_of(13)] and written(sent) == ["PUT"], f"after the phone's edit: {read_names(sent)} {written(sent)}")
        check(out.splitlines()[0] == "geändert: Özlem Yılmaz", f"after the phone's edit: {out!r}")
        check("Özlem" in setup.server.exchange("GET", path13)[2], "our title is not back")

        # A corrected name: that one read and written.
        people = [p if p[0] != 11 else (11, 1, "Jürgen", "Müller-Lüdenscheidt", 15, 6, 1986) for p in PEOPLE]
        write_database(setup.database, people)
        out, _, sent = run("the sync after a corrected name")
        check(read_names(sent) == [resource_of(11)] and written(sent) == ["PUT"], f"after a correction: {read_names(sent)} {written(sent)}")
        _, _, sent = run("the sync after that")
        check(only_listed(sent), f"the sync after that read {read_names(sent)}")

        # A state that does not fit: everything compared, nothing written, a
        # whole state again.
        setup.server.make_calendar("/anna/andere/")
        expect_run(setup.run(url=setup.server.url("/anna/andere/", port=proxy.port)), 0, "a sync of another calendar")
        other = next(name for name in state_files(folder) if os.path.join(folder, name) != path)

        def replaced(first_line):
            head, events = read_state(path)
            write_state(path, [first_line, *head[1:]], events)

        variants = (("missing", lambda: os.remove(path)),
                    ("cut", lambda: os.truncate(path, os.path.getsize(path) // 2)),
                    ("damaged", lambda: open(path, "r+b").write(b"X")),
                    ("another calendar's", lambda: shutil.copyfile(os.path.join(folder, other), path)),
                    ("of another version", lambda: replaced("zwrk-birthdays sync state 2")))
        for what, spoil in variants:
            spoil()
            out, err, sent = run(f"a sync with a state {what}")
            check(read_names(sent) == ours and not written(sent) and out == "" and err == "",
                  f"with a state {what}: read {read_names(sent)}, wrote {written(sent)}, said {out!r} {err!r}")
            check(sorted(f"{uid}.ics" for uid in read_state(path)[1]) == ours, f"with a state {what}: no whole state after")
            check(os.stat(path).st_mode & 0o7777 == 0o600, f"with a state {what}: written with {os.stat(path).st_mode:o}")

        # The content changed underneath without a new ETag, as a server that
        # keeps its ETags would have it (here: the state names the phone's
        # version as ours). The ETag is all a run looks at: it stays so
        # until the ETag or our text changes, or the state is removed.
        path15 = COLLECTION_HREF + resource_of(15)
        status, etag, text = setup.server.exchange("GET", path15)
        setup.server.request("PUT", path15, text.replace("René", "R.").encode(),
                             {"If-Match": etag, "Content-Type": "text/calendar; charset=utf-8"})
        head, events = read_state(path)
        events[f"{PREFIX}15@zettelwerk.invalid"][0] = setup.server.exchange("GET", path15)[1]
        write_state(path, head, events)
        _, _, sent = run("a sync with the phone's version named as ours")
        check(only_listed(sent), f"the version named as ours was read: {read_names(sent)} {written(sent)}")
        os.remove(path)
        _, _, sent = run("a sync without a state")
        check(read_names(sent) == ours and written(sent) == ["PUT"], f"without a state: {read_names(sent)} {written(sent)}")
        check("René" in setup.server.exchange("GET", path15)[2], "our title is not back")

        # $XDG_STATE_HOME, when it is set: a state of its own there.
        setup.extra_env = {"XDG_STATE_HOME": os.path.join(setup.root, "xdg-state")}
        _, _, sent = run("a sync with XDG_STATE_HOME")
        check(read_names(sent) == ours, f"with XDG_STATE_HOME: read {read_names(sent)}")
        check(len(state_files(os.path.join(setup.root, "xdg-state", "zwrk-birthdays"))) == 1, "no state in XDG_STATE_HOME")
        _, _, sent = run("the next sync with XDG_STATE_HOME")
        check(only_listed(sent), f"the next sync with XDG_STATE_HOME read {read_names(sent)}")
    finally:
        proxy.stop()


def case_refused(setup):
    """A client moved one of our events into a resource of its own: the
    server refuses a second event with that UID (Radicale 409, Xandikos a
    207 with a 412 inside), and only that one."""
    reminded = len([p for p in PEOPLE if p[1]])
    uid = f"{PREFIX}12@zettelwerk.invalid"
    text = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTAMP:20261201T100000Z\r\nDTSTART;VALUE=DATE:19960229\r\n"
            "SUMMARY:Geburtstag: Änne\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    status = setup.server.request("PUT", "/anna/geburtstage/verschoben.ics", text.encode(),
                                  {"Content-Type": "text/calendar; charset=utf-8", "If-None-Match": "*"})
    check(status == 201, f"the phone's PUT answered {status}")
    for run in range(2):
        out, err = expect_run(setup.run(), 73, f"sync {run + 1} with a UID the server holds elsewhere")
        lines = err.splitlines()
        check(len(lines) == 1 and lines[0].startswith("zwrk-birthdays: nicht angenommen: Änne Köhler ("),
              f"the refusal said {err!r}")
        made = reminded - 1 if run == 0 else 0
        check(out.splitlines()[-1] == f"Kalender abgeglichen: {made} neu, 0 geändert, 0 entfernt, "
                                      f"{reminded - 1 - made} unverändert, 1 nicht angenommen.", f"the sync said {out!r}")
    events = Phone(setup.server.url()).events()
    check(len(events) == reminded and events[uid][1] == "verschoben.ics", f"the calendar holds {events}")
    # What the server did not take is nothing the state knows of.
    known = read_state(os.path.join(state_folder(setup), state_files(state_folder(setup))[0]))[1]
    check(uid not in known and len(known) == reminded - 1, f"the state knows {sorted(known)}")


def case_lock(setup):
    runtime = os.path.join(setup.root, "runtime")
    os.makedirs(runtime, mode=0o700)
    setup.extra_env = {"XDG_RUNTIME_DIR": runtime}
    expect_run(setup.run(), 0, "first sync")
    locks = os.listdir(os.path.join(runtime, "zwrk-birthdays"))
    check(len(locks) == 1 and locks[0].startswith("sync-") and locks[0].endswith(".lock"), f"the locks: {locks}")
    lock_path = os.path.join(runtime, "zwrk-birthdays", locks[0])
    check(os.stat(lock_path).st_mode & 0o077 == 0, "the lock is open to others")

    # Another run holds the calendar: this one waits for it, then gives up
    # (the wait made short here) before it sends anything.
    with open(lock_path) as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        before = len(setup.server.requests())
        setup.extra_env["ZWRK_CALDAV_TEST_LIMITS"] = "lock=300"
        _, err = expect_run(setup.run(), 75, "a sync while another holds the calendar")
        check("ein anderer Abgleich dieses Kalenders läuft noch" in err, f"the sync that waited said {err!r}")
        check(setup.server.requests()[before:] == [], "the sync that waited sent requests")
        # Another calendar of the same server is not held.
        setup.server.make_calendar("/anna/andere/")
        expect_run(setup.run(url=setup.server.url("/anna/andere/")), 0, "a sync of another calendar")

        # With the whole wait: the run says it waits, and goes on once the
        # other run ends.
        del setup.extra_env["ZWRK_CALDAV_TEST_LIMITS"]
        before = len(setup.server.requests())
        env = {"PATH": "/usr/bin:/bin", "HOME": setup.home, "LC_ALL": "C.UTF-8", **setup.extra_env}
        said = os.path.join(setup.root, "waiting.err")

        def waiting():
            with open(said) as text:
                return "warte auf sein Ende" in text.read()

        with open(said, "w") as err:
            process = subprocess.Popen([BINARY, "-C", setup.database, "--caldav", setup.server.url()], env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err)
            end = time.monotonic() + 30
            while not waiting():
                check(time.monotonic() < end and process.poll() is None, "the second run never said it waits")
                time.sleep(0.05)
            check(setup.server.requests()[before:] == [], "the waiting run sent requests")
            fcntl.flock(held, fcntl.LOCK_UN)
            out, _ = process.communicate(timeout=60)
        check(process.returncode == 0, f"the run after the wait ended with {process.returncode}")
        check(setup.server.requests()[before:], "the run after the wait sent nothing")


TWELVE = [(40 + i, 1, "Person", f"Nummer {i}", 1 + i, 5, 1980) for i in range(12)]
RECORD = 1221


def case_guards(setup):
    """A database that looks damaged changes nothing (65, a line that says
    what was found), and --force-delete lets the run go ahead."""
    path = os.path.join(setup.database, "zwrk1_2.dat")
    phone = Phone(setup.server.url())
    foreign = phone.add_foreign()

    def database(data):
        with open(path, "wb") as out:
            out.write(data)

    def records(people):
        return b"".join(record(*person) for person in people)

    def ours():
        """Our events on the server, by UID; the phone's stay as they were."""
        events = phone.events()
        check(phone.foreign_text() == foreign, "the phone's own events changed")
        return {uid for uid in events if uid.startswith(PREFIX)}

    everyone = {f"{PREFIX}{p[0]}@zettelwerk.invalid" for p in TWELVE}

    def restore():
        database(records(TWELVE))
        expect_run(setup.run(), 0, "the sync with everyone back")
        check(ours() == everyone, "the calendar is not complete again")

    # A missing database: its message, and not one request.
    os.remove(path)
    before = len(setup.server.requests())
    rc, out, err = setup.run()
    check(rc == 2 and "zwrk1_2.dat" in err and out == "", f"without a database: {rc} {out!r} {err!r}")
    check(setup.server.requests()[before:] == [], f"without a database the run sent {setup.server.requests()[before:]}")
    restore()

    cut = 11 * RECORD + 600
    refused = (
        # what, the database, its words, no request at all, what --force-delete leaves
        ("an empty file", b"", "die Datenbank enthält niemanden mit Erinnerung, der Kalender aber 12 Geburtstage; "
         "nichts geändert, --force-delete entfernt sie", False, 0),
        ("every reminder off", records([(p[0], 0, *p[2:]) for p in TWELVE]),
         "die Datenbank enthält niemanden mit Erinnerung, der Kalender aber 12 Geburtstage; "
         "nichts geändert, --force-delete entfernt sie", False, 0),
        ("a file cut inside its last record", records(TWELVE)[:cut],
         f"zwrk1_2.dat endet bei Byte {cut} mitten im 12. Eintrag; nichts geändert, --force-delete gleicht trotzdem ab",
         True, 11),
        ("a file cut to 600 bytes", records(TWELVE)[:600],
         "zwrk1_2.dat endet bei Byte 600 mitten im 1. Eintrag; nichts geändert, --force-delete gleicht trotzdem ab",
         True, 0),
        ("two DOS end-of-file bytes", records(TWELVE) + b"\x1a\x1a",
         f"zwrk1_2.dat endet bei Byte {12 * RECORD + 2} mitten im 13. Eintrag; nichts geändert, "
         "--force-delete gleicht trotzdem ab", True, 12),
        ("seven of twelve gone", records(TWELVE[:5]),
         "der Abgleich würde 7 von 12 Geburtstagen entfernen; nichts geändert, --force-delete entfernt sie", False, 5),
    )
    for what, data, line, unasked, left in refused:
        database(data)
        for quiet in ((), ("-q",)):
            before = len(setup.server.requests())
            out, err = expect_run(setup.run(*quiet), 65, f"{what} {quiet}")
            check(err == f"zwrk-birthdays: {line}\n" if unasked else
                  err == f"zwrk-birthdays: {setup.server.url()}: {line}\n", f"{what}: the line was {err!r}")
            check(out == "", f"{what}: the refused run said {out!r}")
            sent = setup.server.requests()[before:]
            check(not changed_requests(sent), f"{what}: the refused run sent {sent}")
            check(not (unasked and sent), f"{what}: the run asked the server before it refused: {sent}")
            check(ours() == everyone, f"{what}: the calendar changed")
        if unasked:
            # The reminder's own modes read it as always: the whole records.
            check(len(setup.export()) == len(data) // RECORD, f"{what}: --ics does not give the whole records")
        out, _ = expect_run(setup.run("--force-delete"), 0, f"{what} with --force-delete")
        check(len(ours()) == left, f"{what} with --force-delete left {len(ours())} of ours, not {left}")
        restore()

    # Not refused: exactly half, fewer than ten of ours, one DOS end-of-file byte.
    database(records(TWELVE[6:]))
    out, _ = expect_run(setup.run(), 0, "exactly half gone")
    check(out.splitlines()[-1] == "Kalender abgeglichen: 0 neu, 0 geändert, 6 entfernt, 6 unverändert.", out)
    database(records(TWELVE[6:7]))
    out, _ = expect_run(setup.run(), 0, "five of six gone")
    check(len(ours()) == 1, f"five of six gone left {ours()}")
    database(records(TWELVE) + b"\x1a")
    out, _ = expect_run(setup.run(), 0, "a DOS end-of-file byte after the records")
    check(ours() == everyone and out.splitlines()[-1].startswith("Kalender abgeglichen: 11 neu"), out)
    out, err = expect_run(setup.run(), 0, "again with the end-of-file byte")
    check(out == "" and err == "", f"the second run with the end-of-file byte said {out!r} {err!r}")
    # No one with a reminder and none of ours in the calendar: nothing to do.
    database(b"")
    expect_run(setup.run("--force-delete"), 0, "an empty database, told to go ahead")
    out, err = expect_run(setup.run(), 0, "an empty database and a calendar without ours")
    check(out == "" and err == "" and ours() == set(), f"the run said {out!r} {err!r}")


# What clients write into our events, in their own shapes: Thunderbird
# into the event (the last acknowledgement, a snoozed occurrence), an
# RFC 9074 client into the alarm it acknowledged (its UID, the time),
# with a snooze alarm that points at it, and a CLASS into the event.
THUNDERBIRD = "X-MOZ-LASTACK:20270608T070000Z\nX-MOZ-SNOOZE-TIME-1781474400000000:20270608T071500Z\n"
ALARM_UID = "E4C2A8F0-7B1D-4C3E-9A5F-2D8B6C1E0F37"
ACKNOWLEDGED = f"UID:{ALARM_UID}\nX-WR-ALARMUID:{ALARM_UID}\nACKNOWLEDGED:20270608T070512Z\n"
SNOOZE = ("BEGIN:VALARM\nUID:9B1F7C3A-2E4D-4F6A-8B0C-1D2E3F4A5B6C\nX-WR-ALARMUID:9B1F7C3A-2E4D-4F6A-8B0C-1D2E3F4A5B6C\n"
          f"TRIGGER;VALUE=DATE-TIME:20270608T071500Z\nRELATED-TO;RELTYPE=SNOOZE:{ALARM_UID}\nACTION:DISPLAY\n"
          "DESCRIPTION:Geburtstag\nEND:VALARM\n")


def series_of(text):
    """(start, end) of the series' own VEVENT (the one without RECURRENCE-ID) in text."""
    start = 0
    while True:
        start = text.index("BEGIN:VEVENT", start)
        end = text.index("END:VEVENT", start)
        if "RECURRENCE-ID" not in text[start:end]:
            return start, end
        start = end


def thunderbird(text):
    start, _ = series_of(text)
    at = text.index("\n", start) + 1
    return text[:at] + THUNDERBIRD + text[at:]


def rfc9074(text):
    start, end = series_of(text)
    alarm_end = text.index("END:VALARM", text.index("BEGIN:VALARM", start))
    text = text[:end] + SNOOZE + text[end:]
    text = text[:alarm_end] + ACKNOWLEDGED + text[alarm_end:]
    at = text.index("\n", start) + 1
    return text[:at] + "CLASS:PUBLIC\n" + text[at:]


def case_clients(setup):
    path = "/anna/geburtstage/"
    reminded = len([p for p in PEOPLE if p[1]])
    expect_run(setup.run("--date", "2026-12-30"), 0, "first sync")

    def resource(serial):
        return f"{path}{PREFIX}{serial}@zettelwerk.invalid.ics"

    def edit(serial, change):
        status, etag, text = setup.server.exchange("GET", resource(serial))
        check(status == 200, f"GET {resource(serial)}: {status}")
        text = change(text.replace("\r\n", "\n")).replace("\n", "\r\n")
        status = setup.server.request("PUT", resource(serial), text.encode(),
                                      {"If-Match": etag, "Content-Type": "text/calendar; charset=utf-8"})
        check(status in (200, 201, 204), f"the phone's PUT of {resource(serial)}: {status}")

    def kept(what):
        """Whether the server's copies still hold the clients' lines, where they put them."""
        texts = {serial: setup.server.exchange("GET", resource(serial))[2].replace("\r\n", "\n").replace("\n ", "")
                 for serial in (11, 12)}
        for serial, lines in ((11, THUNDERBIRD), (12, ACKNOWLEDGED + "CLASS:PUBLIC\n")):
            start, end = series_of(texts[serial])
            for line in lines.splitlines():
                check(line in texts[serial][start:end], f"{what}: {line} is gone from {serial}:\n{texts[serial]}")
        snooze = texts[12][slice(*series_of(texts[12]))]
        check(f"RELATED-TO;RELTYPE=SNOOZE:{ALARM_UID}" in snooze, f"{what}: the snooze is gone:\n{texts[12]}")
        alarm = snooze[snooze.index("ACKNOWLEDGED"):]
        check(alarm.index("END:VALARM") < alarm.index("BEGIN:VALARM"), f"{what}: the acknowledgement left its alarm")

    edit(11, thunderbird)
    edit(12, rfc9074)

    # What the clients added is theirs: nothing to change, nothing sent.
    before = len(setup.server.requests())
    out, err = expect_run(setup.run("--date", "2026-12-31"), 0, "the sync after the clients' work")
    check(out == "" and err == "", f"the sync after the clients' work said {out!r} {err!r}")
    check(not changed_requests(setup.server.requests()[before:]), "the clients' work was written over")

    # A correction of both names: written, with what the clients added.
    people = [(11, 1, "Jürgen", "Müller-Lüdenscheidt", 15, 6, 1986) if p[0] == 11 else
              (12, 1, "Änne", "Köhler-Brandt", 29, 2, 1996) if p[0] == 12 else p for p in PEOPLE]
    write_database(setup.database, people)
    before = len(setup.server.requests())
    out, _ = expect_run(setup.run("--date", "2026-12-31"), 0, "the sync after a correction")
    check(len([r for r in changed_requests(setup.server.requests()[before:]) if r[0] == "PUT"]) == 2,
          f"the correction sent {setup.server.requests()[before:]}")
    check(out.splitlines()[-1] == f"Kalender abgeglichen: 0 neu, 2 geändert, 0 entfernt, {reminded - 2} unverändert.", out)
    kept("after the correction")

    # The new year's titles change every event with an age: the clients'
    # work stays.
    aged = len([p for p in PEOPLE if p[1] and p[6]])
    out, _ = expect_run(setup.run("--date", "2027-01-01"), 0, "the sync on 1 January")
    check(out.splitlines()[-1] == f"Kalender abgeglichen: 0 neu, {aged} geändert, 0 entfernt, {reminded - aged} unverändert.",
          out)
    kept("on 1 January")
    before = len(setup.server.requests())
    expect_run(setup.run("--date", "2027-01-02"), 0, "the sync on 2 January")
    check(not changed_requests(setup.server.requests()[before:]), "the day after 1 January still changed something")


# What must never reach a terminal from the server's words: C0 (ESC,
# BEL), C1 (CSI, NEL) and the bidi overrides.
STEERING = re.compile("[\x00-\x08\x0b-\x1f\x7f\x80-\x9f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]")

TEN = [(20 + i, 1, "Person", f"Nummer {i}", 1 + i, 3, 1980) for i in range(10)]


def resource_of(serial):
    return f"{PREFIX}{serial}@zettelwerk.invalid.ics"


def case_names(setup):
    """Names in hrefs and titles that would steer the terminal are shown, never obeyed."""
    server = setup.server
    server.put(f"{PREFIX}\x1b]0;pwned\x07@zettelwerk.invalid.ics", "")
    server.put(resource_of(99), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                                "SUMMARY:Geburtstag: \u009b31m\u202eAnna\u0085\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    server.put("\u202e\x1b[2J.ics", "")  # not ours: never named, never touched
    out, err = expect_run(setup.run(), 0, "a sync that removes events with such names")
    check(not STEERING.search(out + err), f"the sync passed on what steers a terminal: {out!r} {err!r}")
    lines = out.splitlines()
    check(f"entfernt: {PREFIX}←]0;pwned•@zettelwerk.invalid" in lines and "entfernt: ?31m?Anna?" in lines,
          f"the removals said {lines}")
    check("\u202e\x1b[2J.ics" in server.items and len(server.items) == 1 + len([p for p in PEOPLE if p[1]]),
          f"the calendar holds {sorted(server.items)}")

    # A name in a failure line: no ETag for a resource named so.
    server.put(f"{PREFIX}\x1b[31m@zettelwerk.invalid.ics", "")
    server.items[f"{PREFIX}\x1b[31m@zettelwerk.invalid.ics"][0] = ""
    _, err = expect_run(setup.run(), 69, "a sync with a resource without an ETag")
    check("kein ETag" in err and f"{PREFIX}←[31m@zettelwerk.invalid.ics" in err and not STEERING.search(err),
          f"the failure said {err!r}")


def case_refusals(setup):
    """One refused event among ten: the others are made, the person named, 73."""
    write_database(setup.database, TEN)
    server = setup.server

    def refuse(handler, method, name, body):
        if method == "PUT" and name == resource_of(23):  # Person Nummer 3: a UID in use elsewhere
            handler.answer(207, ('<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:response>'
                                 f"<D:href>{COLLECTION_HREF}{resource_of(23)}</D:href>"
                                 "<D:status>HTTP/1.1 412 Precondition Failed</D:status><D:error><C:no-uid-conflict/></D:error>"
                                 "</D:response></D:multistatus>").encode())
            return True
        if method == "PUT" and name == resource_of(27):  # Person Nummer 7: refused with a reason that steers
            handler.answer(403, b"", line=b"HTTP/1.1 403 Verboten\x1b]0;pwned\x07\xc2\x9b2J")
            return True
        return False

    server.hook = refuse
    out, err = expect_run(setup.run(), 73, "a sync with two refused events among ten")
    check(err.splitlines() == ["zwrk-birthdays: nicht angenommen: Person Nummer 3 (412 Precondition Failed: no-uid-conflict)",
                               "zwrk-birthdays: nicht angenommen: Person Nummer 7 (403 Verboten←]0;pwned•?2J)"],
          f"the refusals said {err!r}")
    check(out.splitlines()[-1] == "Kalender abgeglichen: 8 neu, 0 geändert, 0 entfernt, 0 unverändert, 2 nicht angenommen.",
          f"the sync said {out!r}")
    check(sorted(server.items) == sorted(resource_of(p[0]) for p in TEN if p[0] not in (23, 27)),
          f"the calendar holds {sorted(server.items)}")
    check(len([r for r in server.requests() if r[0] == "PUT"]) == 10, "a refused event was sent again")
    # The next run asks again for those two alone.
    before = len(server.requests())
    expect_run(setup.run("--quiet"), 73, "the next sync")
    check([r[0] for r in server.requests()[before:] if r[0] == "PUT"] == ["PUT", "PUT"], "the next sync asked again")


def case_busy(setup):
    """429 and 503 with Retry-After: a short one waited for once."""
    server = setup.server
    reminded = len([p for p in PEOPLE if p[1]])
    answers = []

    def busy(handler, method, name, body):
        if method == "PUT" and answers:
            status, after = answers.pop(0)
            handler.answer(status, headers=(("Retry-After", after),))
            return True
        return False

    server.hook = busy
    for queued, code, puts in (([(503, "1")], 0, reminded + 1),
                               ([(429, "0"), (429, "0")], 75, 2),
                               ([(503, "120")], 75, 1),
                               ([(503, "Thu, 01 Jan 1970 00:00:00 GMT")], 0, reminded + 1)):
        server.items.clear()
        answers[:] = queued
        before = len(server.requests())
        _, err = expect_run(setup.run(), code, f"a sync with {queued}")
        sent = [r for r in server.requests()[before:] if r[0] == "PUT"]
        check(len(sent) == puts and sent[0] == sent[1] if puts > 1 else len(sent) == puts,
              f"with {queued} the sync sent {sent}")
        check(code == 0 or str(queued[0][0]) in err, f"with {queued} the sync said {err!r}")


def case_slow(setup):
    """A drip ends with 75 within the request's limit, a slow server within the run's
    (both made short here)."""
    server = setup.server
    server.hook = lambda handler, method, name, body: method == "PROPFIND" and (OwnServer.drip(handler) or True)
    setup.extra_env = {"ZWRK_CALDAV_TEST_LIMITS": "request=1500"}
    _, err = expect_run(setup.run(), 75, "a sync against a drip")
    check("antwortet nicht rechtzeitig" in err, f"the drip ended with {err!r}")

    def slow(handler, method, name, body):
        time.sleep(0.5)
        return False

    server.hook = slow
    setup.extra_env = {"ZWRK_CALDAV_TEST_LIMITS": "run=2000"}
    _, err = expect_run(setup.run(), 75, "a sync against a slow server")
    check("dauert länger als 2 Sekunden" in err, f"the slow server's sync ended with {err!r}")
    check(len(server.requests()) < 2 + len([p for p in PEOPLE if p[1]]), "the slow server's sync went on to its end")


def case_answers(setup):
    """What the server sends is outside input: an ETag with a line end, and
    answers beyond any size, refused (69)."""
    server = setup.server
    expect_run(setup.run(), 0, "the first sync")
    people = [p if p[0] != 11 else (11, 1, "Jürgen", "Müller-Lüdenscheidt", 15, 6, 1986) for p in PEOPLE]
    write_database(setup.database, people)
    server.items[resource_of(11)][0] = '"1"\r\nDELETE /anna/andere/opfer.ics HTTP/1.1'
    before = len(server.requests())
    _, err = expect_run(setup.run(), 69, "a sync with an ETag that holds a line end")
    check("ungültiges ETag" in err, f"the sync said {err!r}")
    check(not changed_requests(server.requests()[before:]), "a write went out with that ETag")
    for what, answer in (("declared", lambda handler: OwnServer.endless(handler, 65 * 1024 * 1024)),
                         ("endless", lambda handler: OwnServer.endless(handler)),
                         ("compressed", lambda handler: OwnServer.packed(handler, 65 * 1024 * 1024))):
        server.hook = lambda handler, method, name, body: method == "PROPFIND" and (answer(handler) or True)
        _, err = expect_run(setup.run(), 69, f"a sync with an answer beyond the cap, {what}")
        check("größer als 64 MiB" in err, f"the {what} answer ended with {err!r}")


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
                 "interrupted": case_interrupted, "clients": case_clients, "lock": case_lock, "guards": case_guards,
                 "refused": case_refused, "state": case_state, "names": case_names, "refusals": case_refusals, "busy": case_busy,
                 "slow": case_slow, "answers": case_answers}[CASE](setup)
            finally:
                setup.server.stop()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"ok: {CASE}")


main()
