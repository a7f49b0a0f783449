#!/usr/bin/env python3
"""Process start: runs each command given (one per argument, split on spaces) RUNS times under GNU
time (/usr/bin/time) and prints, as JSON, each one's wall time (median and 90th percentile, in ms,
as seen from here) and peak resident memory (KiB, as GNU time reports it). A few runs first warm the
page cache and are not counted."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 50
WARM_UP = 5


def measure(command):
    walls, peaks = [], []
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "time")
        for run in range(WARM_UP + RUNS):
            start = time.perf_counter()
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *command],
                           stdout=subprocess.DEVNULL, check=True)
            wall = (time.perf_counter() - start) * 1000
            with open(report) as lines:
                peak = int(lines.read().split()[-1])
            if run >= WARM_UP:
                walls.append(wall)
                peaks.append(peak)
    walls.sort()
    return {
        "command": " ".join(command),
        "runs": RUNS,
        "wall_ms_p50": statistics.median(walls),
        "wall_ms_p90": walls[int(0.9 * len(walls))],
        "peak_rss_kib_max": max(peaks),
    }


print(json.dumps([measure(argument.split(" ")) for argument in sys.argv[1:]], indent=2))
