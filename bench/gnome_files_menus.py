#!/usr/bin/python3
"""GNOME Files' resident memory as a person goes from a folder's background to a file and back.

GNOME Files runs under Xvfb on a private session bus, in a private mount namespace whose GNOME Files
extensions folder holds the built module, or nothing: the same run without the module is the floor.
The run right-clicks a file and then the folder's background, in turn, closing each menu with Escape
once it shows: each right-click changes the selection, and GNOME Files asks the menu provider anew for
each menu it shows (twice, a count in the module found: for the new selection and for the menu), for
the selection's menu and for the background's. A menu closed before it shows is none: GNOME Files
asks nothing for it. After a warm-up it reads GNOME Files' resident memory
(VmRSS), opens `--menus` menus of each kind, reads it again, and prints the growth per 1,000 menus
(of each kind, so 2,000 right-clicks), with and without the module, as JSON and as a table row.

Run as root (the namespace), with Debian's Python for its GObject bindings; scripts/bench.sh runs it.
"""
import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "module-common"))
import window_support as w  # noqa: E402

WHAT = "the GNOME Files menu memory benchmark"
WARM_UP = 100  # menus of each kind before the first reading: GNOME Files' own caches fill first
BATCH = 50  # right-click pairs per xdotool call
SHOWN = "0.3"  # seconds from a right-click to its Escape: GNOME Files' menu shows well within them
CLOSED = "0.15"  # seconds from an Escape to the next right-click


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("GNOME Files has no resident memory: it is gone")


def one_run(args, with_module):
    """GNOME Files' resident memory before and after the menus (KiB), and the time they took."""
    run = w.Run("orv-bench-nautilus-", args.outer_namespace)
    try:
        run.lay_over(args.extensions_dir, {os.path.basename(args.module): args.module} if with_module else {})
        home = run.path("home")
        os.makedirs(os.path.join(home, ".local/share/Orv/Templates"))
        for name in ["Haftalık rapor.docx", "Not.md", "Sunum.key"]:
            open(os.path.join(home, ".local/share/Orv/Templates", name), "w").close()
        folder = os.path.join(home, "Belgeler")
        os.makedirs(folder)
        open(os.path.join(folder, "rapor.txt"), "w").close()
        environment = w.session(run, home, run.path("orv.log"))
        bus, _ = w.private_bus(run)
        display = run.display = w.virtual_display(run)
        environment.update(DBUS_SESSION_BUS_ADDRESS=bus, DISPLAY=display, GDK_BACKEND="x11")
        os.environ.update(environment)
        nautilus = run.start(["nautilus", folder], env=environment, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)

        import gi
        gi.require_version("Atspi", "2.0")
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "nautilus"))
        from window_test import Screen  # GNOME Files' GTK 4 windows
        screen = Screen(display, run.path("pictures"))
        app, frame, window = screen.main_window("Belgeler")
        grid = w.wait_until("the folder's icons", lambda: next(
            (g for g in screen.nodes(frame, "table") if screen.showing(g)), None))
        cell = screen.cell(frame, "rapor.txt")
        x0, y0, _, _ = screen.window_geometry(window)
        gx, gy, gw, gh = screen.extents(grid)
        cx, cy, cw, ch = screen.extents(cell)
        on_file = (x0 + cx + cw // 2, y0 + cy + ch // 2)
        on_background = (x0 + gx + gw // 2, y0 + gy + gh * 2 // 3)

        def menus(pairs):
            """`pairs` right-clicks on the file and on the background, each menu closed at once."""
            while pairs > 0:
                batch = min(pairs, BATCH)
                steps = []
                for _ in range(batch):
                    for spot in (on_file, on_background):
                        steps += ["mousemove", *map(str, spot), "click", "3", "sleep", SHOWN, "key", "Escape",
                                  "sleep", CLOSED]
                subprocess.run(["xdotool"] + steps, check=True)
                pairs -= batch

        menus(WARM_UP)
        before = resident_kib(nautilus.pid)
        started = time.monotonic()
        menus(args.menus)
        took = time.monotonic() - started
        after = resident_kib(nautilus.pid)
        # GNOME Files still answers: the last menus were real ones.
        screen.xdotool("mousemove", *on_background, "click", 3)
        w.wait_until("GNOME Files' menu", lambda: screen.visible_windows("org.gnome.Nautilus"), limit=10)
        return before, after, took
    finally:
        run.end()


def inside(args):
    """One run, in a namespace and a process of its own (the accessibility bindings keep the first
    session's bus for the process's life): its figures into `args.part`."""
    before, after, took = one_run(args, args.mode == "with")
    with open(args.part, "w") as out:
        json.dump({"menus of each kind": args.menus, "resident before (MiB)": round(before / 1024, 1),
                   "resident after (MiB)": round(after / 1024, 1),
                   "growth per 1,000 menus of each kind (MiB)": round((after - before) / args.menus * 1000 / 1024, 1),
                   "seconds": round(took, 1)}, out)
    return 0


def outside(args):
    results = {}
    arguments = list(sys.argv)
    for mode, name in (("without", "without the module"), ("with", "with the module")):
        part = os.path.join("/tmp", f"orv-bench-nautilus-{os.getpid()}-{mode}.json")
        sys.argv = arguments + ["--mode", mode, "--part", part]
        status = w.outside(WHAT, ["nautilus"], [args.extensions_dir], __file__, manager="GNOME Files",
                           laid_over_exists=True)
        if status != 0:
            return status
        with open(part) as figures:
            results[name] = json.load(figures)
        os.remove(part)
    print(json.dumps(results, indent=2), flush=True)
    if args.out:
        with open(args.out, "w") as out:
            json.dump(results, out, indent=2)
    floor = results["without the module"]["growth per 1,000 menus of each kind (MiB)"]
    ours = results["with the module"]["growth per 1,000 menus of each kind (MiB)"]
    print(f"| GNOME Files, {args.menus} menus of each kind | {floor} MiB | {ours} MiB | {ours - floor:+.1f} MiB |",
          flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True, help="the built GNOME Files module in the extension's bundle")
    parser.add_argument("--extensions-dir", default="/usr/lib/x86_64-linux-gnu/nautilus/extensions-4",
                        help="GNOME Files' system extensions folder")
    parser.add_argument("--menus", type=int, default=1000, help="menus of each kind between the two readings")
    parser.add_argument("--out", help="where the figures go, as JSON")
    parser.add_argument("--mode", choices=["with", "without"], help=argparse.SUPPRESS)
    parser.add_argument("--part", help=argparse.SUPPRESS)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.module = os.path.realpath(args.module)
    if args.out:
        args.out = os.path.abspath(args.out)
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())
