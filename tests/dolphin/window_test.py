#!/usr/bin/python3
"""The extension in a real Dolphin window.

Dolphin runs under Xvfb on a private session bus in a Turkish session (LANGUAGE=tr, so that its own
commands read as the extension's do), with the built plugin in a plugin folder of the run's own named
by QT_PLUGIN_PATH: nothing is installed. Qt's accessibility bridge is switched on
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON) and finds the run's accessibility bus through the display's
AT_SPI_BUS property; Xvfb runs with -noreset, which keeps that property while no client is connected.
Qt 5 leaves popup menus out of the accessibility tree, so the test hears of each menu that shows
through its "showing" event, and reads its items from it.

The test right-clicks the folder's background and a selected folder and finds two different menus
(the container menu, the items menu), each with the extension's titles exactly ("&" too, which Qt reads
as a shortcut's mark) and none of the commands Dolphin shows itself; opens "Yeni dosya" and finds the
kinds and the templates; adds a template and finds it on the next right-click; picks "Yolu kopyala" and
reads the clipboard back with xclip; starts Dolphin again with its own "Kopyala" and "Taşı" switched on
and finds the extension's "Şuraya taşı…" and "Şuraya kopyala…" left out; goes to a folder of 10,000
files from the location bar (Ctrl+L), selects them all with Dolphin's own Ctrl+A, picks "Yolu kopyala",
reads every path back with xclip (more than one X11 reply holds them) and finds that Dolphin answers the
next menu key; goes back, picks "Burada terminal aç" and finds its action in the log of Orv,
which the plugin launches from the bundle that holds it; and Dolphin's output says nothing of the
plugin's file (Plasma 6's Dolphin warns there of metadata that names the plugin otherwise). Items are picked from the keyboard, as a
person does: Qt tells which item each key press reaches. Each menu is also saved as a picture.

Exit status 77 (skipped, with a line saying why) where Dolphin or the tools are missing, where it does
not run as root, or where no private mount namespace can be made (the run keeps what it starts in one
of its own, and ends all of it).
"""
import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import window_support as w  # noqa: E402

KINDS = ["Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)", "CSV tablosu", "JSON",
         "HTML", "Python betiği", "Kabuk betiği"]
# Qt would read the "&" as the mark of a keyboard shortcut.
TEMPLATES = ["Haftalık & aylık.docx", "Not.md", "Sunum.key"]
TEMPLATE_ADDED = "Toplantı & not.txt"
BACKGROUND = ["Yeni dosya", "Yolu kopyala", "Burada terminal aç"]
# Dolphin shows its own "Kes" on a selection, and "Şuraya Kopyala", "Şuraya Taşı" only where a person
# switched them on.
ITEMS = ["Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"]
ALL_TITLES = ["Kes", "Şuraya taşı…", "Şuraya kopyala…", "Yeni dosya", "Yapıştır", "Yolu kopyala", "Burada terminal aç"]
# Dolphin's own, in a Turkish session: each shown once, as Dolphin's.
DOLPHINS_OWN = ["Kes", "Yeni Oluştur", "Burada Uçbirim Aç", "Konumu Kopyala"]
PLUGIN = "liborv-dolphin.so"


class QtScreen(w.AccessibleScreen):
    """A Qt 5 application's windows. Its popup menus are not in the tree: each is heard of through its
    "showing" event and read from there; which item a key press reaches, through its "focused" event.
    The events come in while the accessibility bindings' main context is iterated."""

    def __init__(self, display, shots, application_name):
        super().__init__(display, shots, application_name)
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.menus = []  # the popup menus that showed, in order, while they show
        self.focused = None  # the name of the menu item that a key press reached last
        self.listener = self.Atspi.EventListener.new(self.on_event)
        self.listener.register("object:state-changed:showing")
        self.listener.register("object:state-changed:focused")

    def on_event(self, event):
        try:
            role = event.source.get_role_name()
            if event.type.startswith("object:state-changed:showing") and role == "popup menu":
                self.menus = [m for m in self.menus if m != event.source]
                if event.detail1:
                    self.menus.append(event.source)
            elif event.type.startswith("object:state-changed:focused") and role == "menu item" and event.detail1:
                self.focused = event.source.get_name()
        except Exception:  # a node that went away while it was read
            pass

    def pump(self, seconds=0.1):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.iteration(False):
                pass
            time.sleep(0.01)

    def wait_until(self, what, check, limit=w.WAIT):
        def pumped():
            self.pump(0.05)
            return check()
        return w.wait_until(what, pumped, limit)

    def click_at(self, x, y, button):
        self.xdotool("mousemove", x, y, "click", button)

    def shows(self, menu):
        try:
            states = menu.get_state_set()
            return states.contains(self.Atspi.StateType.SHOWING) and not states.contains(self.Atspi.StateType.DEFUNCT)
        except Exception:  # gone
            return False

    def open_menus(self):
        """The popup menus that show now, in the order they opened (a menu's closing comes as an event
        whose menu is gone already, so each is asked)."""
        self.menus = [menu for menu in self.menus if self.shows(menu)]
        return self.menus

    def items(self, menu):
        """The items the menu shows, separators included, in order: Qt also keeps hidden ones, of no
        size, in a menu."""
        found = []
        for i in range(max(menu.get_child_count(), 0)):
            item = menu.get_child_at_index(i)
            if item is None or item.get_role_name() not in ("menu item", "separator", "menu"):
                continue
            _, _, width, height = self.extents(item)
            if width > 0 and height > 0:
                found.append(item)
        return found

    def open_menu(self, holding):
        """The innermost popup menu that shows now and holds the item named `holding`, with its items
        once Qt has laid them all out."""
        def shown():
            for menu in reversed(self.open_menus()):
                if holding in self.names(self.items(menu)):
                    return menu
            return None
        menu = self.wait_until(f"a menu with {holding!r}", shown)
        self.pump(0.3)
        return menu, self.items(menu)

    def close_menus(self):
        def closed():
            if not self.open_menus():
                return True
            self.xdotool("key", "Escape")
            return False
        self.wait_until("the menus to close", closed)

    def reach(self, name):
        """Moves through the open menu with the arrow keys until the item `name` is reached."""
        self.focused = None
        for _ in range(40):
            self.xdotool("key", "Down")
            self.wait_until("a menu item to be reached", lambda: self.focused is not None, limit=5)
            if self.focused == name:
                return
            self.focused = None
        raise AssertionError(f"{name!r} cannot be reached from the keyboard")

    def pick(self, name):
        self.reach(name)
        self.xdotool("key", "Return")

    def picture(self, name, frame):
        boxes = [self.extents(frame)] + [self.extents(menu) for menu in self.open_menus()]
        self.picture_around(name, boxes)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True, help="the built plugin in the extension's bundle")
    parser.add_argument("--extensions-dir", required=True,
                        help="Dolphin's folder of file item action plugins, below Qt's plugin path")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the menus go")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.module = os.path.realpath(args.module)
    args.screenshots = os.path.abspath(args.screenshots)
    return args


def accessibility_bus(run, environment):
    """The run's accessibility bus, started through its session bus, named on the display's root window
    as Qt's bridge looks for it."""
    reply = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                            "--method", "org.a11y.Bus.GetAddress"], capture_output=True, text=True, env=environment,
                           check=True).stdout.strip()
    address = reply.removeprefix("('").removesuffix("',)")
    subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address], env=environment,
                   check=True)


def turkish_locale(run):
    """Plasma 6's Dolphin shows its own commands in Turkish only in a Turkish locale: LANGUAGE alone
    (with LANG=C.UTF-8), which Dolphin 22.12 follows, leaves it English. The locale is made for the
    run, in a folder of its own (LOCPATH), from the system's locale sources: nothing is installed."""
    folder = run.path("locales")
    os.makedirs(folder)
    subprocess.run(["localedef", "-i", "tr_TR", "-f", "UTF-8", os.path.join(folder, "tr_TR.UTF-8")], check=True,
                   capture_output=True)
    return dict(LOCPATH=folder, LANG="tr_TR.UTF-8")


def inside(args, run):
    # The built plugin in a plugin folder of the run's own; without one (the install test), Dolphin
    # finds the installed plugin in Qt's.
    plugins = run.path("plugins")
    if args.module:
        os.makedirs(os.path.join(plugins, args.extensions_dir))
        os.symlink(args.module, os.path.join(plugins, args.extensions_dir, os.path.basename(args.module)))
    home = run.path("home")
    templates = os.path.join(home, ".local/share/Orv/Templates")
    os.makedirs(templates)
    for name in TEMPLATES:
        open(os.path.join(templates, name), "w").close()
    folder = os.path.join(home, "Belgeler")
    os.makedirs(os.path.join(folder, "Proje"))
    open(os.path.join(folder, "rapor.txt"), "w").close()
    crowd = w.crowded_folder(os.path.join(home, "Arsiv"))
    log = run.path("orv", "actions.log")
    environment = w.session(run, home, log)
    environment.update(LANGUAGE="tr", QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    if args.module:
        environment["QT_PLUGIN_PATH"] = plugins
    if args.extensions_dir.startswith("kf6/"):
        environment.update(turkish_locale(run))
    bus, _ = w.private_bus(run)
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus
    display = run.display = w.virtual_display(run, ["-noreset"])
    environment["DISPLAY"] = display
    os.environ.update(environment)
    accessibility_bus(run, environment)
    output = open(run.path("file-manager.log"), "w")

    import gi
    gi.require_version("Atspi", "2.0")
    screen = QtScreen(display, args.screenshots, "dolphin")
    shown = {}  # Dolphin's process, its window's frame and a spot of the view's background

    def start_dolphin():
        shown["process"] = run.start(["dolphin", folder], env=environment, stdout=output, stderr=subprocess.STDOUT)
        app = screen.wait_until("Dolphin's window", screen.application)
        frame = shown["frame"] = screen.wait_until("the window of the folder", lambda: next(
            (f for f in screen.nodes(app, "frame") if f.get_name().startswith("Belgeler") and screen.showing(f)),
            None))
        # Dolphin 22.12 shows its items as a table's cells, Plasma 6's as a list's items.
        view = screen.wait_until("the folder's items", lambda: next(
            (t for t in screen.nodes(frame) if t.get_role_name() in ("table", "list")
             and "rapor.txt" in [t.get_child_at_index(i).get_name() for i in range(t.get_child_count())]), None))
        # Dolphin warns in its window that it runs as root, as the test does; the warning is closed, as
        # a person would, so that the pictures show the folder alone.
        warning = screen.wait_until("Dolphin's warning about running as root", lambda: next(
            (b for b in screen.nodes(frame) if b.get_role_name() in ("push button", "button")
             and b.get_name() == "Kapat" and screen.extents(b)[2] > 0),
            None), limit=5) if os.geteuid() == 0 else None
        if warning:
            x, y, width, height = screen.extents(warning)
            screen.click_at(x + width // 2, y + height // 2, 1)
            screen.pump(1)
        # Dolphin's view does not tell where its items went when the window's warning pushed them down
        # or its closing pulled them up, so items are selected as a person does from the keyboard (by
        # typing the start of a name), and their menu is opened with the menu key; the background is
        # clicked low in the view, where no item is, whatever the view shows above.
        vx, vy, vw, vh = screen.extents(view)
        shown["background"] = (vx + vw // 2, vy + vh * 3 // 4)

    def go_to(path):
        """Shows the folder `path` in the window, typed into Dolphin's location bar as a person does."""
        screen.close_menus()
        screen.xdotool("key", "ctrl+l")
        screen.pump(0.3)
        screen.xdotool("key", "ctrl+a")
        screen.xdotool("type", "--delay", "10", path)
        screen.xdotool("key", "Return")
        name = os.path.basename(path)
        screen.wait_until(f"the window of {name}", lambda: shown["frame"].get_name().startswith(name))
        screen.pump(0.5)

    def quit_dolphin():
        shown["process"].terminate()
        shown["process"].wait(timeout=w.WAIT)
        screen.wait_until("Dolphin to be gone", lambda: screen.application() is None)

    start_dolphin()

    def select(name):
        screen.close_menus()
        screen.click_at(*shown["background"], 1)
        screen.pump(0.3)
        screen.xdotool("type", "--delay", "50", name)
        screen.pump(0.5)
        screen.xdotool("key", "Menu")
        return screen.open_menu("Yolu kopyala")

    def shows(names, titles, menu):
        at = next((i for i in range(len(names)) if names[i:i + len(titles)] == titles), None)
        w.check(at is not None, f"the {menu} shows the extension's {titles}, in a row: {names}")
        for title in DOLPHINS_OWN:
            if title in names:
                w.check(names.count(title) == 1, f"the {menu} shows {title!r} once, as Dolphin's own")
        others = [name for name in names[:at] + names[at + len(titles):] if name in ALL_TITLES]
        w.check(all(name in DOLPHINS_OWN for name in others),
                f"the {menu} shows nothing more of the extension's: {others} are Dolphin's own")

    def right_click(x, y, holding):
        screen.close_menus()
        screen.click_at(x, y, 3)
        return screen.open_menu(holding)

    def open_background():
        return right_click(*shown["background"], "Yolu kopyala")

    _, items = open_background()
    background_names = screen.names(items)
    shows(background_names, BACKGROUND, "background menu")
    screen.picture("dolphin-background-menu", shown["frame"])

    def new_file_submenu():
        open_background()
        screen.reach("Yeni dosya")
        screen.xdotool("key", "Right")
        return screen.open_menu("Metin belgesi")

    _, kinds = new_file_submenu()
    kind_names = screen.names(kinds)
    w.check(kind_names == KINDS + [""] + TEMPLATES and kinds[len(KINDS)].get_role_name() == "separator",
            f"the Yeni dosya submenu shows the ten kinds, a separator, then the templates, each title as it is: "
            f"{kind_names}")
    screen.picture("dolphin-new-file-submenu", shown["frame"])

    # Dolphin asks for the menu anew on every right-click: the next one lists a template added now.
    open(os.path.join(templates, TEMPLATE_ADDED), "w").close()
    def lists_added():
        _, shown = new_file_submenu()
        names = screen.names(shown)
        return names if TEMPLATE_ADDED in names else None
    kind_names = screen.wait_until("the added template in the Yeni dosya submenu", lists_added)
    w.check(w.contains_in_order(kind_names, KINDS + [TEMPLATE_ADDED]),
            f"the next right-click on the same background lists the added {TEMPLATE_ADDED}: {kind_names}")
    screen.close_menus()

    # A selected folder is handed to the plugin as the background's folder is: the window's location
    # bar tells them apart.
    _, items = select("Proje")
    folder_names = screen.names(items)
    shows(folder_names, ITEMS, "menu of the selected folder")
    w.check("Yeni dosya" not in folder_names and folder_names != background_names,
            "the selected folder's menu is not the background's")

    _, items = select("rapor")
    shows(screen.names(items), ITEMS, "menu of the selected file")
    screen.picture("dolphin-items-menu", shown["frame"])
    screen.pick("Yolu kopyala")
    path = os.path.join(folder, "rapor.txt")
    try:
        text = w.wait_until("the path on the clipboard", lambda: w.clipboard_text(environment) == path and path,
                            limit=10)
    except AssertionError:
        text = w.clipboard_text(environment)
    w.check(text == path, f"the clipboard holds {path!r}: {text!r}")

    # Where a person switched on Dolphin's own "Kopyala" and "Taşı" submenus (Dolphin reads its
    # settings when it starts), the extension's "Şuraya taşı…" and "Şuraya kopyala…" are left out.
    quit_dolphin()
    with open(os.path.join(home, ".config", "dolphinrc"), "a") as settings:
        settings.write("\n[ContextMenu]\nShowCopyMoveMenu=true\n")
    start_dolphin()
    _, items = select("rapor")
    names = screen.names(items)
    shows(names, ["Yolu kopyala", "Burada terminal aç"], "menu of the selected file with Dolphin's Copy To and Move To")
    # "Kopyala" twice: Dolphin's copy to the clipboard, and its submenu that copies to a folder.
    w.check(names.count("Kopyala") == 2 and names.count("Taşı") == 1,
            f"Dolphin shows its own Kopyala and Taşı submenus: {names}")
    screen.close_menus()

    # A crowded folder, every file selected with Dolphin's own Ctrl+A: another program reads their paths
    # back whole, more than one X11 reply holds, and Dolphin answers on. Its view is found where the
    # first folder's was, in the same window: reading the names of 10,000 items through the
    # accessibility bus would take longer than the test may.
    go_to(os.path.dirname(crowd[0]))

    # Dolphin gives its view the keys once the location bar took a folder: a click there could open a file.
    def copy_crowd():
        screen.close_menus()
        screen.xdotool("key", "ctrl+a")
        screen.xdotool("key", "Menu")
        screen.open_menu("Yolu kopyala")
        screen.pick("Yolu kopyala")
    w.check_paths_read_back(environment, crowd, copy_crowd)
    screen.close_menus()
    screen.xdotool("key", "Menu")
    w.check(bool(screen.open_menu("Yolu kopyala")), "after the paths were read back, Dolphin answers the next menu key")
    go_to(folder)

    # Last, as Orv opens a terminal over the window: Orv is not running, the plugin launches it from
    # the bundle, and it gets the action.
    open_background()
    screen.pick("Burada terminal aç")
    terminal = '{"kind":"terminal","path":"' + folder + '"}'
    # Where no terminal is installed, Orv adds a line that says so: only the action counts here.
    lines = w.wait_until("Orv's log of the action", lambda: w.logged(log, 1))
    actions = [line for line in lines if not line.startswith(w.FAILED)]
    w.check(actions == [terminal], f"Orv, launched from the bundle, received {terminal}: {lines}")
    with open(run.path("file-manager.log")) as said:
        told = [line.strip() for line in said if PLUGIN in line]
    w.check(not told, f"Dolphin's output says nothing of {PLUGIN}: {told}")
    return 0


def main():
    args = arguments()
    what = "the real-window test of the Dolphin plugin"
    if not args.inside:
        return w.outside(what, ["dolphin", "gdbus", "xprop"], [], __file__, manager="Dolphin")
    run = w.Run("orv-dolphin-", args.outer_namespace)
    try:
        return inside(args, run)
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        if run.display:
            shot = os.path.join(args.screenshots, "dolphin-failure.png")
            os.makedirs(args.screenshots, exist_ok=True)
            subprocess.run(["import", "-display", run.display, "-window", "root", shot], check=False)
            print(f"picture of the failure: {shot}", flush=True)
        with open(run.path("file-manager.log")) as output:
            print("Dolphin's output:\n" + output.read()[-4000:], flush=True)
        return 1
    finally:
        run.end()


if __name__ == "__main__":
    sys.exit(main())
