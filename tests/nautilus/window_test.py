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
finds nothing of the extension's in the trash; then, in a folder of 10,000 files all selected with
GNOME Files' own Ctrl+A, picks "Yolu kopyala", reads every path back with xclip (more than one X11
reply holds) and finds GNOME Files answering the next right-click. Each menu of a local folder is also
saved as a picture.

Exit status 77 (skipped, with a line saying why) where GNOME Files or the tools are missing, where it
does not run as root, or where no private mount namespace can be made.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import window_support as w  # noqa: E402
from window_support import check, contains_in_order, wait_until  # noqa: E402

WHAT = "the real-window test of the GNOME Files module"
# The extension's menus without the commands that GNOME Files' own menus hold beside them.
TITLES_BACKGROUND = ["Yeni dosya", "Yolu kopyala", "Burada terminal aç"]
TITLES_ITEMS = ["Yolu kopyala", "Burada terminal aç"]
LEFT_OUT = ["Kes", "Şuraya taşı…", "Şuraya kopyala…", "Yapıştır"]
TITLES_KINDS = ["Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)",
                "CSV tablosu", "JSON", "HTML", "Python betiği", "Kabuk betiği"]
# GTK would read the "_" as the mark of a keyboard shortcut.
TEMPLATES = ["Haftalık_rapor.docx", "Not.md", "Sunum.key"]
TEMPLATE_ADDED = "Toplantı_notu.txt"


def outside(args):
    """Checks what the run needs, runs the rest in a private mount namespace, and checks that the
    extensions folder and the user's home folder are as they were."""
    return w.outside(WHAT, ["nautilus", "gio"], [args.extensions_dir], __file__, manager="GNOME Files",
                     laid_over_exists=True)


class Screen(w.AccessibleScreen):
    """GNOME Files' GTK 4 windows: its menus are pop-up windows of their own, and boxes are read within
    the window."""

    def __init__(self, display, shots):
        super().__init__(display, shots, "org.gnome.Nautilus")

    def visible_windows(self, name):
        """The visible windows of this exact name; none is no error."""
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True,
                              text=True).stdout.split()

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

    def menu_at(self, app, x, y):
        """Right-clicks at (x, y) of the screen and returns the context menu that opens, as open_menu
        does. A loaded machine's GTK may drop a click it took before it was ready for it: a right-click
        that opened nothing within five seconds is made again."""
        deadline = time.monotonic() + w.WAIT
        while True:
            self.xdotool("mousemove", x, y, "click", 3)
            try:
                return self.open_menu(app, limit=5)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def menu_of(self, app, window, node):
        """The context menu of a node of `window`, right-clicked in its middle, as menu_at gives it."""
        x0, y0, _, _ = self.window_geometry(window)
        x, y, width, height = self.extents(node)
        return self.menu_at(app, x0 + x + width // 2, y0 + y + height // 2)

    def open_menu(self, app, limit=w.WAIT):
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
        return wait_until("a context menu", shown, limit)

    def pick(self, menu, items, popup, name):
        mx, my, _, _ = self.extents(menu)
        px, py, _, _ = self.window_geometry(popup)
        item = next(i for i in items if self.name(i) == name)
        x, y, width, height = self.extents(item)
        self.xdotool("mousemove", px + x - mx + width // 2, py + y - my + height // 2, "click", 1)

    def picture(self, name, main, popup):
        """The screen around the main window and the menu, as a PNG."""
        self.picture_around(name, [self.window_geometry(main), self.window_geometry(popup)])


def open_new_file_submenu(screen, app, menu, items, popup):
    """Picks "Yeni dosya" in the menu that shows and waits for its submenu: the items shown then. A
    loaded machine's GTK may take the click before the popover is ready for it and drop it: a pick
    that opened nothing within a second is made again."""
    screen.pick(menu, items, popup, "Yeni dosya")
    picked = [time.monotonic()]
    def submenu():
        menu, shown, popup = screen.open_menu(app)
        names = screen.names(shown)
        if "Metin belgesi" in names:
            return shown
        if "Yeni dosya" in names and time.monotonic() - picked[0] > 1.0:
            screen.pick(menu, shown, popup, "Yeni dosya")
            picked[0] = time.monotonic()
        return None
    return wait_until("the Yeni dosya submenu", submenu)


def extensions_own(names):
    """The names that are titles of the extension's commands, in the order shown."""
    titles = set(TITLES_BACKGROUND + TITLES_ITEMS + LEFT_OUT)
    return [name for name in names if name in titles]


def inside(args):
    try:
        run = w.Run("orv-nautilus-", args.outer_namespace)
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    try:
        # The module over GNOME Files' extensions folder, seen in this namespace only.
        run.lay_over(args.extensions_dir, {os.path.basename(args.module): args.module})
        # GNOME Files' home folder, where it keeps its settings and state, with the folder shown and
        # the templates folder: the module finds it in GNOME Files' own XDG data folder, below its
        # home, not the user database's.
        home = run.path("home")
        templates = os.path.join(home, ".local/share/Orv/Templates")
        os.makedirs(templates)
        for name in TEMPLATES:
            open(os.path.join(templates, name), "w").close()
        folder = os.path.join(home, "Belgeler")
        os.makedirs(os.path.join(folder, "Proje"))
        open(os.path.join(folder, "rapor.txt"), "w").close()
        open(os.path.join(folder, "eski.txt"), "w").close()
        crowd = w.crowded_folder(os.path.join(home, "Arsiv"))
        log = run.path("orv", "actions.log")
        # The person's terminal, as Orv's own setting names it: it notes the folder it opens in.
        opened = w.planted_terminal(run, home)

        # The session's: GNOME Files' and that of the services its bus starts (GVfs's trash among them).
        environment = w.session(run, home, log)
        bus, daemon = w.private_bus(run)
        display = run.display = w.virtual_display(run)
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
        menu, items, popup = screen.menu_at(app, *background)
        names = screen.names(items)
        check(extensions_own(names) == TITLES_BACKGROUND,
              f"the background menu shows {TITLES_BACKGROUND} of the extension's, and no Yapıştır: {names}")
        screen.picture("gnome-files-background-menu", window, popup)

        kinds = screen.names(open_new_file_submenu(screen, app, menu, items, popup))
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
            actions = [line for line in w.log_lines(log) if not line.startswith(w.FAILED)]
            return actions if len(actions) >= count else None

        def failures():
            return [line for line in w.log_lines(log) if line.startswith(w.FAILED)]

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
            menu, items, popup = screen.menu_at(app, *background)
            screen.pick(menu, items, popup, "Burada terminal aç")
            wait_until("the menu to close", closed)
            menu, items, popup = screen.menu_at(app, *background)
            open_new_file_submenu(screen, app, menu, items, popup)
            menu, items, popup = screen.open_menu(app)
            screen.pick(menu, items, popup, "Markdown")
            picked = time.monotonic()
            wait_until("the menu to close", closed)
            _, items, _ = screen.menu_at(app, *background)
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
        where = w.terminal_opened_in(opened)
        check(where == folder, f"Orv opened the person's terminal in {folder}: {where}")
        markdown = "Yeni Markdown belgesi.md"
        wait_until(f"{markdown} shown selected", lambda: selected_in_gnome_files(markdown))
        check(os.path.isfile(os.path.join(folder, markdown)), f"Orv made {markdown}, and GNOME Files shows it selected")
        wait_until("the menu to close", closed)

        # A Word document, as GNOME Files' own "New Folder…" makes a folder: made whole, and shown selected.
        menu, items, popup = screen.menu_at(app, *background)
        open_new_file_submenu(screen, app, menu, items, popup)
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
            menu, items, popup = screen.menu_at(app, *background)
            shown = screen.names(open_new_file_submenu(screen, app, menu, items, popup))
            return shown if TEMPLATE_ADDED in shown else None
        kinds = wait_until("the added template in the Yeni dosya submenu", lists_added)
        check(contains_in_order(kinds, TITLES_KINDS + [TEMPLATE_ADDED]),
              f"the next right-click on the same background lists the added {TEMPLATE_ADDED}: {kinds}")
        wait_until("the menu to close", closed)

        # A selected file.
        rapor = screen.cell(frame, "rapor.txt")
        screen.click(window, rapor, 1)
        menu, items, popup = screen.menu_of(app, window, rapor)
        names = screen.names(items)
        check(extensions_own(names) == TITLES_ITEMS,
              f"the menu of the selected file shows {TITLES_ITEMS} of the extension's, and no Kes, Şuraya taşı… "
              f"or Şuraya kopyala…: {names}")
        screen.picture("gnome-files-items-menu", window, popup)
        screen.pick(menu, items, popup, "Yolu kopyala")
        path = os.path.join(folder, "rapor.txt")
        try:
            text = wait_until("the path on the clipboard", lambda: w.clipboard_text(environment) == path and path,
                              limit=10)
        except AssertionError:
            text = w.clipboard_text(environment)
        check(text == path, f"the clipboard holds {path!r}: {text!r}")

        # The trash: no local folder, so nothing of the extension's, on a file or on the background.
        screen.xdotool("key", "ctrl+l")
        screen.xdotool("type", "--delay", "20", "trash:///")
        screen.xdotool("key", "Return")
        trash = wait_until("the trash's window", lambda: next(
            (f for f in screen.nodes(app, "frame") if f.get_name() == "Trash"), None))
        trashed = screen.cell(trash, "eski.txt")
        screen.click(window, trashed, 1)
        _, items, _ = screen.menu_of(app, window, trashed)
        names = screen.names(items)
        ours = set(TITLES_BACKGROUND + TITLES_ITEMS + LEFT_OUT)
        check(names and not ours & set(names), f"the menu of a file in the trash shows nothing of the extension's: {names}")
        wait_until("the menu to close", closed)
        _, items, _ = screen.menu_at(app, *background)
        names = screen.names(items)
        check(names and not ours & set(names), f"the trash's background menu shows nothing of the extension's: {names}")
        wait_until("the menu to close", closed)

        # A crowded folder, every file selected with GNOME Files' own Ctrl+A: another program reads
        # their paths back whole, more than one X11 reply holds, and GNOME Files answers on.
        # Opened in a window of its own, as a second "nautilus FOLDER" does.
        run.start(["nautilus", os.path.dirname(crowd[0])], env=environment, stdout=nautilus_log,
                  stderr=subprocess.STDOUT)
        _, crowded, window = screen.main_window("Arsiv")
        first = screen.cell(crowded, os.path.basename(crowd[0]))
        x0, y0, _, _ = screen.window_geometry(window)
        x, y, width, height = screen.extents(first)
        spot = (x0 + x + width // 2, y0 + y + height // 2)
        screen.click(window, first, 1)
        screen.xdotool("key", "ctrl+a")
        menu, items, popup = screen.menu_of(app, window, first)
        screen.pick(menu, items, popup, "Yolu kopyala")
        wait_until("the menu to close", lambda: not screen.visible_windows("org.gnome.Nautilus"))
        w.check_paths_read_back(environment, crowd)
        # Asked through the display alone, at a spot found before the copy: a GNOME Files that waits on
        # the reader answers no accessibility call either.
        screen.xdotool("mousemove", *spot, "click", 3)
        check(bool(wait_until("GNOME Files' menu after the copy", lambda: screen.visible_windows("org.gnome.Nautilus"),
                              limit=10)), "after the paths were read back, GNOME Files answers the next right-click")
        wait_until("the menu to close", closed)
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        if run.display:
            # What the display showed when the run failed.
            shot = os.path.join(args.screenshots, "gnome-files-failure.png")
            subprocess.run(["import", "-display", run.display, "-window", "root", shot], check=False)
            print(f"picture of the failure: {shot}", flush=True)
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
