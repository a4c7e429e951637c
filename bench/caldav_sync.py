#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The --caldav benchmark, run by bench/caldav-sync.sh: --caldav beside
vdirsyncer on the same Radicale, syncing the same events, and --caldav on
Xandikos.

For each size it makes a database (zwrk-bench-db), starts Debian's Radicale
on 127.0.0.1 with a calendar, and a relay of its own in front of it that
counts the bytes each way. Both programs reach the server only through the
relay:

  1. the first sync: --caldav creates every event;
  2. vdirsyncer's first sync of the same collection into a `filesystem`
     storage in a temporary folder (it downloads every event);
  3. no-change syncs, alternating: --caldav, then vdirsyncer, ROUNDS each;
  4. --caldav once more without its state (a full comparison, as every run
     was before the state), and the two ways of listing the calendar alone
     (PROPFIND of depth 1, calendar-query REPORT), asked by curl.

Then the same sizes on Xandikos: the first sync, the next (which tries the
calendar-query once), ROUNDS no-change syncs and the two listings alone.

Each run: wall time, the bytes sent and received through the relay, the
server's own time (the sum of the times Radicale's log gives for each
answer), the peak memory (/usr/bin/time). Writes a Markdown report.

Usage: caldav_sync.py PROGRAM MAKEDB RESULTS ROUNDS SIZE...
"""

import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM, MAKEDB, RESULTS, ROUNDS = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
SIZES = [int(size) for size in sys.argv[5:]]
USER, PASSWORD = "anna", "geheim"
CALENDAR = "/anna/geburtstage/"


def say(text):
    print(text, file=sys.stderr, flush=True)


class Relay:
    """A TCP relay on 127.0.0.1 that counts what passes each way."""

    def __init__(self, target):
        self.target = target
        self.lock = threading.Lock()
        self.up = self.down = 0
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target))
            for source, sink, upward in ((client, server, True), (server, client, False)):
                threading.Thread(target=self.pump, args=(source, sink, upward), daemon=True).start()

    def pump(self, source, sink, upward):
        try:
            while data := source.recv(1 << 16):
                sink.sendall(data)
                with self.lock:
                    if upward:
                        self.up += len(data)
                    else:
                        self.down += len(data)
        except OSError:
            pass
        for end in (sink, source):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def take(self):
        """(sent, received) since the last take."""
        with self.lock:
            counts = (self.up, self.down)
            self.up = self.down = 0
        return counts


class Server:
    """A server nobody here wrote, on 127.0.0.1 with a log of its own."""

    def __init__(self, root, command, ready, env=None):
        self.log_path = os.path.join(root, "server.log")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(command(root, self.port), stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})})
        end = time.monotonic() + 30
        while ready not in open(self.log_path).read():
            if self.process.poll() is not None or time.monotonic() > end:
                sys.exit(f"caldav-sync: {command(root, self.port)[0]} did not start:\n{open(self.log_path).read()}")
            time.sleep(0.05)
        self.read = os.path.getsize(self.log_path)

    def own_time(self):
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait(30)
        self.log.close()


class Radicale(Server):
    def __init__(self, root):
        with open(os.path.join(root, "users"), "w") as users:
            users.write(f"{USER}:{PASSWORD}\n")

        def command(root, port):
            with open(os.path.join(root, "config"), "w") as config:
                config.write(f"[server]\nhosts = 127.0.0.1:{port}\n"
                             f"[auth]\ntype = htpasswd\nhtpasswd_filename = {root}/users\nhtpasswd_encryption = plain\n"
                             f"[storage]\nfilesystem_folder = {root}/collections\n[logging]\nlevel = info\n")
            return ["/usr/bin/python3", "-m", "radicale", "--config", f"{root}/config"]

        super().__init__(root, command, "Radicale server ready")

    def own_time(self):
        """Seconds the server spent on its answers since the last call, once
        it has logged the answer to every request it logged."""
        end = time.monotonic() + 30
        while True:
            with open(self.log_path) as log:
                log.seek(self.read)
                text = log.read()
            text = text[:text.rfind("\n") + 1]
            if text.count(" request for ") == text.count(" response status for ") or time.monotonic() > end:
                break
            time.sleep(0.01)
        self.read += len(text.encode())
        return sum(float(s) for s in re.findall(r"response status for .* in ([0-9.]+) seconds", text))


class Xandikos(Server):
    """Debian's Xandikos, which takes any login; its log gives no times."""

    def __init__(self, root):
        super().__init__(root, lambda root, port: ["/usr/bin/xandikos", "-d", f"{root}/collections", "--autocreate", "-l",
                                                   "127.0.0.1", "-p", str(port), "--current-user-principal", f"/{USER}/"],
                         "Running on", {"PYTHONUNBUFFERED": "1"})


def measure(relay, server, command, env):
    """One run: (seconds, sent, received, server seconds, peak KiB)."""
    relay.take()
    server.own_time()
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.monotonic()
        done = subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M", *command], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True)
        seconds = time.monotonic() - start
        kib = int(peak.read().split()[-1])
    if done.returncode != 0:
        sys.exit(f"caldav-sync: {command[0]} ended with {done.returncode}:\n{done.stdout.decode()}{done.stderr.decode()}")
    return (seconds, *relay.take(), server.own_time(), kib)


def megabytes(count):
    return f"{count / 1e6:.2f} MB" if count >= 1e5 else f"{count / 1e3:.1f} kB"


PROPFIND = ('<?xml version="1.0" encoding="utf-8"?>\n<D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/>'
            '<D:getetag/></D:prop></D:propfind>\n')
QUERY = ('<?xml version="1.0" encoding="utf-8"?>\n<C:calendar-query xmlns:D="DAV:" '
         'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/></D:prop><C:filter>'
         '<C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>\n')


class Run:
    """One size on one server: the database, a home with its netrc, the
    server and the relay in front of it, the calendar."""

    def __init__(self, work, kind, size):
        self.root = os.path.join(work, f"{kind.__name__}-{size}")
        for folder in ("db", "home", "server", "vdir", "status"):
            os.makedirs(os.path.join(self.root, folder))
        subprocess.run([MAKEDB, os.path.join(self.root, "db", "zwrk1_2.dat"), str(size), str(size // 8)], check=True,
                       capture_output=True)
        with open(os.path.join(self.root, "home", ".netrc"), "w") as netrc:
            netrc.write(f"machine 127.0.0.1 login {USER} password {PASSWORD}\n")
        os.chmod(os.path.join(self.root, "home", ".netrc"), 0o600)
        self.server = kind(os.path.join(self.root, "server"))
        self.relay = Relay(self.server.port)
        self.url = f"http://127.0.0.1:{self.relay.port}{CALENDAR}"
        self.env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(self.root, "home"), "LC_ALL": "C.UTF-8",
                    "XDG_STATE_HOME": os.path.join(self.root, "state")}
        self.ours = [PROGRAM, "-C", os.path.join(self.root, "db"), "-q", "--caldav", self.url]
        subprocess.run(["curl", "-sf", "-u", f"{USER}:{PASSWORD}", "-X", "MKCALENDAR", self.url], check=True)

    def measure(self, command=None):
        return measure(self.relay, self.server, command or self.ours, self.env)

    def listing(self, method, body):
        """The listing alone, asked by curl as the program asks (compressed where the server can)."""
        return self.measure(["curl", "-sf", "--compressed", "-o", "/dev/null", "-u", f"{USER}:{PASSWORD}", "-X", method,
                             "-H", "Depth: 1", "-H", "Content-Type: application/xml", "--data-binary", body, self.url])

    def listing_times(self):
        """The listing line of the program's state: the microseconds of each way per event it listed."""
        folder = os.path.join(self.root, "state", "zwrk-birthdays")
        name = next(name for name in os.listdir(folder) if name.endswith(".state"))
        with open(os.path.join(folder, name)) as state:
            fields = next(line for line in state if line.startswith("listing\t")).split()
        return f"PROPFIND {fields[1]} µs, calendar-query {fields[2]} µs per event listed"

    def forget(self):
        shutil.rmtree(os.path.join(self.root, "state"))


def on_radicale(work, size):
    run = Run(work, Radicale, size)
    try:
        config = os.path.join(run.root, "vdirsyncer.conf")
        with open(config, "w") as out:
            out.write(f'[general]\nstatus_path = "{run.root}/status/"\n\n'
                      '[pair bench]\na = "bench_local"\nb = "bench_remote"\ncollections = null\n\n'
                      f'[storage bench_local]\ntype = "filesystem"\npath = "{run.root}/vdir/"\nfileext = ".ics"\n\n'
                      f'[storage bench_remote]\ntype = "caldav"\nurl = "{run.url}"\nusername = "{USER}"\n'
                      f'password = "{PASSWORD}"\n')
        vdir = ["vdirsyncer", "-c", config]
        say(f"caldav-sync: Radicale, {size} people, the first sync")
        rows = {"first": run.measure()}
        subprocess.run([*vdir, "discover"], env=run.env, check=True, capture_output=True, stdin=subprocess.DEVNULL)
        rows["vdirsyncer first"] = run.measure([*vdir, "sync"])
        events = len(os.listdir(os.path.join(run.root, "vdir")))
        say(f"caldav-sync: Radicale, {size} people, {ROUNDS} no-change rounds")
        nochange = {"ours": [], "vdirsyncer": []}
        for _ in range(ROUNDS):
            nochange["ours"].append(run.measure())
            nochange["vdirsyncer"].append(run.measure([*vdir, "sync"]))
        times = run.listing_times()
        run.forget()
        rows["full"] = run.measure()
        rows["propfind"] = run.listing("PROPFIND", PROPFIND)
        rows["query"] = run.listing("REPORT", QUERY)
        return events, rows, nochange, times
    finally:
        run.server.stop()


def on_xandikos(work, size):
    run = Run(work, Xandikos, size)
    try:
        say(f"caldav-sync: Xandikos, {size} people, the first sync")
        rows = {"first": run.measure(), "second": run.measure()}
        rows["nochange"] = [run.measure() for _ in range(ROUNDS)]
        times = run.listing_times()
        rows["propfind"] = run.listing("PROPFIND", PROPFIND)
        rows["query"] = run.listing("REPORT", QUERY)
        return rows, times
    finally:
        run.server.stop()


def median(runs, field):
    values = [run[field] for run in runs]
    return None if None in values else statistics.median(values)


def medians(runs):
    return tuple(median(runs, i) for i in range(5))


def table(out):
    out += ["| run | wall s | sent | received | server s | server / wall | peak RSS |",
            "|---|---:|---:|---:|---:|---:|---:|"]

    def row(name, run):
        seconds, sent, received, own, kib = run
        server = f"{own:.2f} | {own / seconds:.0%}" if own is not None else "– | –"
        out.append(f"| {name} | {seconds:.2f} | {megabytes(sent)} | {megabytes(received)} | {server} | {kib / 1024:.1f} MiB |")

    return row


def main():
    work = tempfile.mkdtemp(prefix="zwrk-caldav-bench-")
    out = []
    try:
        for size in SIZES:
            events, rows, nochange, times = on_radicale(work, size)
            first = rows["first"]
            ours_s, vdir_s = median(nochange["ours"], 0), median(nochange["vdirsyncer"], 0)
            ours_down = median(nochange["ours"], 2)
            out += [f"## Radicale, {size} people ({events} events)", ""]
            row = table(out)
            row("--caldav, first sync", first)
            row("vdirsyncer, first sync (downloads the calendar)", rows["vdirsyncer first"])
            row(f"--caldav, no change (median of {ROUNDS})", medians(nochange["ours"]))
            row(f"vdirsyncer, no change (median of {ROUNDS})", medians(nochange["vdirsyncer"]))
            row("--caldav without its state (a full comparison)", rows["full"])
            row("PROPFIND depth 1 alone (curl)", rows["propfind"])
            row("calendar-query REPORT alone (curl)", rows["query"])
            out += ["", f"No change: --caldav {ours_s:.2f} s against vdirsyncer's {vdir_s:.2f} s, "
                        f"{ours_s / vdir_s:.2f} × (target at most 0.9 ×); received {megabytes(ours_down)}, "
                        f"{ours_down / first[1]:.4f} of what the first sync sent ({megabytes(first[1])}; target at most 0.1).",
                    f"No-change rounds, --caldav: {', '.join(f'{run[0]:.2f}' for run in nochange['ours'])} s; "
                    f"vdirsyncer: {', '.join(f'{run[0]:.2f}' for run in nochange['vdirsyncer'])} s. "
                    f"The listings as the state last had them, each when last used: {times}.", ""]
        for size in SIZES:
            rows, times = on_xandikos(work, size)
            out += [f"## Xandikos, {size} people", ""]
            row = table(out)
            row("--caldav, first sync", rows["first"])
            row("--caldav, the next (tries the calendar-query once)", rows["second"])
            row(f"--caldav, no change (median of {ROUNDS})", medians(rows["nochange"]))
            row("PROPFIND depth 1 alone (curl)", rows["propfind"])
            row("calendar-query REPORT alone (curl)", rows["query"])
            out += ["", f"The listings as the state last had them, each when last used: {times}.", ""]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    head = ["# --caldav beside vdirsyncer on one Radicale, and on Xandikos", "",
            f"{time.strftime('%Y-%m-%d', time.gmtime())}, {os.uname().sysname} {os.uname().release}, {os.cpu_count()} CPUs, "
            f"load {' '.join(open('/proc/loadavg').read().split()[:3])}; Radicale {radicale_version()}, "
            f"vdirsyncer {vdirsyncer_version()}, Xandikos {xandikos_version()}.",
            "Every request through the benchmark's relay on 127.0.0.1, which counts the bytes on the wire (HTTP headers "
            "included); \"server s\" is the sum of the times Radicale's log gives for its answers (Xandikos's log gives none).",
            ""]
    with open(RESULTS, "w") as results:
        results.write("\n".join(head + out))


def radicale_version():
    return subprocess.run(["/usr/bin/python3", "-c", "import radicale; print(radicale.VERSION)"], capture_output=True,
                          text=True).stdout.strip()


def xandikos_version():
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "xandikos"], capture_output=True, text=True).stdout.strip()


def vdirsyncer_version():
    return subprocess.run(["vdirsyncer", "--version"], capture_output=True, text=True).stdout.strip().split()[-1]


main()
