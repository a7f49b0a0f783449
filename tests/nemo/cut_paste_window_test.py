#!/usr/bin/python3
"""Kes and Yapıştır in a real Nemo window, where a person has switched Nemo's own Cut and Paste off.

Nemo then shows the extension's "Kes" on a selection and "Yapıştır" on a background. The test cuts a
file, opens a folder beside it and pastes there: Orv, which the module launches from the bundle, asks
the module on Nemo's own bus connection what each post was picked with, and moves the file.

Exit status 77 (skipped, with a line saying why) where Nemo or the tools are missing, where it does
not run as root, or where no private mount namespace can be made.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import gtk3_file_manager as flow  # noqa: E402
import window_support as w  # noqa: E402

WHAT = "the real-window test of Kes and Yapıştır in the Nemo module"


def inside(args, run):
    run.lay_over(args.extensions_dir, {os.path.basename(args.module): args.module})
    home = run.path("home")
    folder = os.path.join(home, "Belgeler")
    os.makedirs(os.path.join(folder, "Proje"))
    with open(os.path.join(folder, "rapor.txt"), "w") as report:
        report.write("rapor")
    log = run.path("orv", "actions.log")
    environment = w.session(run, home, log)
    environment["LANGUAGE"] = "tr"
    # Nemo's settings in a key file of the session's own, with its Cut and Paste switched off, as
    # Preferences › Context Menus does.
    settings = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(settings)
    with open(os.path.join(settings, "keyfile"), "w") as keyfile:
        keyfile.write("[org/nemo/preferences/menu-config]\nselection-menu-cut=false\nbackground-menu-paste=false\n")
    environment["GSETTINGS_BACKEND"] = "keyfile"
    bus, _ = w.private_bus(run)
    display = run.display = w.virtual_display(run)
    environment.update(DBUS_SESSION_BUS_ADDRESS=bus, DISPLAY=display, GDK_BACKEND="x11")
    os.environ.update(environment)
    output = open(run.path("file-manager.log"), "w")
    run.start(["nemo", folder], env=environment, stdout=output, stderr=subprocess.STDOUT)

    import gi
    gi.require_version("Atspi", "2.0")
    screen = w.Gtk3Screen(display, args.screenshots, "nemo")

    def icons(frame, name):
        return w.wait_until(f"the icons of {name}", lambda: next(
            (p for p in screen.nodes(frame, "layered pane", showing_only=True)
             if name in [p.get_child_at_index(i).get_name() for i in range(p.get_child_count())]), None))

    def select(view, name):
        children = [view.get_child_at_index(i).get_name() for i in range(view.get_child_count())]
        screen.Atspi.Selection.clear_selection(view)
        screen.Atspi.Selection.select_child(view, children.index(name))

    app, frame = screen.main_window("Belgeler")
    view = icons(frame, "rapor.txt")
    select(view, "rapor.txt")
    screen.xdotool("key", "shift+F10")
    _, items = screen.open_menu(app, holding="Kes")
    w.check(screen.names(items).count("Kes") == 1, f"the selection's menu shows one Kes, the extension's: {screen.names(items)}")
    screen.pick(items, "Kes")

    # Into Proje, typed into the location bar, and Yapıştır on its background, while Orv may still
    # be starting.
    vx, vy, vw, vh = screen.extents(view)
    screen.click_at(vx + vw * 3 // 4, vy + vh // 4, 1)  # the window takes the keys once clicked
    screen.xdotool("key", "ctrl+l")
    screen.xdotool("type", os.path.join(folder, "Proje"))
    screen.xdotool("key", "Return")
    app, frame = screen.main_window("Proje")
    view = w.wait_until("the view of Proje", lambda: next(iter(screen.nodes(frame, "layered pane", showing_only=True)), None))
    vx, vy, vw, vh = screen.extents(view)
    screen.click_at(vx + vw * 3 // 4, vy + vh // 4, 3)
    _, items = screen.open_menu(app, holding="Yeni dosya")
    w.check(screen.names(items).count("Yapıştır") == 1, f"the background menu shows one Yapıştır, the extension's: {screen.names(items)}")
    screen.pick(items, "Yapıştır")

    moved = os.path.join(folder, "Proje", "rapor.txt")
    w.wait_until("the file moved into Proje", lambda: os.path.exists(moved))
    w.check(not os.path.exists(os.path.join(folder, "rapor.txt")), "the cut file is no longer where it was")
    with open(moved) as report:
        w.check(report.read() == "rapor", "the moved file holds what it held")
    lines = w.logged(log, 2) or []
    w.check(lines == ['{"kind":"cut"}', '{"kind":"paste"}'], f"Orv logged the cut and the paste, and no failure: {lines}")
    return 0


def main():
    args = flow.arguments()
    if not args.inside:
        return w.outside(WHAT, ["nemo", "gio"], [args.extensions_dir], __file__, manager="Nemo")
    run = w.Run("orv-nemo-cut-", args.outer_namespace)
    try:
        return inside(args, run)
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        with open(run.path("file-manager.log")) as output:
            print("Nemo's output:\n" + output.read()[-4000:], flush=True)
        return 1
    finally:
        run.end()


if __name__ == "__main__":
    sys.exit(main())
