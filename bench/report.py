#!/usr/bin/env python3
"""Reads one run's results (Google Benchmark's JSON and process_start.py's) and writes, into the
report folder, results.md (the tables docs/benchmarks.md shows) and listing.dat (the plot's data);
prints the figures with their ratios and targets.
    report.py BENCHMARKS_JSON PROCESS_START_JSON REPORT_FOLDER [MORE_BENCHMARKS_JSON...]
(the other benchmark programs' results, such as the GTK 3 modules')."""
import json
import os
import sys

benchmarks_path, process_path, folder = sys.argv[1:4]
with open(benchmarks_path) as f:
    run = json.load(f)
for more in sys.argv[4:]:
    with open(more) as f:
        run["benchmarks"] += json.load(f)["benchmarks"]
with open(process_path) as f:
    starts = json.load(f)

TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}

# The median of the repetitions where there are several, the one run otherwise.
results = {}
for b in run["benchmarks"]:
    if b.get("error_occurred"):
        sys.exit(f"{b['run_name']}: {b.get('error_message', 'failed')}")
    if b["run_type"] == "aggregate" and b["aggregate_name"] != "median":
        continue
    name = b["run_name"].replace("/manual_time", "")
    # The copy benchmarks run twice, with GVfs's file system of GIO and with GIO's own.
    if b.get("label") == "GLocalVfs":
        name += "@local"
    results[name] = dict(b, us=b["real_time"] * TO_US[b["time_unit"]])


def find(prefix):
    return next(value for name, value in results.items() if name.startswith(prefix))


sizes = [0, 30, 1000, 10000, 100000]
hidden = 8
checks = []  # (what, figure, target, met)


def check(what, figure, target, met):
    checks.append((what, figure, target, met))


lines = []
lines.append(f"Machine: {run['context']['num_cpus']} cores at {run['context']['mhz_per_cpu']} MHz; "
             f"run of {run['context']['date']}.")
lines.append("")
lines.append("### Templates listing")
lines.append("")
lines.append("| visible entries | floor (µs) | contentsOfDirectory (µs) | templateNames (µs) | templateNames / floor |")
lines.append("|---:|---:|---:|---:|---:|")
plot = []
for size in sizes:
    floor = find(f"BM_ListingFloor/{size}")["us"]
    contents = find(f"BM_ContentsOfDirectory/{size}")["us"]
    names = find(f"BM_TemplateNames/{size}")
    ratio = names["vs_floor"]
    lines.append(f"| {size:,} | {floor:,.1f} | {contents:,.1f} | {names['us']:,.1f} | {ratio:.2f}× |")
    plot.append(f"{size + hidden} {floor:.3f} {names['us']:.3f} {ratio:.3f}")
    if size == 100000:
        check("templateNames at 100,000 entries / floor", f"{ratio:.2f}×", "≤ 2× (goal 1.5×)", ratio <= 2)
    if size == 30:
        check("templateNames at 30 entries / floor", f"{ratio:.2f}×", "≤ 3×", ratio <= 3)
lines.append("")
lines.append("The ratio comes from pairs of calls, the bare listing and then templateNames, made one after the "
             "other in each iteration; the floor column is the bare listing's own benchmark.")

lines.append("")
lines.append("### Menus (templates folder of 30 names)")
lines.append("")
lines.append("| menu kind | µs per call |")
lines.append("|---|---:|")
for kind in range(4):
    menu = find(f"BM_MenuForMenuKind/{kind}")
    lines.append(f"| {kind} {menu['label']} | {menu['us']:,.1f} |")
    if kind == 1:
        check("container menu, 30 templates", f"{menu['us']:.1f} µs", "< 100 µs", menu["us"] < 100)

lines.append("")
lines.append("### The action record's JSON form (worked examples)")
lines.append("")
lines.append("| example | jsonText (µs) | decodeText (µs) |")
lines.append("|---|---:|---:|")
for example in range(7):
    written = find(f"BM_JsonText/{example}")
    read = find(f"BM_DecodeText/{example}")
    lines.append(f"| {written['label']} | {written['us']:.2f} | {read['us']:.2f} |")

delivery = find("BM_ActionDelivery")
lines.append("")
lines.append(f"### Delivery over the session bus ({delivery['iterations']:,} actions, {delivery['label']})")
lines.append("")
lines.append("| | p50 (µs) | p99 (µs) |")
lines.append("|---|---:|---:|")
lines.append(f"| sendAction → Orv has the action | {delivery['p50_us']:,.0f} | {delivery['p99_us']:,.0f} |")
lines.append(f"| floor: bare GDBus signal, emit and flush → bare receiver | {delivery['floor_p50_us']:,.0f} | "
             f"{delivery['floor_p99_us']:,.0f} |")
lines.append(f"| ratio | {delivery['p50_vs_floor']:.2f}× | {delivery['p99_vs_floor']:.2f}× |")
lines.append(f"| the running check alone (from the name's watch) | {delivery['running_check_p50_us']:,.2f} | "
             f"{delivery['running_check_p99_us']:,.2f} |")
lines.append(f"| the sender's part: sendAction, until it returns | {delivery['send_p50_us']:,.0f} | "
             f"{delivery['send_p99_us']:,.0f} |")
lines.append(f"| the floor's sender's part: emit and flush | {delivery['floor_send_p50_us']:,.0f} | "
             f"{delivery['floor_send_p99_us']:,.0f} |")
check("delivery p50 / bare-signal p50", f"{delivery['p50_vs_floor']:.2f}×", "≤ 1.2×", delivery["p50_vs_floor"] <= 1.2)
check("delivery p99 / bare-signal p99", f"{delivery['p99_vs_floor']:.2f}×", "≤ 1.2×", delivery["p99_vs_floor"] <= 1.2)

picks = [(name.split("/")[1], value) for name, value in results.items() if name.startswith("BM_ModulePick/")]
if picks:
    lines.append("")
    lines.append("### A pick inside GNOME Files, through the module (until it returns to GNOME Files' main loop)")
    lines.append("")
    lines.append("| item, selection, bus daemon, Orv | mean (µs) | slowest (µs) |")
    lines.append("|---|---:|---:|")
    for case, pick in picks:
        lines.append(f"| {case} | {pick['us']:,.1f} | {pick['max_us']:,.1f} |")
    stopped = [pick for case, pick in picks if "stopped" in case and "20000" not in case]
    many = [pick for case, pick in picks if "20000" in case]
    if stopped:
        slowest = max(pick["max_us"] for pick in stopped)
        check("a pick with the bus daemon stopped, slowest", f"{slowest:,.0f} µs", "< 1 ms", slowest < 1000)
    if many:
        slowest = max(pick["max_us"] for pick in many)
        check("a pick with 20,000 files selected, slowest", f"{slowest / 1000:,.1f} ms", "< 20 ms", slowest < 20000)

menus = [(name.split("/")[1:4], value) for name, value in results.items() if name.startswith("BM_ModuleMenu/")]
if menus:
    lines.append("")
    lines.append("### A menu call inside each file manager, through its module (templates listed once, before)")
    lines.append("")
    sizes_listed = sorted({int(size) for (_, _, size), _ in menus})
    lines.append("| file manager, menu | " + " | ".join(f"{size:,} templates (µs)" for size in sizes_listed) + " |")
    lines.append("|---|" + "---:|" * len(sizes_listed))
    rows = {}
    for (module, menu, size), value in menus:
        rows.setdefault(f"{module}, {menu}", {})[int(size)] = value["us"]
    for row, by_size in rows.items():
        lines.append(f"| {row} | " + " | ".join(f"{by_size.get(size, float('nan')):,.1f}" for size in sizes_listed) + " |")
    slowest = max(value["us"] for _, value in menus)
    check("a module's menu call, slowest of every module, menu and folder", f"{slowest:,.0f} µs", "≤ 200 µs",
          slowest <= 200)

lines.append("")
lines.append("### Copying and moving with Orv for Linux: copyTo against cp -a, moveTo against mv")
lines.append("")
lines.append("| sources | GIO's file system | Orv (ms) | cp -a / mv (ms) | ratio |")
lines.append("|---|---|---:|---:|---:|")
for key, ours_name, theirs_name, what, bound in (
        ("OneGiB", "copyTo", "cpA", "copyTo of one 1 GiB file", 1.05),
        ("SmallFiles", "copyTo", "cpA", "copyTo of 10,000 files of 4 KiB in 100 folders", 1.2),
        ("SmallFilesToTmpfs", "moveTo", "mv", "moveTo of those files from the disk to a tmpfs", 1.2)):
    for vfs, local in (("GVfs's", False), ("local", True)):
        pair = [next((v["us"] / 1000 for n, v in results.items()
                      if n.startswith(f"BM_Transfer{key}_{name}") and n.endswith("@local") == local), None)
                for name in (ours_name, theirs_name)]
        if None in pair:
            continue
        ours, theirs = pair
        lines.append(f"| {what} | {vfs} | {ours:,.0f} | {theirs:,.0f} | {ours / theirs:.2f}× |")
        check(f"{what}, {vfs} / {theirs_name}", f"{ours / theirs:.2f}×", f"≤ {bound}×", ours / theirs <= bound)
lines.append("")
lines.append("### A file's bytes by the kernel: Orv's placement against cp -a (the same file system)")
lines.append("")
lines.append("| file | Orv (ms) | cp -a (ms) | cp -a + fsync (ms) | Orv / cp -a | Orv / cp -a + fsync | disk use, Orv / cp -a (KiB) |")
lines.append("|---|---:|---:|---:|---:|---:|---:|")
for key, what, bound in (("OneGiB", "one 1 GiB file", 1.05), ("Sparse", "a 1 GiB sparse file, 16 KiB of data", 1.2)):
    ours = find(f"BM_FileBytes{key}_orv/")
    theirs = find(f"BM_FileBytes{key}_cpA/")
    flushed = find(f"BM_FileBytes{key}_cpAFsync/")
    lines.append(f"| {what} | {ours['us'] / 1000:,.1f} | {theirs['us'] / 1000:,.1f} | {flushed['us'] / 1000:,.1f} | "
                 f"{ours['us'] / theirs['us']:.2f}× | {ours['us'] / flushed['us']:.2f}× | "
                 f"{ours['disk_KiB']:,.0f} / {theirs['disk_KiB']:,.0f} |")
    # The gibibyte's bytes go to the disk before Orv names the file; cp -a leaves them in the page cache.
    against, figure = (flushed, "cp -a + fsync") if key == "OneGiB" else (theirs, "cp -a")
    check(f"Orv's placement of {what} / {figure}", f"{ours['us'] / against['us']:.2f}×", f"≤ {bound}×",
          ours["us"] / against["us"] <= bound)
    if key == "Sparse":
        check("disk use of the sparse file's copy, Orv / cp -a", f"{ours['disk_KiB']:,.0f} / {theirs['disk_KiB']:,.0f} KiB",
              "the same or less", ours["disk_KiB"] <= theirs["disk_KiB"])
only = find("BM_FileBytesOneGiB_orvBytesOnly")["us"] / 1000
lines.append("")
lines.append(f"The bytes of the 1 GiB file alone, with no fsync and no rename: {only:,.1f} ms.")
clones = [name for name in results if name.startswith("BM_FileBytesClone_")]
if clones:
    ours = find("BM_FileBytesClone_orv")["us"] / 1000
    theirs = find("BM_FileBytesClone_cpReflinkAuto")["us"] / 1000
    lines.append("")
    lines.append(f"A clone of a 1 GiB file on an XFS image: Orv {ours:,.2f} ms, cp --reflink=auto {theirs:,.2f} ms, "
                 f"{ours / theirs:.2f}×.")
    check("Orv's clone on XFS / cp --reflink=auto", f"{ours / theirs:.2f}×", "≤ 1.2×", ours / theirs <= 1.2)
else:
    lines.append("")
    lines.append("No clone on an XFS image in this run: it needs root and mkfs.xfs.")
lines.append("")
lines.append("### An action received → the new file on disk (Orv on the private bus)")
lines.append("")
lines.append("| file | actions | p50 (µs) | p99 (µs) |")
lines.append("|---|---:|---:|---:|")
for kind in (0, 2):
    made = find(f"BM_ActionNewFile/{kind}/")
    lines.append(f"| {made['label']} | {made['iterations']:,} | {made['p50_us']:,.0f} | {made['p99_us']:,.0f} |")

lines.append("")
lines.append(f"### Process start ({starts[0]['runs']} runs each, under /usr/bin/time)")
lines.append("")
lines.append("| command | wall p50 (ms) | wall p90 (ms) | wall p50 beyond /bin/true's (ms) | peak RSS (MiB) |")
lines.append("|---|---:|---:|---:|---:|")
baseline = next(start for start in starts if start["command"] == "/bin/true")["wall_ms_p50"]
for start in starts:
    mib = start["peak_rss_kib_max"] / 1024
    program, _, arguments = start["command"].partition(" ")
    shown = " ".join(part for part in (os.path.basename(program), arguments) if part)
    lines.append(f"| `{shown}` | {start['wall_ms_p50']:.1f} | {start['wall_ms_p90']:.1f} | "
                 f"{start['wall_ms_p50'] - baseline:.1f} | {mib:.1f} |")
    if "orv-host" in program:
        check("orv-host menu items, wall p50 (measured whole)", f"{start['wall_ms_p50']:.1f} ms", "< 20 ms",
              start["wall_ms_p50"] < 20)
        check("orv-host menu items, peak RSS", f"{mib:.1f} MiB", "< 16 MiB", mib < 16)
lines.append("")
lines.append("Wall times are taken around /usr/bin/time from the measuring script, so they include starting "
             "GNU time and the program; /bin/true shows that part.")

# Orv's resident memory while it waits for actions (idle_memory.py), where the run measured it.
idle_path = os.path.join(folder, "idle-memory.json")
if os.path.exists(idle_path):
    with open(idle_path) as f:
        idle = json.load(f)
    mib = idle["idle_rss_kib"] / 1024
    lines.append("")
    lines.append("### Orv waiting for actions")
    lines.append("")
    lines.append("| resident after its start (MiB) | resident after a new file and "
                 f"{idle['idle_seconds']} s idle (MiB) |")
    lines.append("|---:|---:|")
    lines.append(f"| {idle['started_rss_kib'] / 1024:.1f} | {mib:.1f} |")
    check("Orv idle, resident", f"{mib:.1f} MiB", "≤ 20 MiB", mib <= 20)

lines.append("")
lines.append("### Targets")
lines.append("")
lines.append("| target | figure | bound | |")
lines.append("|---|---:|---|---|")
for what, figure, target, met in checks:
    lines.append(f"| {what} | {figure} | {target} | {'met' if met else 'MISSED'} |")

os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "results.md"), "w") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(folder, "listing.dat"), "w") as f:
    f.write("# entries floor_us templateNames_us ratio\n" + "\n".join(plot) + "\n")
print("\n".join(lines))
