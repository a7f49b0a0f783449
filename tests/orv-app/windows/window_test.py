#!/usr/bin/python3
"""Orv's copy and move windows on a real display.

The test program (orv-transfer-windows) runs one copy or move with its windows under Xvfb, on a
private session bus, and writes how it ended as one JSON line. The test drives the windows with
xdotool as a person would with the keyboard: "Şuraya kopyala" with the destination pasted into
GTK's chooser copies the files, and a cancelled chooser copies nothing; a taken name is answered
"İkisini de tut" in its dialog, and Escape in the next question cancels the rest; a large copy held
in the middle shows the progress window, whose "İptal" leaves the source whole and no partial
target. Each window is saved as a picture.

Exit status 77 (skipped, with a line saying why) where Xvfb or the tools are missing.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "module-common"))
import window_support as w  # noqa: E402
from window_support import WAIT, check, wait_until  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xclip", "import", "convert", "dbus-daemon"]
BIG = 512 * 1024 * 1024
# What GTK and the libraries below it keep until the process ends; Orv's own code is not among them.
LEAKS = ["libgtk-4", "libglib-2.0", "libgobject-2.0", "libgio-2.0", "libfontconfig", "libpango", "libharfbuzz",
         "libcairo", "libX11", "libxkbcommon", "libgdk_pixbuf", "libpixman", "libgraphene", "libfreetype"]


def skip(reason):
    w.skip("the window test of Orv's copy and move windows", reason)


class Session(w.Started):
    """Xvfb, a private session bus and a home folder of their own, ended in reverse order."""

    def __init__(self, top, program, shots):
        super().__init__(top)
        self.program = program
        self.shots = shots
        runtime = os.path.join(top, "runtime")
        os.makedirs(runtime, mode=0o700)
        home = os.path.join(top, "home")
        os.makedirs(home)
        suppressions = os.path.join(top, "leaks.supp")
        with open(suppressions, "w") as out:
            out.writelines(f"leak:{library}\n" for library in LEAKS)
        self.environment = dict(
            os.environ, **w.home_environment(home, runtime), GDK_BACKEND="x11",
            # No accessibility bus, no GVfs: nothing on the private bus but the program.
            GTK_A11Y="none", NO_AT_BRIDGE="1", GIO_USE_VFS="local", GIO_USE_VOLUME_MONITOR="unix",
            # No GL: GTK would load whichever of Mesa's drivers the machine has (swrast or llvmpipe,
            # through EGL or GLX), and a driver's own leaks are no fault of the program's. The windows
            # draw with cairo, as where a display has no GL; GTK 4.16 and later read GDK_DISABLE.
            GDK_DEBUG="gl-disable", GDK_DISABLE="gl,vulkan", GSK_RENDERER="cairo",
            LSAN_OPTIONS=f"suppressions={suppressions}:print_suppressions=0")
        self.environment.pop("WAYLAND_DISPLAY", None)
        self.environment["DBUS_SESSION_BUS_ADDRESS"], _ = w.private_bus(self, services=())
        self.display = w.virtual_display(self)
        self.environment["DISPLAY"] = self.display

    def run(self, *arguments):
        """The test program with its windows, its stderr in a file of its own."""
        log = open(os.path.join(self.top, "program.log"), "a")
        return Program(self, self.start([self.program] + list(arguments), env=self.environment, stdout=subprocess.PIPE,
                                        stderr=log, text=True))

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, capture_output=True, text=True,
                              env=self.environment).stdout

    def window(self, title, other_than=None):
        """The one visible window of this exact title (other than a window that is going), once it is there."""
        def shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True,
                                   text=True, env=self.environment).stdout.split()
            found = [window for window in found if window != other_than]
            return found[0] if len(found) == 1 else None
        return wait_until(f"the window “{title}”", shown)

    def gone(self, title):
        return not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True,
                                  text=True, env=self.environment).stdout.split()

    def keys(self, window, *keys):
        """Keys typed into the window: without a window manager the keyboard goes where the focus is put."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "50", *keys)

    def capture(self, window):
        """The window's pixels as they are now."""
        return subprocess.run(["import", "-display", self.display, "-window", window, "rgb:-"], check=True,
                              capture_output=True).stdout

    def enter_location(self, chooser, path):
        """The location `path` given to GTK's chooser as a person gives it: ctrl+L opens its location
        entry, the path goes in with one paste (typed key by key, it would race the entry's completion,
        which GTK 4.18 inserts while the typing goes on), and once the entry has settled, Delete drops
        what the completion added after the path: a folder's "/", with which Enter would open the folder
        instead of choosing it. Enter is the caller's."""
        self.keys(chooser, "ctrl+l")
        owner = self.start(["xclip", "-quiet", "-selection", "clipboard"], env=self.environment, stdin=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(path.encode())
        owner.stdin.close()
        wait_until("the path on the clipboard", lambda: w.clipboard_text(self.environment) == path)
        before = self.capture(chooser)
        self.keys(chooser, "ctrl+v")
        shown = [before]
        def settled():
            time.sleep(0.2)
            shown.append(self.capture(chooser))
            return shown[-1] != before and shown[-1] == shown[-2]
        wait_until("the pasted path to settle in the chooser", settled)
        self.keys(chooser, "Delete")

    def picture(self, name, window):
        """The window as a PNG, once it has drawn itself: a window just mapped is black for a moment."""
        target = os.path.join(self.shots, name + ".png")
        def drawn():
            subprocess.run(["import", "-display", self.display, "-window", window, target], check=True)
            mean = subprocess.run(["convert", target, "-format", "%[fx:mean]", "info:"], check=True,
                                  capture_output=True, text=True).stdout
            return float(mean) > 0.5
        wait_until(f"the picture of {name} to show the window", drawn)
        print(f"picture: {target}", flush=True)


class Program:
    def __init__(self, session, process):
        self.session = session
        self.process = process

    def end(self):
        """How the call ended, once the program has written it and quit."""
        try:
            line, _ = self.process.communicate(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")
        check(self.process.returncode == 0, f"the program ended by itself after the call: status {self.process.returncode}")
        return json.loads(line)


def gl_libraries(process):
    """The GL libraries and drivers that the running process has loaded."""
    with open(f"/proc/{process.pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(path for path in paths
                  if "/dri/" in path or os.path.basename(path).startswith(("libGL", "libEGL", "libgbm")))


def digest(path):
    hashed = hashlib.sha256()
    with open(path, "rb") as data:
        for chunk in iter(lambda: data.read(1 << 20), b""):
            hashed.update(chunk)
    return hashed.hexdigest()


def tree(folder):
    """Every name below the folder, hidden ones included, with each file's content."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder) + "/"] = None
        for name in files:
            with open(os.path.join(root, name), "rb") as data:
                found[os.path.relpath(os.path.join(root, name), folder)] = data.read()
    return found


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(content)


def choose_and_copy(session, top):
    sources = os.path.join(top, "kaynak")
    write(os.path.join(sources, "rapor.txt"), "rapor\n")
    write(os.path.join(sources, "Proje", "not.md"), "# not\n")
    destination = os.path.join(top, "hedef")
    os.makedirs(destination)

    program = session.run("choose", "copy", "--start", sources, os.path.join(sources, "rapor.txt"),
                          os.path.join(sources, "Proje"))
    chooser = session.window("Şuraya kopyala")
    session.picture("orv-chooser", chooser)  # in the folder it starts in
    check(not gl_libraries(program.process), f"the windows draw without GL: {gl_libraries(program.process)}")
    # Enter accepts the folder given.
    session.enter_location(chooser, destination)
    session.keys(chooser, "Return")
    end = program.end()
    check(end == {"cancelled": False, "message": None, "detail": None}, f"the copy ended with nothing to tell: {end}")
    check(tree(destination) == {"rapor.txt": b"rapor\n", "Proje/": None, os.path.join("Proje", "not.md"): b"# not\n"},
          f"the file and the folder are copied into the folder given in the chooser: {sorted(tree(destination))}")

    program = session.run("choose", "move", "--start", sources, os.path.join(sources, "rapor.txt"))
    chooser = session.window("Şuraya taşı")
    session.keys(chooser, "Escape")
    end = program.end()
    check(end == {"cancelled": True, "message": None, "detail": None}, f"a cancelled chooser ends as cancelled: {end}")
    check(os.path.exists(os.path.join(sources, "rapor.txt")), "and moves nothing")


def conflicts(session, top):
    sources = os.path.join(top, "yeni")
    write(os.path.join(sources, "rapor.txt"), "yeni rapor, bir bölüm daha\n")
    write(os.path.join(sources, "Proje", "plan.txt"), "plan\n")
    destination = os.path.join(top, "eski")
    write(os.path.join(destination, "rapor.txt"), "eski rapor\n")
    write(os.path.join(destination, "Proje", "eski.txt"), "eski\n")
    # The old one from months before, as the dialog shows both dates.
    os.utime(os.path.join(destination, "rapor.txt"), (time.time() - 90 * 86400, time.time() - 90 * 86400))

    program = session.run("paste", "copy", "--into", destination, os.path.join(sources, "rapor.txt"),
                          os.path.join(sources, "Proje"))
    dialog = session.window("Bu ad kullanılıyor")
    session.picture("orv-conflict-dialog", dialog)
    session.keys(dialog, "alt+k")  # İ_kisini de tut
    # The folder's question comes next, in a dialog of its own; Escape closes it, which cancels.
    dialog = session.window("Bu ad kullanılıyor", other_than=dialog)
    session.picture("orv-merge-dialog", dialog)
    session.keys(dialog, "Escape")
    end = program.end()
    check(end["cancelled"] and "iptal" in end["message"],
          f"closing the second question cancels the rest, and says what was done: {end}")
    check(tree(destination) == {"rapor.txt": b"eski rapor\n", "rapor 2.txt": "yeni rapor, bir bölüm daha\n".encode(), "Proje/": None,
                                os.path.join("Proje", "eski.txt"): b"eski\n"},
          f"“İkisini de tut” kept the old file and gave the new one the next name; nothing of the cancelled folder "
          f"came: {sorted(tree(destination))}")
    check(tree(sources) == {"rapor.txt": "yeni rapor, bir bölüm daha\n".encode(), "Proje/": None, os.path.join("Proje", "plan.txt"): b"plan\n"},
          "the sources are as they were")


def cancel_large_copy(session, top):
    sources = os.path.join(top, "büyük")
    os.makedirs(sources)
    big = os.path.join(sources, "arşiv.bin")
    with open(big, "wb") as out:
        for _ in range(BIG // (1 << 20)):
            out.write(os.urandom(1 << 20))
    before = digest(big)
    destination = os.path.join(top, "yedek")
    os.makedirs(destination)

    program = session.run("paste", "copy", "--into", destination, "--hold", big)
    window = session.window("Kopyalanıyor")
    log = os.path.join(session.top, "program.log")
    wait_until("the copy to be held a quarter of the way", lambda: "held" in open(log).read())
    session.picture("orv-progress-window", window)
    session.keys(window, "Return")  # the focus is on İptal
    end = program.end()
    check(end["cancelled"] and end["message"] is not None and "kopyalanmadı" in end["message"],
          f"İptal cancels the copy, which says that the file was not copied: {end}")
    check(session.gone("Kopyalanıyor"), "the progress window closed with the work")
    check(os.listdir(destination) == [], f"no partial target is left, hidden or not: {os.listdir(destination)}")
    check(os.path.getsize(big) == BIG and digest(big) == before, "the source is whole")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built orv-transfer-windows")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the windows go")
    args = parser.parse_args()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        skip("Xvfb or the tools that drive it are not installed (missing: " + ", ".join(missing) + ")")
    os.makedirs(args.screenshots, exist_ok=True)
    top = tempfile.mkdtemp(prefix="orv-windows-")
    session = None
    try:
        session = Session(top, os.path.abspath(args.program), os.path.abspath(args.screenshots))
        files = os.path.join(top, "files")
        choose_and_copy(session, files)
        conflicts(session, files)
        cancel_large_copy(session, files)
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        log = os.path.join(top, "program.log")
        if os.path.exists(log):
            print("The program's output:\n" + open(log).read()[-4000:], flush=True)
        return 1
    finally:
        if session:
            session.end()
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
