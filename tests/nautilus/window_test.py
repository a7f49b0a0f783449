#!/usr/bin/python3
"""The extension in a real GNOME Files window.

GNOME Files runs under Xvfb on a private session bus, with the module laid over its system
extensions folder in a private mount namespace, so that the folder outside stays as it was. The
test right-clicks a folder's background and a selected file with xdotool, reads the menus that GNOME
Files shows through its accessibility tree (the extension's titles exactly, a template's "_" too,
without the commands GNOME Files has of its own, and a separator row that reads as nothing), stops
the session bus daemon, picks "Burada terminal aç" and "Yeni dosya" › "Markdown" and finds GNOME Files
answering the next right-click, then lets the daemon go on and waits for both actions, in that order,
in the log of Orv, which the module launches from the bundle that holds it, and for the terminal
Orv's setting names and the new file, shown selected; makes a Word document the same way; adds a template and finds it on the next
right-click of the same background, picks "Yolu kopyala" and reads the clipboard back with xclip, and
finds nothing of the extension's in the trash. Each menu of a local folder is also saved as a
picture.

Exit status 77 (skipped, with a line saying why) where GNOME Files or the tools are missing, where it
does not run as root, or where no private mount namespace can be made.
"""
import argparse
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
# The extension's menus without the commands that GNOME Files' own menus hold beside them.
TITLES_BACKGROUND = ["Yeni dosya", "Yolu kopyala", "Burada terminal aç"]
TITLES_ITEMS = ["Yolu kopyala", "Burada terminal aç"]
LEFT_OUT = ["Kes", "Şuraya taşı…", "Şuraya kopyala…", "Yapıştır"]
TITLES_KINDS = ["Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)",
                "CSV tablosu", "JSON", "HTML", "Python betiği", "Kabuk betiği"]
# GTK would read the "_" as the mark of a keyboard shortcut.
TEMPLATES = ["Haftalık_rapor.docx", "Not.md", "Sunum.key"]
TEMPLATE_ADDED = "Toplantı_notu.txt"
TOOLS = ["nautilus", "gio", "Xvfb", "xdotool", "xclip", "import", "convert", "dbus-daemon", "unshare", "mount"]
WAIT = 30.0  # seconds; only a broken run waits this long


def skip(reason):
    print(f"SKIPPED: the real-window test of the GNOME Files module: {reason}", flush=True)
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


def outside(args):
    """Checks what the run needs, runs the rest in a private mount namespace, and checks that the
    extensions folder and the user's home folder are as they were."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        skip("GNOME Files or its test tools are not installed (missing: " + ", ".join(missing) + ")")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError) as error:
        skip(f"the accessibility bindings are not installed ({error})")
    if os.geteuid() != 0:
        skip("laying the module over GNOME Files' system extensions folder needs root (a private mount namespace)")
    if not os.path.isdir(args.extensions_dir):
        skip(f"GNOME Files' extensions folder {args.extensions_dir} does not exist")

    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        skip(f"no private mount namespace can be made here ({probe.stderr.strip()})")

    home = pwd.getpwuid(os.getuid()).pw_dir
    before = (sorted(os.listdir(args.extensions_dir)), sorted(os.listdir(home)))
    command = ["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(__file__),
               "--inside", "--outer-namespace", os.readlink("/proc/self/ns/mnt")] + sys.argv[1:]
    status = subprocess.call(command)
    after = (sorted(os.listdir(args.extensions_dir)), sorted(os.listdir(home)))
    if after != before:
        print(f"FAILED: the run changed {args.extensions_dir} or {home}: {before} became {after}", flush=True)
        return 1
    return status


class Run:
    """Everything the run starts inside the namespace, ended in reverse order."""

    def __init__(self, args):
        self.args = args
        self.top = tempfile.mkdtemp(prefix="orv-nautilus-")
        self.processes = []
        self.mounts = []

    def path(self, *parts):
        return os.path.join(self.top, *parts)

    def mount(self, *arguments):
        subprocess.run(["mount"] + list(arguments), check=True)
        self.mounts.append(arguments[-1])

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
        # What the bus started for GNOME Files (GVfs, the accessibility bus) and the Orv that the
        # module launched run in this namespace only: end each of them by its id.
        mine = os.readlink("/proc/self/ns/mnt")
        for pid in [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]:
            if pid == os.getpid():
                continue
            try:
                if os.readlink(f"/proc/{pid}/ns/mnt") == mine:
                    os.kill(pid, signal.SIGTERM)
            except (FileNotFoundError, ProcessLookupError, PermissionError):
                pass
        for target in reversed(self.mounts):
            subprocess.run(["umount", "--lazy", target], check=False)
        shutil.rmtree(self.top, ignore_errors=True)


def private_bus(run):
    services = run.path("services")
    os.makedirs(services)
    # Only what GNOME Files needs here: the accessibility bus the test reads the menus through, and
    # GVfs. No indexer, portal or keyring starts.
    for name in ["org.a11y.Bus.service", "org.gtk.vfs.Daemon.service", "org.gtk.vfs.Metadata.service"]:
        source = os.path.join("/usr/share/dbus-1/services", name)
        if os.path.exists(source):
            os.symlink(source, os.path.join(services, name))
    config = run.path("bus.conf")
    with open(config, "w") as out:
        out.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={run.top}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    daemon = run.start(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                       stdout=subprocess.PIPE, text=True)
    return daemon.stdout.readline().strip(), daemon


def virtual_display(run):
    read, write = os.pipe()
    run.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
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


def lay_over_extensions_folder(run):
    """The module over GNOME Files' extensions folder, seen in this namespace only."""
    extensions = run.path("extensions")
    os.makedirs(extensions)
    os.symlink(run.args.module, os.path.join(extensions, os.path.basename(run.args.module)))
    run.mount("--bind", extensions, run.args.extensions_dir)


class Screen:
    """GNOME Files' windows, read through its accessibility tree and driven with xdotool."""

    def __init__(self, display, shots):
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.display = display
        self.shots = shots

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, capture_output=True,
                              text=True).stdout

    def visible_windows(self, name):
        """The visible windows of this exact name; none is no error."""
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True,
                              text=True).stdout.split()

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "org.gnome.Nautilus":
                return app
        return None

    def nodes(self, node, role=None):
        found = []
        stack = [node]
        while stack:
            current = stack.pop()
            try:
                if role is None or current.get_role_name() == role:
                    found.append(current)
                children = [current.get_child_at_index(i) for i in range(current.get_child_count())]
            except Exception:  # a node that went away while it was read
                continue
            stack.extend(reversed([c for c in children if c is not None]))
        return found

    def showing(self, node):
        """Whether the node takes room in its window: GTK 4 keeps the accessible objects of hidden
        widgets, and sets their states only partly."""
        try:
            _, _, width, height = self.extents(node)
            return width > 0 and height > 0
        except Exception:
            return False

    def extents(self, node):
        box = node.get_extents(self.Atspi.CoordType.WINDOW)
        return box.x, box.y, box.width, box.height

    def window_geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def main_window(self, folder_name):
        app = wait_until("GNOME Files' window", self.application)
        frame = wait_until("the window of the folder", lambda: next(
            (f for f in self.nodes(app, "frame") if f.get_name() == folder_name and self.showing(f)), None))
        window = wait_until("the window on the display", lambda: self.visible_windows(folder_name))[0]
        return app, frame, window

    def cell(self, frame, name):
        return wait_until(f"the icon of {name}", lambda: next(
            (c for c in self.nodes(frame, "table cell") if c.get_name() == name and self.showing(c)), None))

    def click(self, window, node, button):
        x0, y0, _, _ = self.window_geometry(window)
        x, y, width, height = self.extents(node)
        self.xdotool("mousemove", x0 + x + width // 2, y0 + y + height // 2, "click", button)

    def open_menu(self, app):
        """The context menu that shows now: its node, its items and its window on the display (a
        pop-up window of its own, of exactly the menu's size)."""
        def shown():
            popups = {}
            for window in self.visible_windows("org.gnome.Nautilus"):
                popups[self.window_geometry(window)[2:]] = window
            for menu in self.nodes(app, "menu"):
                if not self.showing(menu) or self.extents(menu)[2:] not in popups:
                    continue
                items = [i for i in self.nodes(menu, "menu item") if self.showing(i)]
                if items:
                    return menu, items, popups[self.extents(menu)[2:]]
            return None
        return wait_until("a context menu", shown)

    def names(self, items):
        return [item.get_name() for item in items]

    def pick(self, menu, items, popup, name):
        mx, my, _, _ = self.extents(menu)
        px, py, _, _ = self.window_geometry(popup)
        item = next(i for i in items if i.get_name() == name)
        x, y, width, height = self.extents(item)
        self.xdotool("mousemove", px + x - mx + width // 2, py + y - my + height // 2, "click", 1)

    def picture(self, name, main, popup):
        """The screen around the main window and the menu, as a PNG."""
        boxes = [self.window_geometry(main), self.window_geometry(popup)]
        left = max(0, min(b[0] for b in boxes) - 8)
        top = max(0, min(b[1] for b in boxes) - 8)
        right = max(b[0] + b[2] for b in boxes) + 8
        bottom = max(b[1] + b[3] for b in boxes) + 8
        whole = os.path.join(self.shots, name + ".whole.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", whole], check=True)
        target = os.path.join(self.shots, name + ".png")
        subprocess.run(["convert", whole, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                        target], check=True)
        os.remove(whole)
        # Without a compositor the display's bare background, and the menu window's margin around its
        # rounded frame, are black: painted over in the desktop's grey from every black corner.
        width, height = right - left, bottom - top
        for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
            pixel = subprocess.run(["convert", target, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                                   capture_output=True, text=True).stdout.strip()
            if pixel.startswith("000000"):
                subprocess.run(["convert", target, "-fill", "#deddda", "-draw", f"color {x},{y} floodfill",
                                target], check=True)
        print(f"picture: {target}", flush=True)


def extensions_own(names):
    """The names that are titles of the extension's commands, in the order shown."""
    titles = set(TITLES_BACKGROUND + TITLES_ITEMS + LEFT_OUT)
    return [name for name in names if name in titles]


def contains_in_order(names, titles):
    at = 0
    for name in names:
        if at < len(titles) and name == titles[at]:
            at += 1
    return at == len(titles)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print(f"ok: {message}", flush=True)


def inside(args):
    # Everything below lays mounts and, at its end, ends every process of its own mount namespace:
    # only in a namespace of its own.
    if os.readlink("/proc/self/ns/mnt") == args.outer_namespace:
        print("FAILED: no private mount namespace", flush=True)
        return 1
    run = Run(args)
    try:
        lay_over_extensions_folder(run)
        # GNOME Files' home folder, where it keeps its settings and state, with the folder shown and
        # the templates folder: the module finds it below GNOME Files' own home, not the user
        # database's.
        home = run.path("home")
        templates = os.path.join(home, "Library/Application Support/Orv/Templates")
        os.makedirs(templates)
        for name in TEMPLATES:
            open(os.path.join(templates, name), "w").close()
        folder = os.path.join(home, "Belgeler")
        os.makedirs(os.path.join(folder, "Proje"))
        open(os.path.join(folder, "rapor.txt"), "w").close()
        open(os.path.join(folder, "eski.txt"), "w").close()
        runtime = run.path("runtime")
        os.makedirs(runtime, mode=0o700)
        log = run.path("orv", "actions.log")
        # The person's terminal, as Orv's own setting names it: it notes the folder it opens in.
        opened = run.path("terminal-opened-in")
        terminal = run.path("planted-terminal")
        with open(terminal, "w") as script:
            script.write(f"#!/bin/sh\npwd > '{opened}.next' && mv '{opened}.next' '{opened}'\n")
        os.chmod(terminal, 0o755)
        os.makedirs(os.path.join(home, ".config/orv"))
        with open(os.path.join(home, ".config/orv/settings.ini"), "w") as settings:
            settings.write(f"[terminal]\ncommand={terminal}\n")

        # The session's: GNOME Files' and that of the services its bus starts (GVfs's trash among them).
        environment = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=f"{home}/.config",
                           XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
                           XDG_STATE_HOME=f"{home}/.local/state", GSETTINGS_BACKEND="memory",
                           ORV_APP_LOG=log, LANG="C.UTF-8")
        # GNOME Files as a person runs it: with GVfs, and talking to the accessibility bus.
        for name in ["NO_AT_BRIDGE", "GIO_USE_VFS"]:
            environment.pop(name, None)
        os.environ.clear()
        os.environ.update(environment)
        bus, daemon = private_bus(run)
        display = virtual_display(run)
        environment.update(DBUS_SESSION_BUS_ADDRESS=bus, DISPLAY=display, GDK_BACKEND="x11")
        os.environ.update(environment)
        subprocess.run(["gio", "trash", os.path.join(folder, "eski.txt")], env=environment, check=True)
        nautilus_log = open(run.path("nautilus.log"), "w")
        run.start(["nautilus", folder], env=environment, stdout=nautilus_log, stderr=subprocess.STDOUT)

        import gi
        gi.require_version("Atspi", "2.0")
        os.makedirs(args.screenshots, exist_ok=True)
        screen = Screen(display, args.screenshots)
        app, frame, window = screen.main_window("Belgeler")
        grid = wait_until("the folder's icons", lambda: next(
            (g for g in screen.nodes(frame, "table") if screen.showing(g)), None))
        screen.cell(frame, "rapor.txt")

        # The folder's background.
        gx, gy, gw, gh = screen.extents(grid)
        wx, wy, _, _ = screen.window_geometry(window)
        # An empty spot of the background, with room below it for the menu.
        background = (wx + gx + gw // 2, wy + gy + gh // 3)
        screen.xdotool("mousemove", *background, "click", 3)
        menu, items, popup = screen.open_menu(app)
        names = screen.names(items)
        check(extensions_own(names) == TITLES_BACKGROUND,
              f"the background menu shows {TITLES_BACKGROUND} of the extension's, and no Yapıştır: {names}")
        screen.picture("gnome-files-background-menu", window, popup)

        screen.pick(menu, items, popup, "Yeni dosya")
        def submenu():
            _, shown, _ = screen.open_menu(app)
            return shown if "Metin belgesi" in screen.names(shown) else None
        kinds = screen.names(wait_until("the Yeni dosya submenu", submenu))
        check(contains_in_order(kinds, TITLES_KINDS + TEMPLATES),
              f"the Yeni dosya submenu shows the ten kinds, then the templates, each title as it is: {kinds}")
        gap = kinds[kinds.index(TITLES_KINDS[-1]) + 1]
        check(gap.strip() == "" and "GtkModelButton" not in kinds,
              f"the row between the kinds and the templates reads as nothing ({gap!r}): {kinds}")
        menu, items, popup = screen.open_menu(app)
        screen.picture("gnome-files-new-file-submenu", window, popup)

        # Escape leaves a submenu, then the menu.
        def closed():
            if not screen.visible_windows("org.gnome.Nautilus"):
                return True
            screen.xdotool("key", "Escape")
            return False
        wait_until("the menu to close", closed)

        # The actions Orv received, without the lines that tell how one failed.
        def logged(count):
            try:
                with open(log) as lines:
                    actions = [line.strip() for line in lines if line.strip() and not line.startswith("failed:")]
            except FileNotFoundError:
                return None
            return actions if len(actions) >= count else None

        def failures():
            try:
                with open(log) as lines:
                    return [line.strip() for line in lines if line.startswith("failed:")]
            except FileNotFoundError:
                return []

        def selected_in_gnome_files(name):
            """The file's icon in a window of the folder, once GNOME Files shows it selected."""
            selected = screen.Atspi.StateType.SELECTED
            for shown in screen.nodes(app, "table cell"):
                try:
                    # GNOME Files 43 selects the grid's cell that holds the named one.
                    if shown.get_name() == name and screen.showing(shown) and any(
                            node.get_state_set().contains(selected) for node in (shown, shown.get_parent())):
                        return shown
                except Exception:  # a node that went away while it was read
                    continue
            return None

        # The session bus daemon stops answering, as a hung or overloaded one does, while Orv is not
        # running: each pick returns to GNOME Files at once, and it answers the next right-click.
        # Once the daemon goes on, Orv, which the module launches from the bundle, gets both actions,
        # in the order they were picked.
        daemon.send_signal(signal.SIGSTOP)
        try:
            screen.xdotool("mousemove", *background, "click", 3)
            menu, items, popup = screen.open_menu(app)
            screen.pick(menu, items, popup, "Burada terminal aç")
            wait_until("the menu to close", closed)
            screen.xdotool("mousemove", *background, "click", 3)
            menu, items, popup = screen.open_menu(app)
            screen.pick(menu, items, popup, "Yeni dosya")
            wait_until("the Yeni dosya submenu", submenu)
            menu, items, popup = screen.open_menu(app)
            screen.pick(menu, items, popup, "Markdown")
            picked = time.monotonic()
            wait_until("the menu to close", closed)
            screen.xdotool("mousemove", *background, "click", 3)
            _, items, _ = screen.open_menu(app)
            answered = time.monotonic() - picked
            check(answered < 5 and "Burada terminal aç" in screen.names(items),
                  f"with the bus daemon stopped, GNOME Files answers the next right-click ({answered:.1f} s)")
            wait_until("the menu to close", closed)
            check(logged(1) is None, "nothing reaches Orv while the daemon is stopped")
        finally:
            daemon.send_signal(signal.SIGCONT)
        terminal = '{"kind":"terminal","path":"' + folder + '"}'
        new_file = '{"kind":"newFile","path":"' + folder + '","fileKind":1}'
        actions = wait_until("Orv's log of both actions", lambda: logged(2))
        check(actions == [terminal, new_file],
              f"once the daemon goes on, Orv, launched from the bundle, received {terminal} then {new_file}: {actions}")
        # Orv carries them out: the person's terminal opens in the folder, and the new file is made
        # there and shown selected in GNOME Files.
        where = wait_until("the planted terminal", lambda: os.path.exists(opened) and open(opened).read().strip())
        check(where == folder, f"Orv opened the person's terminal in {folder}: {where}")
        markdown = "Yeni Markdown belgesi.md"
        wait_until(f"{markdown} shown selected", lambda: selected_in_gnome_files(markdown))
        check(os.path.isfile(os.path.join(folder, markdown)), f"Orv made {markdown}, and GNOME Files shows it selected")
        wait_until("the menu to close", closed)

        # A Word document, as GNOME Files' own "New Folder…" makes a folder: made whole, and shown selected.
        screen.xdotool("mousemove", *background, "click", 3)
        menu, items, popup = screen.open_menu(app)
        screen.pick(menu, items, popup, "Yeni dosya")
        wait_until("the Yeni dosya submenu", submenu)
        menu, items, popup = screen.open_menu(app)
        screen.pick(menu, items, popup, "Word belgesi")
        word = "Yeni Word belgesi.docx"
        wait_until(f"{word} shown selected", lambda: selected_in_gnome_files(word))
        with open(os.path.join(folder, word), "rb") as document:
            check(document.read(2) == b"PK", f"Orv made {word}, an Office package, and GNOME Files shows it selected")
        check(failures() == [], f"no action failed: {failures()}")

        # A template added while the folder is shown: GNOME Files keeps a folder's menu until it is
        # told that the items changed, and then the next right-click on the same background lists it.
        open(os.path.join(templates, TEMPLATE_ADDED), "w").close()
        def lists_added():
            wait_until("the menu to close", closed)
            screen.xdotool("mousemove", *background, "click", 3)
            menu, items, popup = screen.open_menu(app)
            screen.pick(menu, items, popup, "Yeni dosya")
            shown = screen.names(wait_until("the Yeni dosya submenu", submenu))
            return shown if TEMPLATE_ADDED in shown else None
        kinds = wait_until("the added template in the Yeni dosya submenu", lists_added)
        check(contains_in_order(kinds, TITLES_KINDS + [TEMPLATE_ADDED]),
              f"the next right-click on the same background lists the added {TEMPLATE_ADDED}: {kinds}")
        wait_until("the menu to close", closed)

        # A selected file.
        rapor = screen.cell(frame, "rapor.txt")
        screen.click(window, rapor, 1)
        screen.click(window, rapor, 3)
        menu, items, popup = screen.open_menu(app)
        names = screen.names(items)
        check(extensions_own(names) == TITLES_ITEMS,
              f"the menu of the selected file shows {TITLES_ITEMS} of the extension's, and no Kes, Şuraya taşı… "
              f"or Şuraya kopyala…: {names}")
        screen.picture("gnome-files-items-menu", window, popup)
        screen.pick(menu, items, popup, "Yolu kopyala")
        path = os.path.join(folder, "rapor.txt")
        def clipboard():
            try:
                result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                                        env=environment, timeout=5)
            except subprocess.TimeoutExpired:
                return None  # an owner that does not answer: what a paste would see
            return result.stdout if result.returncode == 0 else None
        try:
            text = wait_until("the path on the clipboard", lambda: clipboard() == path and path, limit=10)
        except AssertionError:
            text = clipboard()
        check(text == path, f"the clipboard holds {path!r}: {text!r}")

        # The trash: no local folder, so nothing of the extension's, on a file or on the background.
        screen.xdotool("key", "ctrl+l")
        screen.xdotool("type", "--delay", "20", "trash:///")
        screen.xdotool("key", "Return")
        trash = wait_until("the trash's window", lambda: next(
            (f for f in screen.nodes(app, "frame") if f.get_name() == "Trash"), None))
        trashed = screen.cell(trash, "eski.txt")
        screen.click(window, trashed, 1)
        screen.click(window, trashed, 3)
        _, items, _ = screen.open_menu(app)
        names = screen.names(items)
        ours = set(TITLES_BACKGROUND + TITLES_ITEMS + LEFT_OUT)
        check(names and not ours & set(names), f"the menu of a file in the trash shows nothing of the extension's: {names}")
        wait_until("the menu to close", closed)
        screen.xdotool("mousemove", *background, "click", 3)
        _, items, _ = screen.open_menu(app)
        names = screen.names(items)
        check(names and not ours & set(names), f"the trash's background menu shows nothing of the extension's: {names}")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        with open(run.path("nautilus.log")) as output:
            print("GNOME Files' output:\n" + output.read()[-4000:], flush=True)
        return 1
    finally:
        run.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True, help="the built module in the extension's bundle")
    parser.add_argument("--extensions-dir", required=True, help="GNOME Files' system extensions folder")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the menus go")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.module = os.path.realpath(args.module)
    args.screenshots = os.path.abspath(args.screenshots)
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())
