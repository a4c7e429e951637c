#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs a command beside a stand-in for the desktop's notification service.

Run it inside a private session bus, with Debian's Python (which has
python3-dbusmock):

  dbus-run-session --config-file=session.conf -- /usr/bin/python3 notification_service.py \
      --calls FILE [--stderr FILE] [--capabilities "body ..."] [--no-service | --stopped | --refuse TEXT] \
      -- COMMAND...

The stand-in is python3-dbusmock's notification daemon template. With
--stopped it holds the service's name but never answers (it is stopped
while the command runs); with --refuse it answers every Notify with an
error of that text. The command inherits the standard streams, apart from
standard error with --stderr (the bus daemon writes there too); this
script exits with its exit code. Afterwards FILE lists every Notify call
the service received, as lines "name value", one block per call, starting
with "call":

  call
  app_name zwrk-birthdays
  replaces_id 0
  icon x-office-calendar
  summary Geburtstage
  body <first body line>
  body <second body line>
  expire_timeout 0
  urgency 1
  hint desktop-entry zwrk-birthdays

(the urgency, then every hint whose value is a string).
"""

import argparse
import json
import signal
import subprocess
import sys

import dbus
import dbusmock

SERVICE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", required=True)
    parser.add_argument("--stderr")
    parser.add_argument("--capabilities")
    parser.add_argument("--no-service", action="store_true")
    parser.add_argument("--stopped", action="store_true")
    parser.add_argument("--refuse")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command

    service = None
    if not options.no_service:
        mock = [sys.executable, "-m", "dbusmock", "--template", "notification_daemon"]
        if options.capabilities is not None:
            mock += ["-p", json.dumps({"capabilities": options.capabilities})]
        service = subprocess.Popen(mock, stdout=subprocess.DEVNULL)
        dbusmock.DBusTestCase.wait_for_bus_object(SERVICE, PATH, timeout=100)
        if options.refuse is not None:
            bus = dbusmock.DBusTestCase.get_dbus()
            mock = dbus.Interface(bus.get_object(SERVICE, PATH), dbusmock.MOCK_IFACE)
            mock.AddMethod(SERVICE, "Notify", "susssasa{sv}i", "u",
                           "raise dbus.exceptions.DBusException(%r, name='org.example.Refused')" % options.refuse)
        if options.stopped:
            service.send_signal(signal.SIGSTOP)

    try:
        if options.stderr is not None:
            with open(options.stderr, "wb") as err:
                code = subprocess.call(command, stderr=err)
        else:
            code = subprocess.call(command)
        blocks = []
        if options.stopped:
            service.send_signal(signal.SIGCONT)
        if service is not None:
            bus = dbusmock.DBusTestCase.get_dbus()
            mock = dbus.Interface(bus.get_object(SERVICE, PATH), dbusmock.MOCK_IFACE)
            for _, method, args in mock.GetCalls():
                if method != "Notify":
                    continue
                app_name, replaces_id, icon, summary, body, _, hints, expire_timeout = args
                lines = ["call", f"app_name {app_name}", f"replaces_id {int(replaces_id)}", f"icon {icon}",
                         f"summary {summary}"]
                lines += [f"body {line}" for line in str(body).split("\n")] if body else []
                lines.append(f"expire_timeout {int(expire_timeout)}")
                if "urgency" in hints:
                    lines.append(f"urgency {int(hints['urgency'])}")
                lines += [f"hint {name} {value}" for name, value in sorted(hints.items())
                          if isinstance(value, dbus.String)]
                blocks.append("\n".join(lines) + "\n")
        with open(options.calls, "w", encoding="utf-8") as out:
            out.write("".join(blocks))
    finally:
        if service is not None:
            service.terminate()
            service.wait()
    return code


if __name__ == "__main__":
    sys.exit(main())
