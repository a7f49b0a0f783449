#!/usr/bin/python3
"""Orv's package and one file manager's, installed, used and purged in a fresh root of their release.

The root is made with mmdebstrap from the Debian mirror this machine's apt uses, for this machine's
release, holding that one file manager (no other, and nothing of Orv's) and the tools the real-window
test needs; it is kept in the package folder for the next run of the same file manager and release
and made anew wherever it is not there; `--make-root` only makes it, which needs no window, so that
the roots of all the file managers can be made side by side before their tests take the window one at
a time. Each run lays an overlay over it whose changes go to a tmpfs,
in a private mount namespace, and in that overlay `apt-get install ./orv_<version>_<arch>.deb` and
then `apt-get install ./orv-<manager>_<version>_<arch>.deb` install the packages from the mirror as a
person's apt does. Orv's package must bring no file manager's package, nor a GTK 3 where the file
manager is GNOME Files; the file manager's package must bring no toolkit (the file manager has its
extension library and its toolkit already). Orv's desktop entry must be found by its
application id. Then the file manager runs there under Xvfb, loading the module from its system
extensions folder through the package's link, and the real-window test's flow runs on it (GNOME
Files: tests/nautilus/window_test.py's pieces; Nemo, Caja and Thunar: tests/module-common/gtk3_file_manager.py;
Dolphin: tests/dolphin/window_test.py, the plugin in Qt's plugin folder),
a picked "Burada terminal aç" reaching the installed Orv. Last, purging both packages, with what apt
brought for them, must leave the root's packages as they were, no file of the packages, and nothing
else beside apt's and dpkg's own records.

Exit status 77 (skipped, with a line saying why) where the packages have not been built (bash
scripts/package.sh builds them), where the tools are missing, where it does not run as root, where no
private namespace or overlay can be made, or where the root cannot be made because no Debian mirror
is reached.
"""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import window_support as w  # noqa: E402
from window_support import check  # noqa: E402

ORV = "/usr/lib/orv/Orv.app/Contents/MacOS/Orv"
MODULES = "/usr/lib/orv/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS"
TOOLS = ["mmdebstrap", "unshare", "mount", "dpkg-deb"]
# What a root holds beside its file manager: the real-window test's tools, and a terminal for "Burada
# terminal aç" to open.
ROOT_TOOLS = ["xvfb", "xdotool", "xclip", "imagemagick", "dbus-daemon", "at-spi2-core", "gir1.2-atspi-2.0",
              "python3-gi", "libglib2.0-bin", "fonts-dejavu-core", "xterm"]
# Each file manager: its Debian package, the names of its packages and its extension library's (which
# no other file manager's root may get), and how the real-window test drives it.
MANAGERS = {
    "nautilus": {"package": "nautilus", "names": r"nautilus|libnautilus-extension.*"},
    "nemo": {"package": "nemo", "names": r"nemo|nemo-data|libnemo-extension.*"},
    "caja": {"package": "caja", "names": r"caja|caja-common|libcaja-extension.*"},
    "thunar": {"package": "thunar", "names": r"thunar|thunar-data|libthunarx.*"},
    # Its test names the accessibility bus on the display with xprop, and makes Plasma 6's Dolphin a
    # Turkish locale from the sources of `locales`.
    "dolphin": {"package": "dolphin", "names": r"dolphin|dolphin-data|libkf[56]kio.*",
                "tools": ["x11-utils", "locales"]},
}
# A GTK 3 that GNOME Files' root never has, and that neither Orv nor its module needs there.
GTK3 = "libgtk-3-0"
# The toolkits' libraries: a module's package brings none, its file manager's being there already.
TOOLKITS = re.compile(r"libgtk-?[34].*|libgtk-4-.*|libqt\d.*|libkf\d.*")
# What apt and dpkg keep of every run, of their own: not files of the packages.
RECORDS = ["var/lib/dpkg/", "var/lib/apt/", "var/cache/", "var/log/", "etc/ld.so.cache"]
# GTK's icon cache of the theme that Orv's icon lies in: made by the trigger of GTK's icon cache tool
# where that tool came in with orv (a root without GTK of its own: Dolphin's), and left by its removal,
# as Debian's tool leaves it. A root that had the tool before keeps its cache, which must not change
# hands.
ICON_CACHE_TOOL = "gtk-update-icon-cache"
ICON_CACHE = "usr/share/icons/hicolor/icon-theme.cache"


def skip(reason):
    w.skip(WHAT, reason)


def debian_sources():
    """The apt source lines of this machine's release on the Debian mirrors its apt uses: the release
    and its updates from the main archive, its security updates from the security archive, one line for
    each suite (a one-line source names one suite, and reads every further word as a component)."""
    with open("/etc/os-release") as release:
        codename = re.search(r"^VERSION_CODENAME=(\S+)", release.read(), re.M).group(1)
    entries = []  # (URI, suites)
    folder = "/etc/apt/sources.list.d"
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in [name for name in names if name.endswith(".sources")]:
        with open(os.path.join(folder, name)) as sources:
            for stanza in sources.read().split("\n\n"):
                fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", stanza, re.M))
                if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes") != "no":
                    entries.append((fields.get("URIs", "").split()[0], fields.get("Suites", "").split()))
    lists = ["/etc/apt/sources.list"] + [os.path.join(folder, name) for name in names if name.endswith(".list")]
    for path in [path for path in lists if os.path.isfile(path)]:
        with open(path) as sources:
            for uri, suite in re.findall(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)", sources.read(), re.M):
                entries.append((uri, [suite]))
    archive = next((uri for uri, suites in entries if codename in suites), None)
    security = next((uri for uri, suites in entries if f"{codename}-security" in suites), None)
    if archive is None:
        return codename, []
    lines = [f"deb {archive} {codename} main", f"deb {archive} {codename}-updates main"]
    if security:
        lines.append(f"deb {security} {codename}-security main")
    return codename, lines


def made_root(args):
    """The root of this release with the file manager and the tools, made where it is not there or
    holds another list of packages. The downloaded packages are kept for the next making on this
    machine, which still fetches whatever they lack; each is laid into the cache whole, by a rename,
    so that makings at the same time (of other checkouts) take none half-written."""
    codename, sources = debian_sources()
    if not sources:
        skip("this machine's apt names no Debian mirror for its own release")
    packages = sorted([MANAGERS[args.manager]["package"]] + ROOT_TOOLS + MANAGERS[args.manager].get("tools", []))
    root = os.path.abspath(os.path.join(args.package_dir, "roots", f"{codename}-{args.manager}"))
    made = os.path.join(root, "etc", "orv-install-test-root")
    want = json.dumps({"packages": packages, "sources": sources})
    if os.path.isfile(made):
        with open(made) as record:
            if record.read() == want:
                return root
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "orv",
                         f"{codename}-archives")
    os.makedirs(cache, exist_ok=True)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    print(f"making a {codename} root with {MANAGERS[args.manager]['package']} in {root} (mmdebstrap) …", flush=True)
    log = root + ".log"
    used = tempfile.mkdtemp(prefix=".used-", dir=cache)
    with open(log, "w") as output:
        status = subprocess.call(
            ["mmdebstrap", "--variant=apt", "--include=" + ",".join(packages), "--skip=cleanup/apt/lists",
             "--setup-hook=mkdir -p \"$1/var/cache/apt/archives\" && "
             f"find '{cache}' -maxdepth 1 -name '*.deb' -exec cp -t \"$1/var/cache/apt/archives\" {{}} +",
             "--skip=download/empty",
             f"--customize-hook=sync-out /var/cache/apt/archives '{used}'",
             codename, root] + sources, stdout=output, stderr=subprocess.STDOUT)
    for name in os.listdir(used):
        if name.endswith(".deb"):
            os.replace(os.path.join(used, name), os.path.join(cache, name))
    shutil.rmtree(used, ignore_errors=True)
    if status != 0:
        with open(log) as output:
            text = output.read()
        shutil.rmtree(root, ignore_errors=True)
        if re.search(r"Could not resolve|Failed to fetch|Unable to connect|Temporary failure|unreachable", text):
            skip(f"its {codename} root could not be made: no Debian mirror was reached ({log})")
        print(text[-4000:], flush=True)
        raise SystemExit(f"FAILED: mmdebstrap could not make the {codename} root ({log})")
    with open(made, "w") as record:
        record.write(want)
    return root


def ready(args):
    """Checks what the run needs: the built packages, the tools, root and a private mount namespace."""
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    args.packages = [os.path.join(args.package_dir, f"{name}_{args.version}_{architecture}.deb")
                     for name in ["orv", f"orv-{args.manager}"]]
    for package in args.packages:
        if not os.path.isfile(package):
            skip(f"no built package at {package} (bash scripts/package.sh builds it)")
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        skip("the test's tools are not installed (missing: " + ", ".join(missing) + ")")
    if os.geteuid() != 0:
        skip("making a root and installing into an overlay of it needs root (a private mount namespace)")
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(f"no private mount namespace can be made here ({probe.stderr.strip()})")


def outside(args, script=__file__):
    """Makes the root where it is not there yet, and runs the rest (script's --inside) in a private mount
    namespace."""
    ready(args)
    root = made_root(args)
    for package in args.packages:
        built = subprocess.run(["date", "-r", package, "+%F %T"], capture_output=True, text=True).stdout.strip()
        print(f"package: {package} (built {built})", flush=True)
    top = tempfile.mkdtemp(prefix="orv-package-")
    try:
        command = ["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(script),
                   "--inside", "--top", top, "--root", root, "--outer-namespace", os.readlink("/proc/self/ns/mnt")]
        command += [f"--package={package}" for package in args.packages] + sys.argv[1:]
        return subprocess.call(command)
    finally:
        os.rmdir(top)  # the namespace's mounts on it went with the namespace


def throwaway_root(args):
    """The made root under an overlay whose upper layer lies on a tmpfs of this namespace, with the
    kernel's file systems, a /run and /tmp of its own and this machine's name service. Returns the new
    root and its upper layer."""
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", args.top], check=True)
    upper, work, root = (os.path.join(args.top, name) for name in ["upper", "work", "root"])
    for folder in [upper, work, root]:
        os.mkdir(folder)
    overlay = subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                              f"lowerdir={args.root},upperdir={upper},workdir={work}", root],
                             capture_output=True, text=True)
    if overlay.returncode != 0:
        skip(f"no overlay of the root can be mounted here ({overlay.stderr.strip()})")
    for arguments in [["-t", "proc", "proc", f"{root}/proc"], ["--rbind", "/sys", f"{root}/sys"],
                      ["--rbind", "/dev", f"{root}/dev"], ["-t", "tmpfs", "tmpfs", f"{root}/run"],
                      ["-t", "tmpfs", "-o", "mode=1777", "tmpfs", f"{root}/tmp"]]:
        subprocess.run(["mount"] + arguments, check=True)
    shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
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


def installed():
    listing = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev} ${Package}\n"], capture_output=True,
                             text=True, check=True).stdout
    return {line.split()[1] for line in listing.splitlines() if line.startswith("ii")}


def executable(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None


def in_gnome_files(args, window_test):
    """GNOME Files in the installed root: the extension's background menu, and "Burada terminal aç"
    picked through to the installed Orv."""
    module = f"{MODULES}/liborv-nautilus.so"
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
            check(module in maps.read(), f"GNOME Files loaded the module from its extensions folder, that is {module}")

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


def in_gtk3_file_manager(args, window_test):
    """Nemo, Caja or Thunar in the installed root: the whole flow of their real-window test, with the module
    and its description where the package put them."""
    import gtk3_file_manager as flow
    manager = next(value for value in vars(window_test).values() if isinstance(value, flow.FileManager))
    flow_args = argparse.Namespace(module=None, screenshots=tempfile.mkdtemp(prefix="orv-pictures-"))
    run = w.Run(f"orv-{args.manager}-", args.outer_namespace)
    try:
        flow.inside(manager, flow_args, run)
    except AssertionError:
        with open(run.path("file-manager.log")) as output:
            print(f"{manager.name}'s output:\n" + output.read()[-4000:], flush=True)
        raise
    finally:
        run.end()
        shutil.rmtree(flow_args.screenshots, ignore_errors=True)


def in_dolphin(args, window_test):
    """Dolphin in the installed root: the whole flow of its real-window test, with the plugin where the
    package put it, in Qt's own plugin folder."""
    link = next(path for path in glob.glob("/usr/lib/*/qt*/plugins/kf*/kfileitemaction/liborv-dolphin.so"))
    folder = "/".join(link.split("/")[-3:-1])
    flow_args = argparse.Namespace(module=None, extensions_dir=folder,
                                   screenshots=tempfile.mkdtemp(prefix="orv-pictures-"))
    run = w.Run("orv-dolphin-", args.outer_namespace)
    try:
        window_test.inside(flow_args, run)
    except AssertionError:
        with open(run.path("file-manager.log")) as output:
            print("Dolphin's output:\n" + output.read()[-4000:], flush=True)
        raise
    finally:
        run.end()
        shutil.rmtree(flow_args.screenshots, ignore_errors=True)


def inside(args):
    # Everything below mounts over the machine's folders: only in a namespace of its own.
    if os.readlink("/proc/self/ns/mnt") == args.outer_namespace:
        print("FAILED: no private mount namespace", flush=True)
        return 1
    # The file manager's real-window test, whose pieces drive it: imported now, as the checkout is not
    # in the root.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", args.manager))
    import window_test
    root, upper = throwaway_root(args)
    paths = sorted({path for package in args.package for path in package_paths(package)})
    for package in args.package:
        shutil.copy(package, os.path.join(root, "tmp"))
    orv, module = (os.path.basename(package) for package in args.package)
    # The upper layer and the made root stay in reach through these, from inside the new root.
    upper_fd = os.open(upper, os.O_RDONLY | os.O_DIRECTORY)
    made_fd = os.open(args.root, os.O_RDONLY | os.O_DIRECTORY)
    upper_before = entries(f"/proc/self/fd/{upper_fd}")
    os.chroot(root)
    os.chdir("/")
    own = re.compile(MANAGERS[args.manager]["names"])
    others = re.compile("|".join(f"(?:{m['names']})" for name, m in MANAGERS.items() if name != args.manager))
    try:
        existed = {path: os.path.lexists(path) for path in paths}
        before = installed()
        check(not any(others.fullmatch(name) for name in before) and any(own.fullmatch(name) for name in before),
              f"the root holds {MANAGERS[args.manager]['package']} and no other file manager")
        apt_get("update")
        apt_get("install", "./" + orv, folder="/tmp")
        with_orv = installed()
        apt_get("install", "./" + module, folder="/tmp")
        with_module = installed()
        brought = sorted(with_module - before)
        check(not [name for name in brought if others.fullmatch(name)],
              f"nothing of another file manager came in: {brought}")
        if args.manager == "nautilus":
            check(GTK3 not in brought, f"GTK 3 did not come in with GNOME Files' packages: {brought}")
        module_brought = sorted(with_module - with_orv)
        check(f"orv-{args.manager}" in module_brought and not [name for name in module_brought if TOOLKITS.fullmatch(name)],
              f"orv-{args.manager} brought no toolkit, its file manager's being there: {module_brought}")
        print(f"apt brought with orv: {sorted(with_orv - before)}", flush=True)
        check(all(os.path.lexists(path) for path in paths), f"apt-get install laid out the packages' {len(paths)} paths")
        extensions = [path for path in paths if path.endswith(".so") and not path.startswith(MODULES)]
        check(len(extensions) == 1 and os.path.islink(extensions[0])
              and os.path.realpath(extensions[0]) == f"{MODULES}/liborv-{args.manager}.so",
              f"the file manager's extensions folder links its module into the bundle: {extensions}")

        from gi.repository import Gio
        entry = Gio.DesktopAppInfo.new("app.orv.mac.desktop")
        check(entry is not None and entry.get_name() == "Orv" and entry.get_nodisplay()
              and entry.get_executable() == ORV and entry.get_icon().to_string() == "app.orv.mac"
              and os.path.isfile("/usr/share/icons/hicolor/scalable/apps/app.orv.mac.svg"),
              "the desktop finds Orv's entry by its application id: named Orv, with its icon, starting the "
              "installed Orv, not shown among the applications")

        # The session's environment (the file manager's bus, display and home) stays with the session.
        machine_environment = dict(os.environ)
        try:
            runs = {"nautilus": in_gnome_files, "dolphin": in_dolphin}
            runs.get(args.manager, in_gtk3_file_manager)(args, window_test)
        finally:
            os.environ.clear()
            os.environ.update(machine_environment)
        # Nothing of the session may still hold or write files when the packages are purged.
        w.wait_until("the session's processes to end", lambda: not w.namespace_processes())

        # Everything apt brought for them goes too, even what a package of the root recommends (apt keeps
        # that by default, librsvg2 for the icon theme, say): none of it was there before.
        apt_get("purge", "--autoremove", "-o", "APT::AutoRemove::RecommendsImportant=false",
                f"orv-{args.manager}", "orv")
        after = installed()
        check(after == before, f"purging them, with what apt brought for them, left the root's packages as they "
                               f"were: {sorted(after - before)} stayed, {sorted(before - after)} went")
        left = [path for path in paths if not existed[path] and os.path.lexists(path)]
        check(not left, f"apt-get purge removed every path of the packages that was not there before: left {left}")
        new = entries(f"/proc/self/fd/{upper_fd}") - upper_before
        made = f"/proc/self/fd/{made_fd}"
        records = RECORDS + ([ICON_CACHE] if ICON_CACHE_TOOL not in before else [])
        stray = sorted(path for path in new if not any(path.startswith(record) for record in records)
                       and not os.path.lexists(os.path.join(made, path)))
        check(not stray, f"nothing new is left in the root beside apt's and dpkg's records: {stray}")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1


def arguments(description):
    """The arguments of a test in a root of one file manager's, those of its run inside the namespace
    among them."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--package-dir", required=True, help="where scripts/package.sh writes the packages")
    parser.add_argument("--version", required=True, help="the packages' version")
    parser.add_argument("--manager", required=True, choices=sorted(MANAGERS), help="the file manager")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--top", help=argparse.SUPPRESS)
    parser.add_argument("--root", help=argparse.SUPPRESS)
    parser.add_argument("--package", action="append", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    return parser


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument("--make-root", action="store_true",
                        help="only make the root, where the run needs it, for the install test that follows")
    args = parser.parse_args()
    global WHAT
    if args.make_root:
        WHAT = f"the making of the root of the install test of the Debian packages orv and orv-{args.manager}"
        ready(args)
        print(f"root: {made_root(args)}", flush=True)
        return 0
    WHAT = f"the install test of the Debian packages orv and orv-{args.manager}"
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())
