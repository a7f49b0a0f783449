#!/usr/bin/python3
"""Orv's windows end to end: orv-host's commands carried out by the real Orv under Xvfb.

On a private session bus and a display of their own, the built Orv runs as the main application and
orv-host's one-shot commands pick the extension's items, as a person picks them in the file manager.
"Şuraya kopyala…" on two selected files opens Orv's folder chooser, which is given by a paste a
folder that already holds one of the names; the conflict dialog comes for that name and is answered
"İkisini de tut": both files arrive, the taken one as "rapor 2.txt", and the old file and the sources
stay as they were. The first file is large, so that its copy takes more than a second and the
progress window shows (where the machine copies it faster, there is no progress window to picture,
and the test says so). Then "Kes" on two files and "Yapıştır" in another folder move them there, through
orv-host's answer to Orv's question about what was picked. Last, "Burada terminal aç" with a setting
that names a missing program fails: the session's bus has no notification server, so the failure
shows in a window of its own, which "Kapat" (Enter) closes. Orv's log has a line for each action and
one "failed:" line, the terminal's. Each window is saved as a picture.

Exit status 77 (skipped, with a line saying why) where Xvfb or the tools are missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the helpers below
from window_test import TOOLS, Session, tree, write  # noqa: E402
import window_support as w  # noqa: E402  (found where window_test found it)
from window_support import WAIT, check, wait_until  # noqa: E402

# Sparse: made at once, while its copy writes every byte, on a slow disk for a second or more. Kept
# small enough for a machine that runs the whole suite at once (the windows test holds a copy up to
# picture its progress window for sure).
LARGE = 512 * 1024 * 1024
# A picture has changed when more than this share of its pixels did: a few percent of a window are
# the text and lines that tell two of Orv's light windows apart.
CHANGED = 0.01


def skip(reason):
    w.skip("the end-to-end test of Orv's windows through orv-host", reason)


class Orv:
    """The built Orv on the session's bus and display, and orv-host beside it in the bundle."""

    def __init__(self, session, bundle):
        self.session = session
        self.host_program = os.path.join(bundle, "Contents", "PlugIns", "OrvFinderExtension.appex", "Contents", "MacOS",
                                         "orv-host")
        self.log = os.path.join(session.top, "state", "orv", "actions.log")
        self.output = os.path.join(session.top, "orv.out")
        session.environment["ORV_APP_LOG"] = self.log
        with open(self.output, "w") as out:
            self.process = session.start([os.path.join(bundle, "Contents", "MacOS", "Orv")], env=session.environment,
                                         stdout=out, stderr=subprocess.STDOUT)
        wait_until("Orv to own app.orv.mac", self.owns_its_name)

    def owns_its_name(self):
        answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "app.orv.mac"],
                                capture_output=True, text=True, env=self.session.environment).stdout
        return answer.strip() == "(true,)"

    def host(self, *arguments):
        """One orv-host command; it returns once its post is out (and, for Kes and Yapıştır, Orv has asked)."""
        result = subprocess.run([self.host_program] + list(arguments), capture_output=True, text=True,
                                env=self.session.environment, timeout=WAIT)
        check(result.returncode == 0, f"orv-host {' '.join(arguments[:3])} … posted: {result.stdout.strip()}"
                                      f"{result.stderr.strip()}")

    def lines(self):
        return w.log_lines(self.log)

    def quit(self):
        """Orv ended as the session ends it, so that its log is whole."""
        self.process.terminate()
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError("Orv did not end on SIGTERM")
        check(self.process.returncode == 0, f"Orv ended cleanly on SIGTERM: status {self.process.returncode}")


def shown(session, title):
    """The visible window of this exact title, or None: no waiting for one that may never come."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True,
                           text=True, env=session.environment).stdout.split()
    return found[0] if found else None


def measure(picture, expression):
    return subprocess.run(["convert", picture, "-format", f"%[fx:{expression}]", "info:"], check=True,
                          capture_output=True, text=True).stdout


def picture(session, target, window, drawn):
    """The window as a PNG at `target` once `drawn` says the picture is the window's own. Without a
    window manager every window maps at the top left, and one that has not drawn itself yet still
    shows what was there: the black screen, or the window below it."""
    def taken():
        subprocess.run(["import", "-display", session.display, "-window", window, target], check=True)
        return drawn(target)
    wait_until(f"the picture {os.path.basename(target)} to show the window", taken)
    print(f"picture: {target}", flush=True)
    return target


def shot(session, name):
    return os.path.join(session.shots, name + ".png")


def mapped_over_black_or_a_smaller_window(target):
    """Drawn, when the window's own light background reaches its far corner."""
    return float(measure(target, "mean")) > 0.5 and float(measure(target, "p{w-4,h-4}.intensity")) > 0.5


def differing_share(image, other):
    """The share of the image's pixels that differ from the other's, of the image's size from the top left."""
    size = measure(image, "w") + "x" + measure(image, "h")
    cropped = image + ".other.png"
    subprocess.run(["convert", other, "-crop", size + "+0+0", "+repage", cropped], check=True)
    differing = subprocess.run(["compare", "-metric", "AE", image, cropped, "null:"], capture_output=True,
                               text=True).stderr
    os.remove(cropped)
    return float(differing.split()[0]) / float(measure(image, "w*h"))


def uncovered(cover):
    """Drawn again, when the window no longer shows the bits of the window that covered it."""
    return lambda target: differing_share(target, cover) > CHANGED


def changed_and_settled(before, last):
    """Drawn again after keys, when the window differs from its picture before them, and has done
    changing (two pictures in a row, the one before kept at `last`, are the same): the keys, the
    folder's listing and the entry's completion all reach the window after xdotool is done."""
    shutil.copy(before, last)
    def settled(target):
        same = differing_share(target, last) == 0
        shutil.copy(target, last)
        return same and differing_share(target, before) > CHANGED
    return settled


def copy_with_a_conflict(session, orv, top):
    sources = os.path.join(top, "Belgeler")
    large = os.path.join(sources, "arşiv.bin")
    os.makedirs(sources)
    # Where the disk has no room for the large copy, a small first file: no progress window then.
    size = LARGE if shutil.disk_usage(top).free > 2 * LARGE else 1 << 20
    with open(large, "wb") as out:
        out.truncate(size)
    write(os.path.join(sources, "rapor.txt"), "yeni rapor, bir bölüm daha\n")
    destination = os.path.join(top, "Yedek")
    write(os.path.join(destination, "rapor.txt"), "eski rapor\n")

    # The large file first: its copy is under way when the question about the second comes.
    orv.host("pick", "items", "Şuraya kopyala…", "--target", sources, "--select", large, "--select",
             os.path.join(sources, "rapor.txt"))
    # Enter accepts the folder given.
    chooser = session.window("Şuraya kopyala")
    before = picture(session, os.path.join(session.top, "chooser-opened.png"), chooser,
                     mapped_over_black_or_a_smaller_window)
    session.enter_location(chooser, destination)
    picture(session, shot(session, "orv-app-chooser"), chooser,
            changed_and_settled(before, os.path.join(session.top, "chooser-last.png")))
    session.keys(chooser, "Return")

    dialog = session.window("Bu ad kullanılıyor")
    question = picture(session, shot(session, "orv-app-conflict-dialog"), dialog, mapped_over_black_or_a_smaller_window)
    progress = shown(session, "Kopyalanıyor")
    if progress:
        # It stays while the question waits; the dialog above it is moved aside.
        session.xdotool("windowmove", "--sync", dialog, 640, 0)
        picture(session, shot(session, "orv-app-progress-window"), progress, uncovered(question))
    else:
        print("note: the first file was copied within a second, so no progress window showed", flush=True)
    session.keys(dialog, "alt+k")  # İ_kisini de tut

    wait_until("the copy to end and its windows to close",
               lambda: os.path.exists(os.path.join(destination, "rapor 2.txt")) and session.gone("Bu ad kullanılıyor")
               and session.gone("Kopyalanıyor"))
    check(sorted(os.listdir(destination)) == ["arşiv.bin", "rapor 2.txt", "rapor.txt"],
          f"both files are copied into the folder given in the chooser, nothing else: {sorted(os.listdir(destination))}")
    check(open(os.path.join(destination, "rapor 2.txt"), encoding="utf-8").read() == "yeni rapor, bir bölüm daha\n",
          "“İkisini de tut” gave the copy of the taken name the next free name, whole")
    check(open(os.path.join(destination, "rapor.txt"), encoding="utf-8").read() == "eski rapor\n",
          "the file that held the name is as it was")
    check(zeros(os.path.join(destination, "arşiv.bin"), size), "the large file is copied whole")
    check(sorted(os.listdir(sources)) == ["arşiv.bin", "rapor.txt"] and zeros(large, size)
          and open(os.path.join(sources, "rapor.txt"), encoding="utf-8").read() == "yeni rapor, bir bölüm daha\n",
          "the sources are as they were")


def zeros(path, size):
    """The file holds `size` zero bytes, as the sparse source does."""
    chunk = 1 << 24
    nothing = bytes(chunk)
    with open(path, "rb") as data:
        read = 0
        while block := data.read(chunk):
            if block != nothing[:len(block)]:
                return False
            read += len(block)
    return read == size


def cut_and_paste(session, orv, top):
    sources = os.path.join(top, "İndirilenler")
    write(os.path.join(sources, "fatura.pdf"), "fatura\n")
    write(os.path.join(sources, "Fotoğraflar", "deniz.jpg"), "deniz\n")
    write(os.path.join(sources, "kalan.txt"), "kalan\n")
    destination = os.path.join(top, "Masaüstü")
    os.makedirs(destination)

    orv.host("pick", "items", "Kes", "--target", sources, "--select", os.path.join(sources, "fatura.pdf"), "--select",
             os.path.join(sources, "Fotoğraflar"))
    orv.host("pick", "container", "Yapıştır", "--target", destination)
    moved = {"fatura.pdf": b"fatura\n", "Fotoğraflar/": None, os.path.join("Fotoğraflar", "deniz.jpg"): b"deniz\n"}
    wait_until("the paste to move the files", lambda: tree(destination) == moved and len(os.listdir(sources)) == 1)
    check(tree(sources) == {"kalan.txt": b"kalan\n"}, "what was cut left its folder, and what was not stayed")


def failure_in_a_window(session, orv, top):
    folder = os.path.join(top, "Projeler")
    os.makedirs(folder)
    settings = os.path.join(session.environment["XDG_CONFIG_HOME"], "orv", "settings.ini")
    write(settings, "[terminal]\ncommand=/yok/terminal\n")
    orv.host("pick", "container", "Burada terminal aç", "--target", folder)
    window = session.window("Terminal açılamadı")
    picture(session, shot(session, "orv-app-failure-window"), window, mapped_over_black_or_a_smaller_window)
    session.keys(window, "Return")
    wait_until("the failure window to close on “Kapat”", lambda: session.gone("Terminal açılamadı"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the built Orv.app, with orv-host in its extension")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the windows go")
    args = parser.parse_args()
    missing = [tool for tool in TOOLS + ["compare", "gdbus"] if shutil.which(tool) is None]
    if missing:
        skip("Xvfb or the tools that drive it are not installed (missing: " + ", ".join(missing) + ")")
    os.makedirs(args.screenshots, exist_ok=True)
    top = tempfile.mkdtemp(prefix="orv-end-to-end-")
    session = None
    orv = None
    try:
        session = Session(top, None, os.path.abspath(args.screenshots))
        orv = Orv(session, os.path.abspath(args.bundle))
        files = os.path.join(top, "files")
        copy_with_a_conflict(session, orv, files)
        cut_and_paste(session, orv, files)
        failure_in_a_window(session, orv, files)
        orv.quit()
        lines = orv.lines()
        failures = [line for line in lines if line.startswith(w.FAILED)]
        check(len(failures) == 1 and failures[0].startswith(w.FAILED + " terminal: ") and "/yok/terminal" in failures[0],
              f"Orv told one failure, the terminal's: {lines}")
        kinds = ['"kind":"copyTo"', '"kind":"cut"', '"kind":"paste"', '"kind":"terminal"']
        actions = [line for line in lines if not line.startswith(w.FAILED)]
        check(len(actions) == len(kinds) and all(kind in line for kind, line in zip(kinds, actions)),
              f"Orv logged each action it received, in order: {lines}")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        if orv:
            print("Orv's log:\n" + "\n".join(orv.lines()), flush=True)
            print("Orv's output:\n" + open(orv.output).read()[-4000:], flush=True)
        return 1
    finally:
        if session:
            session.end()
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
