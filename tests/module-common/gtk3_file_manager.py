"""The real-window test of a GTK 3 file manager's module (Nemo's, Caja's, Thunar's), one flow for all.

The file manager runs under Xvfb on a private session bus in a Turkish session (LANGUAGE=tr, so that
its own commands read as the extension's do), with the module laid over its system extensions folder
in a private mount namespace. The test right-clicks a folder's background and opens a selected file's
menu, reads the menus through the accessibility tree (the extension's titles exactly, a template's "_"
too, each of the commands the file manager has of its own shown once, as its own), picks "Burada
terminal aç" and finds its action in the log of Orv, which the module launches from the bundle that
holds it, and the terminal Orv's setting names opened in the folder, adds a template and finds it on the next right-click of the same background, and picks
"Yolu kopyala" and reads the clipboard back with xclip; then, in a folder of 10,000 files all selected
with the file manager's own Ctrl+A, picks "Yolu kopyala", reads every path back (more than one X11
reply holds) and finds the file manager answering the next menu key. Each menu is also saved as a
picture.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_support as w  # noqa: E402

KINDS = ["Metin belgesi", "Markdown", "Word belgesi", "Excel tablosu", "Zengin metin (RTF)", "CSV tablosu", "JSON",
         "HTML", "Python betiği", "Kabuk betiği"]
# GTK would read the "_" as the mark of a keyboard shortcut.
TEMPLATES = ["Haftalık_rapor.docx", "Not.md", "Sunum.key"]
TEMPLATE_ADDED = "Toplantı_notu.txt"
ALL_TITLES = ["Kes", "Şuraya taşı…", "Şuraya kopyala…", "Yeni dosya", "Yapıştır", "Yolu kopyala", "Burada terminal aç"]


class FileManager:
    """What differs between the file managers: their name, command and accessible application name,
    the extension's items that their two menus show (in a row, in this order), the titles of the
    commands they have of their own (each shown once, as theirs), what else to lay over, whether the
    modules installed in the extensions folder stay beside the extension's (where the file manager's
    own commands come from modules of its own, as Thunar's custom actions do), and how a file is
    selected: through the view's accessible selection, or, where the view shows its files to the
    accessibility tree as no children (Thunar's icon view), by typing its name into the view, as a
    person can, until the status bar names it."""

    def __init__(self, name, command, application, background_titles, items_titles, own_titles, extra_layover=None,
                 keep_installed_modules=False, selected_by_typing=None):
        self.name = name
        self.command = command
        self.application = application
        self.background_titles = background_titles
        self.items_titles = items_titles
        self.own_titles = own_titles
        self.extra_layover = extra_layover
        self.keep_installed_modules = keep_installed_modules
        # The view's role and the status bar's text for a selected file, where files are selected by typing.
        self.selected_by_typing = selected_by_typing


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True, help="the built module in the extension's bundle")
    parser.add_argument("--extensions-dir", required=True, help="the file manager's system extensions folder")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the menus go")
    parser.add_argument("--description", help="the module's description file (Caja's)")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--outer-namespace", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.module = os.path.realpath(args.module)
    args.screenshots = os.path.abspath(args.screenshots)
    return args


def main(manager, script):
    args = arguments()
    what = f"the real-window test of the {manager.name} module"
    if not args.inside:
        return w.outside(what, [manager.command[0], "gio"], [args.extensions_dir], script)
    run = w.Run(f"orv-{manager.command[0]}-", args.outer_namespace)
    try:
        return inside(manager, args, run)
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        if run.display:
            # What the display showed when the run failed.
            shot = os.path.join(args.screenshots, f"{manager.command[0]}-failure.png")
            os.makedirs(args.screenshots, exist_ok=True)
            subprocess.run(["import", "-display", run.display, "-window", "root", shot], check=False)
            print(f"picture of the failure: {shot}", flush=True)
        with open(run.path("file-manager.log")) as output:
            print(f"{manager.name}'s output:\n" + output.read()[-4000:], flush=True)
        return 1
    finally:
        run.end()


def inside(manager, args, run):
    """The flow, with the built module laid over the file manager's extensions folder; with none
    (`args.module` is None), with what is installed there: the package's install test runs it so."""
    if args.module:
        modules = {}
        if manager.keep_installed_modules and os.path.isdir(args.extensions_dir):
            installed = run.path("installed-modules")
            os.makedirs(installed)
            run.mount("--bind", args.extensions_dir, installed)
            modules = {name: os.path.join(installed, name) for name in os.listdir(installed)}
        modules[os.path.basename(args.module)] = args.module
        run.lay_over(args.extensions_dir, modules)
        if manager.extra_layover:
            manager.extra_layover(run, args)
    # The file manager's home folder, where it keeps its settings and state, with the folder shown and
    # the templates folder, which the module finds in the file manager's own XDG data folder.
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
    # The person's terminal, as Orv's own setting names it: it notes the folder it opens in.
    opened = w.planted_terminal(run, home)
    environment = w.session(run, home, log)
    environment["LANGUAGE"] = "tr"
    bus, _ = w.private_bus(run)
    display = run.display = w.virtual_display(run)
    environment.update(DBUS_SESSION_BUS_ADDRESS=bus, DISPLAY=display, GDK_BACKEND="x11")
    os.environ.update(environment)
    output = open(run.path("file-manager.log"), "w")
    run.start(manager.command + [folder], env=environment, stdout=output, stderr=subprocess.STDOUT)

    import gi
    gi.require_version("Atspi", "2.0")
    screen = w.Gtk3Screen(display, args.screenshots, manager.application)
    app, frame = screen.main_window("Belgeler")
    if manager.selected_by_typing:
        role, _ = manager.selected_by_typing
        view = w.wait_until("the folder's view", lambda: next(iter(screen.nodes(frame, role, showing_only=True)), None))
    else:
        view = w.wait_until("the folder's icons", lambda: next(
            (p for p in screen.nodes(frame, "layered pane", showing_only=True)
             if "rapor.txt" in [p.get_child_at_index(i).get_name() for i in range(p.get_child_count())]), None))
    vx, vy, vw, vh = screen.extents(view)
    # An empty spot of the background, right of the icons, with room below it for the menu.
    background = (vx + vw * 3 // 4, vy + vh // 4)
    prefix = manager.command[0]

    def shows(names, titles, menu):
        at = next((i for i in range(len(names)) if names[i:i + len(titles)] == titles), None)
        w.check(at is not None, f"the {menu} shows the extension's {titles}, in a row: {names}")
        for title in manager.own_titles:
            if title in names:
                w.check(names.count(title) == 1, f"the {menu} shows {title!r} once, as {manager.name}'s own")
        others = [name for name in names[:at] + names[at + len(titles):] if name in ALL_TITLES]
        w.check(all(name in manager.own_titles for name in others),
                f"the {menu} shows nothing more of the extension's: {others} are {manager.name}'s own")

    def picture(name):
        screen.picture(f"{prefix}-{name}", [frame] + [item for _, shown in screen.open_menus(app) for item in shown])

    def open_background():
        screen.close_menus(app)
        screen.click_at(*background, 3)
        return screen.open_menu(app, holding="Yeni dosya")

    _, items = open_background()
    shows(screen.names(items), manager.background_titles, "background menu")
    picture("background-menu")

    def new_file_submenu():
        _, items = open_background()
        screen.pick(items, "Yeni dosya")
        return screen.open_menu(app, holding="Metin belgesi")

    _, kinds = new_file_submenu()
    kind_names = screen.names(kinds)
    w.check(w.contains_in_order(kind_names, KINDS + TEMPLATES) and len(kind_names) == len(KINDS) + 1 + len(TEMPLATES),
            f"the Yeni dosya submenu shows the ten kinds, a separator, then the templates, each title as it is: "
            f"{kind_names}")
    gap = kinds[len(KINDS)]
    w.check(gap.get_role_name() == "separator" or gap.get_name().strip() == "",
            f"the row between the kinds and the templates is a separator or reads as nothing "
            f"({gap.get_role_name()}, {gap.get_name()!r})")
    picture("new-file-submenu")

    # A template added while the folder is shown: the file manager keeps a folder's menu until it is
    # told that the items changed, and then the next right-click on the same background lists it.
    open(os.path.join(templates, TEMPLATE_ADDED), "w").close()
    def lists_added():
        _, shown = new_file_submenu()
        names = screen.names(shown)
        return names if TEMPLATE_ADDED in names else None
    kind_names = w.wait_until("the added template in the Yeni dosya submenu", lists_added)
    w.check(w.contains_in_order(kind_names, KINDS + [TEMPLATE_ADDED]),
            f"the next right-click on the same background lists the added {TEMPLATE_ADDED}: {kind_names}")
    screen.close_menus(app)

    # A selected file, selected through the view's accessible selection or by typing its name, and its
    # menu opened from the keyboard, as a person does with the menu key.
    if manager.selected_by_typing:
        _, selected = manager.selected_by_typing
        screen.click_at(*background, 1)
        screen.xdotool("type", "rapor")
        w.wait_until("the file selected", lambda: any(
            selected in (bar.get_name() or "") for bar in screen.nodes(frame, "status bar", showing_only=True)))
        screen.xdotool("key", "Escape")
    else:
        children = [view.get_child_at_index(i).get_name() for i in range(view.get_child_count())]
        screen.Atspi.Selection.select_child(view, children.index("rapor.txt"))
    screen.close_menus(app)
    screen.xdotool("key", "shift+F10")
    _, items = screen.open_menu(app, holding="Yolu kopyala")
    shows(screen.names(items), manager.items_titles, "menu of the selected file")
    picture("items-menu")
    screen.pick(items, "Yolu kopyala")
    path = os.path.join(folder, "rapor.txt")
    try:
        text = w.wait_until("the path on the clipboard", lambda: w.clipboard_text(environment) == path and path,
                            limit=10)
    except AssertionError:
        text = w.clipboard_text(environment)
    w.check(text == path, f"the clipboard holds {path!r}: {text!r}")

    # Last: Orv is not running, the module launches it from the bundle, it gets the action and opens
    # the person's terminal in the folder.
    _, items = open_background()
    screen.pick(items, "Burada terminal aç")
    terminal = '{"kind":"terminal","path":"' + folder + '"}'
    actions = w.wait_until("Orv's log of the action", lambda: w.logged(log, 1))
    w.check(actions == [terminal], f"Orv, launched from the bundle, received {terminal}: {actions}")
    where = w.terminal_opened_in(opened)
    w.check(where == folder, f"Orv opened the person's terminal in {folder}: {where}")

    # A crowded folder in a window of its own, every file selected with the file manager's own Ctrl+A:
    # another program reads their paths back whole, more than one X11 reply holds, and the file
    # manager answers on.
    screen.close_menus(app)
    run.start(manager.command + [os.path.dirname(crowd[0])], env=environment, stdout=output, stderr=subprocess.STDOUT)
    # Without a window manager nothing gives the new window the keyboard: the test does, and a click
    # on a file gives the view the window's.
    _, crowded = screen.main_window("Arsiv")
    window = w.wait_until("the crowded folder's window on the display", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Arsiv"], capture_output=True, text=True).stdout.split())
    screen.xdotool("windowfocus", "--sync", window[0])
    role = manager.selected_by_typing[0] if manager.selected_by_typing else "layered pane"
    view = w.wait_until("the crowded folder's view", lambda: screen.outermost(crowded, role))
    x, y, _, _ = screen.extents(view)

    def copy():
        # The first file, at the view's corner: a click between files does not give the view the keys.
        screen.close_menus(app)
        screen.click_at(x + 60, y + 50, 1)
        screen.xdotool("key", "ctrl+a")
        screen.xdotool("key", "shift+F10")
        _, items = screen.open_menu(app, holding="Yolu kopyala")
        screen.pick(items, "Yolu kopyala")
    w.check_paths_read_back(environment, crowd, copy)
    screen.close_menus(app)
    screen.xdotool("key", "shift+F10")
    w.check(bool(screen.open_menu(app, holding="Yolu kopyala")),
            f"after the paths were read back, {manager.name} answers the next menu key")

    return 0

