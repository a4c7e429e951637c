#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The --caldav benchmark, run by bench/caldav-sync.sh: --caldav beside
vdirsyncer on the same Radicale, syncing the same events.

For each size it makes a database (zwrk-bench-db), starts Debian's Radicale
on 127.0.0.1 with a calendar, and a relay of its own in front of it that
counts the bytes each way. Both programs reach the server only through the
relay:

  1. the first sync: --caldav creates every event;
  2. vdirsyncer's first sync of the same collection into a `filesystem`
     storage in a temporary folder (it downloads every event);
  3. no-change syncs, alternating: --caldav, then vdirsyncer, ROUNDS each;
  4. --caldav once more without its state (a full comparison, as every run
     was before the state), and once with the listing of before (PROPFIND
     of depth 1, asked by curl) for the listing's share.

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


class Radicale:
    def __init__(self, root):
        self.log_path = os.path.join(root, "radicale.log")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        with open(os.path.join(root, "users"), "w") as users:
            users.write(f"{USER}:{PASSWORD}\n")
        with open(os.path.join(root, "config"), "w") as config:
            config.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n"
                         f"[auth]\ntype = htpasswd\nhtpasswd_filename = {root}/users\nhtpasswd_encryption = plain\n"
                         f"[storage]\nfilesystem_folder = {root}/collections\n[logging]\nlevel = info\n")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", f"{root}/config"],
                                        stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        end = time.monotonic() + 30
        while "Radicale server ready" not in open(self.log_path).read():
            if self.process.poll() is not None or time.monotonic() > end:
                sys.exit(f"caldav-sync: Radicale did not start:\n{open(self.log_path).read()}")
            time.sleep(0.05)
        self.read = os.path.getsize(self.log_path)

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

    def stop(self):
        self.process.terminate()
        self.process.wait(30)
        self.log.close()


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


def one_size(work, size):
    root = os.path.join(work, str(size))
    for folder in ("db", "home", "server", "vdir", "status"):
        os.makedirs(os.path.join(root, folder))
    subprocess.run([MAKEDB, os.path.join(root, "db", "zwrk1_2.dat"), str(size), str(size // 8)], check=True,
                   capture_output=True)
    with open(os.path.join(root, "home", ".netrc"), "w") as netrc:
        netrc.write(f"machine 127.0.0.1 login {USER} password {PASSWORD}\n")
    os.chmod(os.path.join(root, "home", ".netrc"), 0o600)
    server = Radicale(os.path.join(root, "server"))
    relay = Relay(server.port)
    try:
        url = f"http://127.0.0.1:{relay.port}{CALENDAR}"
        subprocess.run(["curl", "-sf", "-u", f"{USER}:{PASSWORD}", "-X", "MKCALENDAR", url], check=True)
        ours_env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(root, "home"), "LC_ALL": "C.UTF-8",
                    "XDG_STATE_HOME": os.path.join(root, "state")}
        ours = [PROGRAM, "-C", os.path.join(root, "db"), "-q", "--caldav", url]
        config = os.path.join(root, "vdirsyncer.conf")
        with open(config, "w") as out:
            out.write(f'[general]\nstatus_path = "{root}/status/"\n\n'
                      '[pair bench]\na = "bench_local"\nb = "bench_remote"\ncollections = null\n\n'
                      f'[storage bench_local]\ntype = "filesystem"\npath = "{root}/vdir/"\nfileext = ".ics"\n\n'
                      f'[storage bench_remote]\ntype = "caldav"\nurl = "{url}"\nusername = "{USER}"\npassword = "{PASSWORD}"\n')
        vdir_env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(root, "home"), "LC_ALL": "C.UTF-8"}
        vdir = ["vdirsyncer", "-c", config]

        say(f"caldav-sync: {size} people, the first sync")
        rows = {"first": measure(relay, server, ours, ours_env)}
        subprocess.run([*vdir, "discover"], env=vdir_env, check=True, capture_output=True, stdin=subprocess.DEVNULL)
        rows["vdirsyncer first"] = measure(relay, server, [*vdir, "sync"], vdir_env)
        events = len(os.listdir(os.path.join(root, "vdir")))
        say(f"caldav-sync: {size} people, {ROUNDS} no-change rounds")
        nochange = {"ours": [], "vdirsyncer": []}
        for _ in range(ROUNDS):
            nochange["ours"].append(measure(relay, server, ours, ours_env))
            nochange["vdirsyncer"].append(measure(relay, server, [*vdir, "sync"], vdir_env))
        shutil.rmtree(os.path.join(root, "state"))
        rows["full"] = measure(relay, server, ours, ours_env)
        # The listing of before, alone: PROPFIND of depth 1 for resourcetype and getetag.
        propfind = ('<?xml version="1.0" encoding="utf-8"?>\n<D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/>'
                    '<D:getetag/></D:prop></D:propfind>\n')
        rows["propfind"] = measure(relay, server, ["curl", "-sf", "-o", "/dev/null", "-u", f"{USER}:{PASSWORD}", "-X",
                                                   "PROPFIND", "-H", "Depth: 1", "-H", "Content-Type: application/xml",
                                                   "--data-binary", propfind, url], vdir_env)
        query = ('<?xml version="1.0" encoding="utf-8"?>\n<C:calendar-query xmlns:D="DAV:" '
                 'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/></D:prop><C:filter>'
                 '<C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>\n')
        rows["query"] = measure(relay, server, ["curl", "-sf", "-o", "/dev/null", "-u", f"{USER}:{PASSWORD}", "-X",
                                                "REPORT", "-H", "Depth: 1", "-H", "Content-Type: application/xml",
                                                "--data-binary", query, url], vdir_env)
        return events, rows, nochange
    finally:
        server.stop()


def median(runs, field):
    return statistics.median(run[field] for run in runs)


def main():
    work = tempfile.mkdtemp(prefix="zwrk-caldav-bench-")
    out = []
    try:
        for size in SIZES:
            events, rows, nochange = one_size(work, size)
            first = rows["first"]
            ours_s, vdir_s = median(nochange["ours"], 0), median(nochange["vdirsyncer"], 0)
            ours_down = median(nochange["ours"], 2)
            out += [f"## {size} people ({events} events)", "",
                    "| run | wall s | sent | received | server s | server / wall | peak RSS |",
                    "|---|---:|---:|---:|---:|---:|---:|"]

            def row(name, run):
                seconds, sent, received, own, kib = run
                out.append(f"| {name} | {seconds:.2f} | {megabytes(sent)} | {megabytes(received)} | {own:.2f} | "
                           f"{own / seconds:.0%} | {kib / 1024:.1f} MiB |")

            row("--caldav, first sync", first)
            row("vdirsyncer, first sync (downloads the calendar)", rows["vdirsyncer first"])
            for name, key in (("--caldav, no change", "ours"), ("vdirsyncer, no change", "vdirsyncer")):
                runs = nochange[key]
                row(f"{name} (median of {len(runs)})", tuple(median(runs, i) for i in range(5)))
            row("--caldav without its state (a full comparison)", rows["full"])
            row("the listing of before alone: PROPFIND depth 1 (curl)", rows["propfind"])
            row("the listing now alone: calendar-query REPORT (curl)", rows["query"])
            out += ["", f"No change: --caldav {ours_s:.2f} s against vdirsyncer's {vdir_s:.2f} s, "
                        f"{ours_s / vdir_s:.2f} × (target at most 0.9 ×); received {megabytes(ours_down)}, "
                        f"{ours_down / first[1]:.3f} of what the first sync sent ({megabytes(first[1])}; target at most 0.1).",
                    f"No-change rounds, --caldav: {', '.join(f'{run[0]:.2f}' for run in nochange['ours'])} s; "
                    f"vdirsyncer: {', '.join(f'{run[0]:.2f}' for run in nochange['vdirsyncer'])} s.", ""]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    head = [f"# --caldav beside vdirsyncer on one Radicale", "",
            f"{time.strftime('%Y-%m-%d', time.gmtime())}, {os.uname().sysname} {os.uname().release}, {os.cpu_count()} CPUs, "
            f"load {' '.join(open('/proc/loadavg').read().split()[:3])}; Radicale {radicale_version()}, "
            f"vdirsyncer {vdirsyncer_version()}.",
            "Both through the benchmark's relay on 127.0.0.1, which counts the bytes on the wire (HTTP headers included);",
            "\"server s\" is the sum of the times Radicale's log gives for its answers.", ""]
    with open(RESULTS, "w") as results:
        results.write("\n".join(head + out))


def radicale_version():
    return subprocess.run(["/usr/bin/python3", "-c", "import radicale; print(radicale.VERSION)"], capture_output=True,
                          text=True).stdout.strip()


def vdirsyncer_version():
    return subprocess.run(["vdirsyncer", "--version"], capture_output=True, text=True).stdout.strip().split()[-1]


main()
