#!/usr/bin/env python3
"""Orv's idle resident memory: starts Orv (the executable given) on the session bus, waits until it
owns its name, has it make one new file, then lets it sit idle for a few seconds and reads its
resident set (VmRSS of /proc/PID/status, in KiB). Prints it as JSON. Orv keeps running once started,
so what it holds while it waits is what it costs the session."""
import json
import os
import subprocess
import sys
import tempfile
import time

IDLE_SECONDS = 5


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main(executable):
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, ORV_APP_LOG=os.path.join(folder, "actions.log"))
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        orv = subprocess.Popen([executable], env=environment, stdout=subprocess.DEVNULL)
        try:
            subprocess.run(["gdbus", "wait", "--session", "--timeout", "10", "app.orv.mac"], check=True)
            started = resident_kib(orv.pid)
            action = json.dumps({"kind": "newFile", "path": folder, "fileKind": 0})
            subprocess.run(["gdbus", "emit", "--session", "--object-path", "/app/orv/mac/Notifications", "--signal",
                            "app.orv.mac.DistributedNotifications.Posted", "app.orv.mac.action",
                            "'" + action + "'"], check=True, stdout=subprocess.DEVNULL)
            made = os.path.join(folder, "Yeni metin belgesi.txt")
            deadline = time.monotonic() + 10
            while not os.path.exists(made) and time.monotonic() < deadline:
                time.sleep(0.05)
            if not os.path.exists(made):
                raise RuntimeError("Orv made no new file")
            time.sleep(IDLE_SECONDS)
            idle = resident_kib(orv.pid)
        finally:
            orv.terminate()
            orv.wait()
    print(json.dumps({"started_rss_kib": started, "idle_rss_kib": idle, "idle_seconds": IDLE_SECONDS}, indent=2))


main(sys.argv[1])
