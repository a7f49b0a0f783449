"""What the real-window tests share: those of the file managers' modules (GNOME Files', Nemo's,
Caja's), the package's install test, and that of Orv's copy and move windows.

A file manager's test runs its file manager under Xvfb on a private session bus, with the module laid
over the file manager's extensions folder in a private mount namespace of its own (the folders outside
stay as they were), drives it with xdotool, reads what it shows through its accessibility tree, and
ends every process it started. `outside` checks what a run needs and runs the test's `inside` in the
namespace; `Run` holds what a run starts and lays (`Started`, what it starts, is all that Orv's windows
test needs, outside any namespace); `AccessibleScreen` reads and drives an application's windows, and
`Gtk3Screen` those of a GTK 3 one (GNOME Files' test has its GTK 4 Screen of its own).
"""
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WAIT = 30.0  # seconds; only a broken run waits this long
# What every run drives the display and reads it with.
TOOLS = ["Xvfb", "xdotool", "xclip", "import", "convert", "dbus-daemon", "unshare", "mount"]


def skip(what, reason):
    print(f"SKIPPED: {what}: {reason}", flush=True)
    sys.exit(SKIPPED)


def wait_until(what, check, limit=WAIT):
    deadline = time.monotonic() + limit
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print(f"ok: {message}", flush=True)


def outside(what, tools, laid_over, script, manager="the file manager", laid_over_exists=False):
    """Checks that the tools, the accessibility bindings, root and a private mount namespace are there
    (else exits skipped, saying why, of `manager`), runs `script` again with "--inside" in a namespace
    of its own, and checks that the folders in `laid_over` and the user's home folder are as they were.
    A folder of `laid_over` that does not exist is laid over within the nearest folder above it that
    does, or, with `laid_over_exists`, skips the run."""
    owners = manager + ("'" if manager.endswith("s") else "'s")
    missing = [tool for tool in tools + TOOLS if shutil.which(tool) is None]
    if missing:
        skip(what, f"{manager} or its test tools are not installed (missing: " + ", ".join(missing) + ")")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError) as error:
        skip(what, f"the accessibility bindings are not installed ({error})")
    if os.geteuid() != 0:
        if laid_over:
            skip(what, f"laying the module over {owners} system extensions folder needs root (a private mount namespace)")
        skip(what, "keeping what the run starts in a private mount namespace of its own needs root")
    for folder in laid_over if laid_over_exists else []:
        if not os.path.isdir(folder):
            skip(what, f"{owners} extensions folder {folder} does not exist")

    def existing(folder):
        return folder if os.path.isdir(folder) else existing(os.path.dirname(folder))
    laid_over = [existing(folder) for folder in laid_over]
    skip_without_namespace(what)

    home = pwd.getpwuid(os.getuid()).pw_dir
    def state():
        return [sorted(os.listdir(folder)) for folder in laid_over + [home]]
    before = state()
    command = ["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(script),
               "--inside", "--outer-namespace", os.readlink("/proc/self/ns/mnt")] + sys.argv[1:]
    status = subprocess.call(command)
    after = state()
    if after != before:
        print(f"FAILED: the run changed {laid_over + [home]}: {before} became {after}", flush=True)
        return 1
    return status


def skip_without_namespace(what):
    """Exits skipped, saying why, where no private mount namespace can be made."""
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(what, f"no private mount namespace can be made here ({probe.stderr.strip()})")


class Started:
    """The processes a run starts, ended in reverse order, and the folder `top` it keeps its files in."""

    def __init__(self, top):
        self.top = top
        self.processes = []

    def path(self, *parts):
        return os.path.join(self.top, *parts)

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, **kwargs)
        self.processes.append(process)
        return process

    def end(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def namespace_processes():
    """The processes of this mount namespace other than this one."""
    mine = os.readlink("/proc/self/ns/mnt")
    found = []
    for pid in [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]:
        try:
            if pid != os.getpid() and os.readlink(f"/proc/{pid}/ns/mnt") == mine:
                found.append(pid)
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass
    return found


class Run(Started):
    """Everything a run starts and lays inside its namespace, ended in reverse order, with every other
    process of the namespace."""

    def __init__(self, prefix, outer_namespace):
        # Everything it does lays mounts and, at its end, ends every process of its own mount
        # namespace: only in a namespace of its own.
        if os.readlink("/proc/self/ns/mnt") == outer_namespace:
            raise AssertionError("no private mount namespace")
        super().__init__(tempfile.mkdtemp(prefix=prefix))
        self.mounts = []
        self.display = None  # the virtual display, once there is one

    def mount(self, *arguments):
        subprocess.run(["mount"] + list(arguments), check=True)
        self.mounts.append(arguments[-1])

    def lay_over(self, folder, files):
        """`folder` holding only links to `files` (name → target), seen in this namespace only. Where
        the folder does not exist (a file manager with no extension installed has no extensions
        folder), its parent is laid over in the same way with what it holds and the folder: nothing
        outside changes."""
        laid = self.path("laid-over", folder.strip("/").replace("/", "-"))
        os.makedirs(laid)
        for name, target in files.items():
            os.symlink(target, os.path.join(laid, name))
        if os.path.isdir(folder):
            self.mount("--bind", laid, folder)
            return
        parent = os.path.dirname(folder)
        entries = {}
        if os.path.isdir(parent):
            original = self.path("original", parent.strip("/").replace("/", "-"))
            os.makedirs(original)
            self.mount("--bind", parent, original)
            entries = {name: os.path.join(original, name) for name in os.listdir(original)}
        entries[os.path.basename(folder)] = laid
        self.lay_over(parent, entries)

    def end(self):
        super().end()
        # What the bus started for the file manager (GVfs, the accessibility bus) and the Orv that the
        # module launched run in this namespace only: end each of them by its id.
        for pid in namespace_processes():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for target in reversed(self.mounts):
            subprocess.run(["umount", "--lazy", target], check=False)
        shutil.rmtree(self.top, ignore_errors=True)


def private_bus(run, services=("org.a11y.Bus.service", "org.gtk.vfs.Daemon.service", "org.gtk.vfs.Metadata.service")):
    """A session bus daemon of the run's own that starts only the named services (by default the
    accessibility bus the test reads the menus through, and GVfs): its address and its process."""
    folder = run.path("services")
    os.makedirs(folder)
    for name in services:
        source = os.path.join("/usr/share/dbus-1/services", name)
        if os.path.exists(source):
            os.symlink(source, os.path.join(folder, name))
    config = run.path("bus.conf")
    with open(config, "w") as out:
        out.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={run.top}</listen>
  <servicedir>{folder}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    # In a session of its own, so that a test that stops it is the only one to let it go on: the kernel
    # continues every stopped process of a process group that becomes orphaned, and the test's group
    # is that of whatever started the run, which may end while the run goes on.
    daemon = run.start(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                       stdout=subprocess.PIPE, text=True, start_new_session=True)
    return daemon.stdout.readline().strip(), daemon


def virtual_display(run, arguments=()):
    """A virtual display of the run's own, started with Xvfb's further `arguments`: its name."""
    read, write = os.pipe()
    run.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", *arguments],
              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise AssertionError("Xvfb gave no display")
        number += chunk
    os.close(read)
    return ":" + number.decode().strip()


def home_environment(home, runtime):
    """A home folder and a runtime folder of a session's own, and its settings in memory only."""
    return dict(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=f"{home}/.config",
                XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
                XDG_STATE_HOME=f"{home}/.local/state", GSETTINGS_BACKEND="memory", LANG="C.UTF-8")


def session(run, home, log):
    """The environment of a private session below `home`, whose Orv logs to `log`; also made the
    environment of this process, which the accessibility bindings read."""
    runtime = run.path("runtime")
    os.makedirs(runtime, mode=0o700)
    environment = dict(os.environ, **home_environment(home, runtime), ORV_APP_LOG=log)
    # The file manager as a person runs it: with GVfs, and talking to the accessibility bus.
    for name in ["NO_AT_BRIDGE", "GIO_USE_VFS"]:
        environment.pop(name, None)
    os.environ.clear()
    os.environ.update(environment)
    return environment


FAILED = "failed:"  # how Orv's log begins the line that tells how an action failed


def log_lines(log):
    """The lines of Orv's log, without blank ones; none while there is no log."""
    try:
        with open(log, encoding="utf-8") as lines:
            return [line.strip() for line in lines if line.strip()]
    except FileNotFoundError:
        return []


def planted_terminal(run, home):
    """The person's terminal, as Orv's own setting below `home` names it: it notes the folder it opens
    in, in the file whose path this returns, so that no terminal of the machine's is needed or opened."""
    opened = run.path("terminal-opened-in")
    terminal = run.path("planted-terminal")
    with open(terminal, "w") as script:
        script.write(f"#!/bin/sh\npwd > '{opened}.next' && mv '{opened}.next' '{opened}'\n")
    os.chmod(terminal, 0o755)
    os.makedirs(os.path.join(home, ".config/orv"))
    with open(os.path.join(home, ".config/orv/settings.ini"), "w") as settings:
        settings.write(f"[terminal]\ncommand={terminal}\n")
    return opened


def terminal_opened_in(opened):
    """The folder the planted terminal opened in, once it has."""
    return wait_until("the planted terminal", lambda: os.path.exists(opened) and open(opened).read().strip())


def logged(log, count):
    """Orv's log lines once there are at least `count`, else None."""
    lines = log_lines(log)
    return lines if len(lines) >= count else None


def clipboard_text(environment, timeout=5):
    """The clipboard's text, as a paste reads it; None where its owner gives none or does not answer
    within `timeout` seconds."""
    try:
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                                env=environment, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout if result.returncode == 0 else None


CROWD = 10000  # files in the crowded folder: their paths together pass 256 KiB, X11's largest single reply


def crowded_folder(folder, count=CROWD):
    """`folder`, made with `count` empty files (and nothing else) in it: their paths, sorted."""
    os.makedirs(folder)
    paths = [os.path.join(folder, f"dosya-{i:05d}.txt") for i in range(count)]
    for path in paths:
        os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
    return paths


def check_paths_read_back(environment, paths, copy=lambda: None):
    """Checks that another program reads the clipboard back whole: `paths`, one a line, in any order;
    `copy`, called before each reading, is to put them there (a file manager that shows a folder's
    files bit by bit selects only those it shows)."""
    def whole():
        copy()
        text = clipboard_text(environment, timeout=10)
        return text if text is not None and sorted(text.split("\n")) == paths else None
    try:
        text = wait_until("the paths on the clipboard", whole, limit=20)
    except AssertionError:
        text = clipboard_text(environment, timeout=10)
    size = len(text.encode()) if text is not None else 0
    check(text is not None and sorted(text.split("\n")) == paths,
          f"another program reads the clipboard back whole: the {len(paths)} paths ({size} bytes read)")


def contains_in_order(names, titles):
    at = 0
    for name in names:
        if at < len(titles) and name == titles[at]:
            at += 1
    return at == len(titles)


class AccessibleScreen:
    """An application's windows on the display, read through its accessibility tree and driven with
    xdotool. A node shows when its state says so, and its box is read on the screen, as GTK 3 and Qt
    keep them; a toolkit that keeps them otherwise answers `showing` and `extents` in its subclass."""

    def __init__(self, display, shots, application_name):
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.display = display
        self.shots = shots
        self.application_name = application_name

    def showing(self, node):
        try:
            return node.get_state_set().contains(self.Atspi.StateType.SHOWING)
        except Exception:
            return False

    def extents(self, node):
        """The node's box on the screen."""
        box = node.get_extents(self.Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, capture_output=True,
                              text=True).stdout

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == self.application_name:
                return app
        return None

    def nodes(self, node, role=None, showing_only=False):
        found = []
        stack = [node]
        while stack:
            current = stack.pop()
            try:
                if showing_only and current is not node and not self.showing(current):
                    continue
                if role is None or current.get_role_name() == role:
                    found.append(current)
                children = [current.get_child_at_index(i) for i in range(current.get_child_count())]
            except Exception:  # a node that went away while it was read
                continue
            stack.extend(reversed([c for c in children if c is not None]))
        return found

    def outermost(self, node, role):
        """The first showing node of `role` below `node`, found without reading what it holds (a
        folder's view of thousands of files); None where there is none."""
        stack = [node]
        while stack:
            current = stack.pop()
            try:
                if current is not node and current.get_role_name() == role and self.showing(current):
                    return current
                children = [current.get_child_at_index(i) for i in range(current.get_child_count())]
            except Exception:  # a node that went away while it was read
                continue
            stack.extend(reversed([c for c in children if c is not None]))
        return None

    def window_geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def name(self, node):
        """What a node reads as. GTK 4.8 names a menu item by its label; GTK 4.18 gives it no name of its
        own, only a relation to the label it is labelled by, whose text then is its name."""
        name = node.get_name()
        if name:
            return name
        for relation in node.get_relation_set():
            if relation.get_relation_type() == self.Atspi.RelationType.LABELLED_BY:
                return "".join(self.Atspi.Text.get_text(relation.get_target(i), 0, -1)
                               for i in range(relation.get_n_targets()))
        return name

    def names(self, items):
        return [self.name(item) for item in items]

    def picture_around(self, name, boxes):
        """The screen around the boxes (x, y, width, height on the screen), as a PNG."""
        left = max(0, min(b[0] for b in boxes) - 8)
        top = max(0, min(b[1] for b in boxes) - 8)
        right = max(b[0] + b[2] for b in boxes) + 8
        bottom = max(b[1] + b[3] for b in boxes) + 8
        os.makedirs(self.shots, exist_ok=True)
        whole = os.path.join(self.shots, name + ".whole.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", whole], check=True)
        target = os.path.join(self.shots, name + ".png")
        subprocess.run(["convert", whole, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                        target], check=True)
        os.remove(whole)
        # Without a compositor or a desktop the display's bare background, and a menu window's margin
        # around its rounded frame, are black: painted over in the desktop's grey from every black corner.
        width, height = right - left, bottom - top
        for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
            pixel = subprocess.run(["convert", target, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                                   capture_output=True, text=True).stdout.strip()
            if pixel.startswith("000000"):
                subprocess.run(["convert", target, "-fill", "#deddda", "-draw", f"color {x},{y} floodfill", target],
                               check=True)
        print(f"picture: {target}", flush=True)


class Gtk3Screen(AccessibleScreen):
    """A GTK 3 application's windows, whose menus are nodes of its windows."""

    def toplevels(self, app, role):
        """The application's windows of `role` ("frame", "window"): its own children, read without
        walking what they hold (a folder of thousands of files is thousands of nodes)."""
        found = []
        for i in range(app.get_child_count()):
            try:
                child = app.get_child_at_index(i)
                if child is not None and child.get_role_name() == role:
                    found.append(child)
            except Exception:  # a window that went away while it was read
                continue
        return found

    def main_window(self, folder_name):
        """The application, and the accessible frame of the window that shows the folder."""
        app = wait_until("the file manager's window", self.application)
        frame = wait_until("the window of the folder", lambda: next(
            (f for f in self.toplevels(app, "frame") if f.get_name().startswith(folder_name) and self.showing(f)),
            None))
        return app, frame

    def click_at(self, x, y, button):
        self.xdotool("mousemove", x, y, "click", button)

    def click(self, node, button):
        x, y, width, height = self.extents(node)
        self.click_at(x + width // 2, y + height // 2, button)

    def open_menus(self, app):
        """The menus that show now, outermost first, each with the items it shows."""
        menus = []
        for window in self.toplevels(app, "window"):
            if not self.showing(window):
                continue
            for menu in self.nodes(window, "menu", showing_only=True):
                items = [i for i in self.nodes(menu, showing_only=True) if i.get_role_name() in
                         ("menu item", "check menu item", "radio menu item", "menu", "separator")
                         and i is not menu and i.get_parent() == menu]
                if items:
                    menus.append((menu, items))
        return menus

    def open_menu(self, app, holding=None):
        """The innermost context menu that shows now (one that holds the item `holding`, when named),
        with its items."""
        def shown():
            menus = self.open_menus(app)
            if holding is not None:
                menus = [m for m in menus if holding in self.names(m[1])]
            return menus[-1] if menus else None
        return wait_until("a context menu" + (f" with {holding!r}" if holding else ""), shown)

    def pick(self, items, name):
        self.click(next(i for i in items if i.get_name() == name), 1)

    def close_menus(self, app):
        def closed():
            if not self.open_menus(app):
                return True
            self.xdotool("key", "Escape")
            return False
        wait_until("the menus to close", closed)

    def picture(self, name, nodes):
        """The screen around the nodes (a window, the items of its open menus), as a PNG."""
        self.picture_around(name, [self.extents(node) for node in nodes])
