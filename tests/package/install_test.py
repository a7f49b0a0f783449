#!/usr/bin/python3
"""The Debian package installed, used in GNOME Files and purged, in a throwaway root.

The machine's own root is laid under an overlay whose changes go to a tmpfs, in a private mount and
network namespace; in that root `apt-get install ./orv_<version>_<arch>.deb` installs the package
(offline: there is no network in the namespace, so everything it depends on must be installed on the
machine already), and the desktop must find Orv's entry by its application id. Then GNOME Files runs
there under Xvfb, loading the module from its system extensions folder through the package's link,
shows the extension's background menu in a real window (read through the accessibility tree, as
tests/nautilus/window_test.py does, whose GNOME Files pieces this test uses, with what the real-window
tests share in tests/module-common/window_support.py), and a picked "Burada terminal aç"
reaches the installed Orv, which the module launches from /usr/lib/orv. Last, `apt-get purge orv`
must leave no file of the package behind, and nothing else beside apt's and dpkg's own records. The
machine's own root is checked to be as it was.

Exit status 77 (skipped, with a line saying why) where the package has not been built (bash
scripts/package.sh builds it), where GNOME Files or the tools are missing, where it does not run as
root, or where no private namespace or overlay can be made.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import window_support as w  # noqa: E402
from window_support import check  # noqa: E402

WHAT = "the install test of the Debian package"
ORV = "/usr/lib/orv/Orv.app/Contents/MacOS/Orv"
MODULE = "/usr/lib/orv/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-nautilus.so"
TOOLS = ["nautilus", "gio", "Xvfb", "xdotool", "dbus-daemon", "unshare", "mount", "apt-get", "dpkg-deb"]
# What apt and dpkg keep of every run, of their own: not files of the package.
RECORDS = ["var/lib/dpkg/", "var/lib/apt/", "var/cache/", "var/log/"]


def skip(reason):
    w.skip(WHAT, reason)


def host_state(args):
    """What the run must leave as it was on the machine's own root."""
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "orv"], capture_output=True, text=True).stdout
    return status, sorted(os.listdir(args.extensions_dir)), os.path.lexists("/usr/lib/orv")


def outside(args):
    """Checks what the run needs, runs the rest in a private mount and network namespace, and checks
    that the machine's root is as it was."""
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    args.package = os.path.join(args.package_dir, f"orv_{args.version}_{architecture}.deb")
    if not os.path.isfile(args.package):
        skip(f"no built package at {args.package} (bash scripts/package.sh builds it)")
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        skip("GNOME Files or the test's tools are not installed (missing: " + ", ".join(missing) + ")")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError) as error:
        skip(f"the accessibility bindings are not installed ({error})")
    if os.geteuid() != 0:
        skip("installing into an overlay of the machine's root needs root (a private mount namespace)")
    if not os.path.isdir(args.extensions_dir):
        skip(f"GNOME Files' extensions folder {args.extensions_dir} does not exist")
    probe = subprocess.run(["unshare", "--mount", "--net", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(f"no private mount and network namespace can be made here ({probe.stderr.strip()})")

    built = subprocess.run(["date", "-r", args.package, "+%F %T"], capture_output=True, text=True).stdout.strip()
    print(f"package: {args.package} (built {built})", flush=True)
    before = host_state(args)
    top = tempfile.mkdtemp(prefix="orv-package-")
    try:
        command = ["unshare", "--mount", "--net", "--propagation", "private", sys.executable,
                   os.path.abspath(__file__), "--inside", "--top", top, "--package", args.package,
                   "--outer-namespace", os.readlink("/proc/self/ns/mnt")] + sys.argv[1:]
        status = subprocess.call(command)
    finally:
        os.rmdir(top)  # the namespace's mounts on it went with the namespace
    after = host_state(args)
    if after != before:
        print(f"FAILED: the run changed the machine's own root: {before} became {after}", flush=True)
        return 1
    return status


def throwaway_root(args):
    """The machine's root under an overlay whose upper layer lies on a tmpfs of this namespace, with
    the kernel's file systems and a /run and /tmp of its own. Returns the new root and its upper layer."""
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", args.top], check=True)
    upper, work, root = (os.path.join(args.top, name) for name in ["upper", "work", "root"])
    for folder in [upper, work, root]:
        os.mkdir(folder)
    overlay = subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                              f"lowerdir=/,upperdir={upper},workdir={work}", root], capture_output=True, text=True)
    if overlay.returncode != 0:
        skip(f"no overlay of the machine's root can be mounted here ({overlay.stderr.strip()})")
    for arguments in [["-t", "proc", "proc", f"{root}/proc"], ["--rbind", "/sys", f"{root}/sys"],
                      ["--rbind", "/dev", f"{root}/dev"], ["-t", "tmpfs", "tmpfs", f"{root}/run"],
                      ["-t", "tmpfs", "-o", "mode=1777", "tmpfs", f"{root}/tmp"]]:
        subprocess.run(["mount"] + arguments, check=True)
    return root, upper


def entries(top):
    """Every path below a folder, relative to it, folders marked with a trailing "/"."""
    found = set()
    for folder, folders, files in os.walk(top):
        relative = os.path.relpath(folder, top)
        for name in folders:
            found.add(os.path.normpath(os.path.join(relative, name)) + "/")
        for name in files:
            found.add(os.path.normpath(os.path.join(relative, name)))
    return found


def package_paths(package):
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True, check=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, capture_output=True, check=True).stdout.decode().split("\n")
    return sorted({os.path.normpath("/" + name) for name in names if name.strip("./")})


def apt_get(*arguments, folder="/"):
    result = subprocess.run(["apt-get", "-y", "-q"] + list(arguments), capture_output=True, text=True, cwd=folder,
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(arguments)} failed:\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result.stdout


def executable(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None


def in_gnome_files(window_test, args):
    """GNOME Files in the installed root: the extension's background menu, and "Burada terminal aç"
    picked through to the installed Orv."""
    run = w.Run("orv-nautilus-", args.outer_namespace)
    try:
        home = run.path("home")
        folder = os.path.join(home, "Belgeler")
        os.makedirs(folder)
        open(os.path.join(folder, "rapor.txt"), "w").close()
        log = run.path("orv", "actions.log")
        environment = w.session(run, home, log)
        bus, _ = w.private_bus(run)
        environment.update(DBUS_SESSION_BUS_ADDRESS=bus, DISPLAY=w.virtual_display(run), GDK_BACKEND="x11")
        os.environ.update(environment)
        nautilus_log = open(run.path("nautilus.log"), "w")
        nautilus = run.start(["nautilus", folder], env=environment, stdout=nautilus_log, stderr=subprocess.STDOUT)

        screen = window_test.Screen(environment["DISPLAY"], run.top)
        app, frame, window = screen.main_window("Belgeler")
        grid = w.wait_until("the folder's icons", lambda: next(
            (g for g in screen.nodes(frame, "table") if screen.showing(g)), None))
        screen.cell(frame, "rapor.txt")
        with open(f"/proc/{nautilus.pid}/maps") as maps:
            check(MODULE in maps.read(), f"GNOME Files loaded the module from its extensions folder, that is {MODULE}")

        gx, gy, gw, gh = screen.extents(grid)
        wx, wy, _, _ = screen.window_geometry(window)
        screen.xdotool("mousemove", wx + gx + gw // 2, wy + gy + gh // 3, "click", 3)
        menu, items, popup = screen.open_menu(app)
        names = screen.names(items)
        check(window_test.extensions_own(names) == window_test.TITLES_BACKGROUND,
              f"the background menu shows the extension's {window_test.TITLES_BACKGROUND}: {names}")
        screen.pick(menu, items, popup, "Burada terminal aç")

        # Which executables run while the action is awaited: Orv, a background application, may end
        # on its own once it has carried the action out.
        seen = set()

        def logged():
            seen.update(executable(pid) for pid in w.namespace_processes())
            return w.logged(log, 1)
        terminal = '{"kind":"terminal","path":"' + folder + '"}'
        actions = w.wait_until("Orv's log of the terminal", logged)
        check(actions == [terminal], f"Orv received {terminal}: {actions}")
        check(ORV in seen, f"the Orv that received it is the installed {ORV}")
    except AssertionError:
        with open(run.path("nautilus.log")) as output:
            print("GNOME Files' output:\n" + output.read()[-4000:], flush=True)
        raise
    finally:
        run.end()
    # Nothing of the session may still hold or write files when the package is purged.
    w.wait_until("the session's processes to end", lambda: not w.namespace_processes())


def inside(args):
    # Everything below mounts over the machine's folders: only in a namespace of its own.
    if os.readlink("/proc/self/ns/mnt") == args.outer_namespace:
        print("FAILED: no private mount namespace", flush=True)
        return 1
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.window_test)))
    import window_test

    root, upper = throwaway_root(args)
    paths = package_paths(args.package)
    shutil.copy(args.package, os.path.join(root, "tmp"))
    # The upper layer and the machine's root stay in reach through these, from inside the new root.
    upper_fd = os.open(upper, os.O_RDONLY | os.O_DIRECTORY)
    machine_fd = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
    upper_before = entries(f"/proc/self/fd/{upper_fd}")
    os.chroot(root)
    os.chdir("/")
    try:
        existed = {path: os.path.lexists(path) for path in paths}
        apt_get("install", "./" + os.path.basename(args.package), folder="/tmp")
        check(all(os.path.lexists(path) for path in paths),
              f"apt-get install, offline, laid out the package's {len(paths)} paths")
        link = os.path.join(args.extensions_dir, os.path.basename(MODULE))
        check(os.path.islink(link) and os.path.realpath(link) == MODULE,
              f"GNOME Files' extensions folder links {link} to {MODULE}")

        from gi.repository import Gio
        entry = Gio.DesktopAppInfo.new("app.orv.mac.desktop")
        check(entry is not None and entry.get_name() == "Orv" and entry.get_nodisplay()
              and entry.get_executable() == ORV and entry.get_icon().to_string() == "app.orv.mac"
              and os.path.isfile("/usr/share/icons/hicolor/scalable/apps/app.orv.mac.svg"),
              "the desktop finds Orv's entry by its application id: named Orv, with its icon, starting the "
              "installed Orv, not shown among the applications")

        # The session's environment (GNOME Files' bus, display and home) stays with the session.
        machine_environment = dict(os.environ)
        try:
            in_gnome_files(window_test, args)
        finally:
            os.environ.clear()
            os.environ.update(machine_environment)

        apt_get("purge", "orv")
        left = [path for path in paths if not existed[path] and os.path.lexists(path)]
        check(not left, f"apt-get purge removed every path of the package that was not there before: left {left}")
        new = entries(f"/proc/self/fd/{upper_fd}") - upper_before
        machine = f"/proc/self/fd/{machine_fd}"
        others = sorted(path for path in new if not any(path.startswith(record) for record in RECORDS)
                        and not os.path.lexists(os.path.join(machine, path)))
        check(not others, f"nothing new is left in the root beside apt's and dpkg's records: {others}")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package-dir", required=True, help="where scripts/package.sh writes the package")
    parser.add_argument("--version", required=True, help="the package's version")
    parser.add_argument("--extensions-dir", required=True, help="GNOME Files' system extensions folder")
    parser.add_argument("--window-test", required=True, help="tests/nautilus/window_test.py, whose pieces drive GNOME Files")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--top", help=argparse.SUPPRESS)
    parser.add_argument("--package", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    args = parser.parse_args()
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())
