#!/usr/bin/env python3
"""Runs the tests labelled "processes" (those that start a private bus or another process) of one
sanitizer build many times over, many at once, in a random order, each in a process of its own as
CTest runs it, with the environment of the build's test preset; saves the output of every failed run.
A run that exits with its test's skip code (SKIP_RETURN_CODE) counts as skipped, not failed.
    repeat.py PRESET ROUNDS JOBS (installed|local) REPORT_FOLDER [SEED]
"local" runs every test with GIO_USE_VFS=local, as on a machine without GVfs. Prints one summary
line per failing test and a final line; appends the run's row to REPORT_FOLDER/runs.tsv; the exit
status is 1 when any run failed."""
import concurrent.futures
import json
import os
import random
import signal
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
preset, rounds, jobs, vfs, report = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
seed = int(sys.argv[6]) if len(sys.argv) > 6 else random.randrange(1 << 32)

with open(os.path.join(root, "CMakePresets.json")) as f:
    presets = json.load(f)
test_preset = next(p for p in presets["testPresets"] if p["name"] == preset)
configure = next(p for p in presets["configurePresets"] if p["name"] == test_preset["configurePreset"])
build = configure["binaryDir"].replace("${sourceDir}", root)
environment = dict(os.environ)
for name, value in test_preset.get("environment", {}).items():
    environment[name] = value.replace("${sourceDir}", root)
if vfs == "local":
    environment["GIO_USE_VFS"] = "local"
# The preset's own label filter (the ThreadSanitizer build makes only the threaded tests).
required = {"processes"} | ({test_preset["filter"]["include"]["label"]} if "filter" in test_preset else set())

listed = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                                   capture_output=True, text=True).stdout)
tests = []
for test in listed["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if not required <= set(properties.get("LABELS", [])) or properties.get("DISABLED"):
        continue
    test_environment = dict(environment)
    for assignment in properties.get("ENVIRONMENT", []):
        name, _, value = assignment.partition("=")
        test_environment[name] = value
    tests.append({"name": test["name"].split("  #")[0], "command": test["command"], "environment": test_environment,
                  "directory": properties.get("WORKING_DIRECTORY", build),
                  "timeout": float(properties.get("TIMEOUT", 600)),
                  "skip": int(properties["SKIP_RETURN_CODE"]) if "SKIP_RETURN_CODE" in properties else None})
if not tests:
    sys.exit(f"no test labelled {sorted(required)} in {build}: build the {preset} preset first")

failures_folder = os.path.join(report, f"{preset}-{vfs}")
os.makedirs(failures_folder, exist_ok=True)


def run(test, round_number):
    # A session of its own, so that a run that hangs is ended with everything it started.
    process = subprocess.Popen(test["command"], cwd=test["directory"], env=test["environment"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=test["timeout"])
        if process.returncode == 0:
            return test["name"], None
        # A test that says it cannot run here (the real-window test in a sanitizer build) is no failure.
        if process.returncode == test["skip"]:
            return test["name"], "skipped"
        verdict = f"exit status {process.returncode}"
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        verdict = f"timed out after {test['timeout']:.0f} s"
    log = os.path.join(failures_folder, f"{test['name'].replace('/', '_')}.{round_number}.log")
    with open(log, "wb") as f:
        f.write(output)
    return test["name"], f"{verdict}: {log}"


schedule = [(test, n) for n in range(rounds) for test in tests]
random.Random(seed).shuffle(schedule)
started = time.monotonic()
failed = {}
done = 0
skipped = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for future in concurrent.futures.as_completed(pool.submit(run, test, n) for test, n in schedule):
        name, failure = future.result()
        done += 1
        if failure == "skipped":
            skipped += 1
        elif failure:
            failed.setdefault(name, []).append(failure)
            print(f"  FAILED {name}: {failure}", flush=True)
        if done % max(1, len(schedule) // 10) == 0:
            print(f"  {done:,} of {len(schedule):,} runs, {sum(map(len, failed.values()))} failed, "
                  f"{time.monotonic() - started:.0f} s", flush=True)
minutes = (time.monotonic() - started) / 60

for name, runs in sorted(failed.items()):
    print(f"{name}: failed {len(runs)} of {rounds} runs, for example {runs[0]}")
failures = sum(map(len, failed.values()))
print(f"{preset}, GVfs {vfs}: {len(tests)} tests × {rounds} rounds = {len(schedule):,} runs, {jobs} at once, "
      f"seed {seed}: {failures} failed, {skipped:,} skipped, {minutes:.1f} min")
with open(os.path.join(report, "runs.tsv"), "a") as f:
    f.write(f"{preset}\t{vfs}\t{len(tests)}\t{rounds}\t{len(schedule)}\t{jobs}\t{seed}\t{failures}\t{minutes:.1f}\n")
sys.exit(1 if failures else 0)
