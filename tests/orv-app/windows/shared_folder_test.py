#!/usr/bin/python3
"""Orv in a folder that another user shares: the real Orv, two users, and the other one's swaps.

The person runs Orv (this test, as root); another user (a uid of no account of this machine's, which
is all the kernel knows of a user) owns what lies in "shared", a sticky folder everyone may write
to, as /tmp is. Each case runs in a private mount namespace: the person's home and "shared" lie on a
tmpfs of the run's own below /tmp, and the person's "Masaüstü" is a second tmpfs, another file system. The built Orv carries out orv-host's
"Kes" and "Yapıştır" under Xvfb, and the other user swaps a folder for a link to the person's
~/private at a moment the test holds still:

- a merge into the other user's folder: "proj" pasted into /tmp/shared, which holds the other user's
  proj/sub/f; while the question about "f" is open, the other user renames proj/sub away and puts a
  link to ~/private in its place, and the question is answered "Değiştir". ~/private/f stays as it
  was, the file is named as changed during the work, its source is kept, and the folder renamed away
  stays as it was;
- a move out of the other user's folder onto another file system: while the large file that comes
  first in /tmp/shared/inbox is copied (its first read is held by a fanotify permission event until
  the swap is made), the other user swaps inbox/sub for a link to ~/private. Nothing of ~/private is
  copied or removed, the failure names "sub" as changed, and the large file is whole, moved or kept.

Exit status 77 (skipped, with a line saying why) where Xvfb or the tools are missing, or not as root.
"""
import argparse
import ctypes
import grp
import os
import pwd
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the helpers below
from window_test import TOOLS, Session, digest, tree, write  # noqa: E402
from orv_windows_test import Orv  # noqa: E402
import window_support as w  # noqa: E402  (found where window_test found it)
from window_support import WAIT, check, wait_until  # noqa: E402

# The folder both users may write, made for each run (see inside()).
SHARED = None
LARGE = 4 * 1024 * 1024  # more than the engine hands to its helpers: copied by the walk itself, in order
PRIVATE = {"f": b"gizli f\n", "g": b"gizli g\n"}
CHANGED = "işlem sırasında değiştirildi"
WHAT = "the test of Orv in a folder another user shares"


def skip(reason):
    w.skip(WHAT, reason)


def free_uid():
    """A uid (and the gid of the same number) that no account or group of this machine has."""
    taken = {entry.pw_uid for entry in pwd.getpwall()} | {entry.gr_gid for entry in grp.getgrall()}
    return next(uid for uid in range(61000, 65000) if uid not in taken)


class OtherUser:
    """The user who owns what lies in the shared folder, and whose commands run as that user."""

    def __init__(self):
        self.uid = free_uid()

    def owns(self, folder):
        """`folder` and all below it made the other user's, open to everyone as they left it."""
        for root, folders, files in os.walk(folder):
            for name in [root] + [os.path.join(root, entry) for entry in folders + files]:
                os.lchown(name, self.uid, self.uid)
                os.chmod(name, 0o777)

    def swap(self, folder, away, link_target):
        """`folder` renamed to `away`, and a link to `link_target` put in its place, as the other user."""
        subprocess.run(["sh", "-c", 'mv -T -- "$1" "$2" && ln -s -- "$3" "$1"', "swap", folder, away, link_target],
                       check=True, user=self.uid, group=self.uid, extra_groups=[])
        check(os.readlink(folder) == link_target and os.lstat(folder).st_uid == self.uid,
              f"the other user swapped {folder} for a link to {link_target}")


class FirstRead:
    """The first read of a file held by a fanotify permission event, while `meanwhile` runs; then
    the read goes on and the file is no longer watched. A read of the test's own is let through."""

    FAN_MARK_ADD, FAN_ACCESS_PERM, FAN_ALLOW = 0x1, 0x20000, 0x1
    AT_FDCWD = -100
    EVENT = struct.Struct("IBBHQii")  # struct fanotify_event_metadata

    @staticmethod
    def watcher():
        """A fanotify group that may hold reads, or OSError where the kernel has none."""
        libc = ctypes.CDLL(None, use_errno=True)
        fd = libc.fanotify_init(0x4 | 0x1, os.O_RDONLY | os.O_CLOEXEC)  # FAN_CLASS_CONTENT | FAN_CLOEXEC
        if fd < 0:
            raise OSError(ctypes.get_errno(), f"fanotify_init: {os.strerror(ctypes.get_errno())}")
        return libc, fd

    def __init__(self, path, meanwhile):
        libc, self.fd = self.watcher()
        libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]
        if libc.fanotify_mark(self.fd, self.FAN_MARK_ADD, self.FAN_ACCESS_PERM, self.AT_FDCWD, path.encode()) < 0:
            raise AssertionError(f"fanotify_mark({path}): {os.strerror(ctypes.get_errno())}")
        self.meanwhile = meanwhile
        self.failure = None
        self.held = False
        self.thread = threading.Thread(target=self.hold, daemon=True)
        self.thread.start()

    def hold(self):
        try:
            while not self.held:
                ready, _, _ = select.select([self.fd], [], [], WAIT)
                if not ready:
                    raise AssertionError("timed out waiting for Orv to read the large file")
                data = os.read(self.fd, 4096)
                at = 0
                while at < len(data):
                    length, _, _, _, _, fd, pid = self.EVENT.unpack_from(data, at)
                    at += length
                    try:
                        if pid != os.getpid() and not self.held:
                            self.held = True
                            self.meanwhile()
                    finally:
                        os.write(self.fd, struct.pack("iI", fd, self.FAN_ALLOW))
                        os.close(fd)
        except Exception as failure:  # told by `done`, on the test's own thread
            self.failure = failure
        finally:
            os.close(self.fd)  # what was marked is read freely from now on

    def done(self):
        self.thread.join(WAIT + 5)
        if self.thread.is_alive():
            raise AssertionError("the read of the large file is still held")
        if self.failure:
            raise AssertionError(f"while the read of the large file was held: {self.failure}")


def reset_private(home):
    """The person's ~/private as it is before each case: open to the person alone."""
    private = os.path.join(home, "private")
    shutil.rmtree(private, ignore_errors=True)
    for name, content in PRIVATE.items():
        write(os.path.join(private, name), content.decode())
    os.chmod(private, 0o700)
    return private


def paste_failures(orv, before):
    """The lines of Orv's log after the first `before`, once the paste among them has failed."""
    lines = orv.lines()[before:]
    return [line for line in lines if line.startswith(w.FAILED + " paste:")]


def ended(orv, before, source):
    """Once the paste has ended: it has told a failure, or its source has gone whole."""
    return lambda: paste_failures(orv, before) or not os.path.lexists(source)


def merge_into_their_folder(session, orv, other, home):
    private = reset_private(home)
    work = os.path.join(home, "work")
    write(os.path.join(work, "proj", "sub", "f"), "yeni f\n")
    write(os.path.join(work, "proj", "README"), "proje\n")
    theirs = os.path.join(SHARED, "proj")
    write(os.path.join(theirs, "sub", "f"), "paylaşılan f\n")
    other.owns(theirs)
    away = os.path.join(SHARED, "sub-away")
    before = len(orv.lines())

    orv.host("pick", "items", "Kes", "--target", work, "--select", os.path.join(work, "proj"))
    orv.host("pick", "container", "Yapıştır", "--target", SHARED)
    # "proj" and "proj/sub" are folders on both sides, each merged; the third question is about "f".
    dialog = session.window("Bu ad kullanılıyor")
    session.keys(dialog, "alt+b")  # _Birleştir
    dialog = session.window("Bu ad kullanılıyor", other_than=dialog)
    session.keys(dialog, "alt+b")
    dialog = session.window("Bu ad kullanılıyor", other_than=dialog)
    session.picture("orv-shared-folder-question", dialog)
    other.swap(os.path.join(theirs, "sub"), away, private)
    session.keys(dialog, "alt+d")  # _Değiştir

    wait_until("the paste to end", ended(orv, before, os.path.join(work, "proj")))
    wait_until("its windows to close", lambda: session.gone("Bu ad kullanılıyor") and session.gone("Taşınıyor"))
    check(tree(private) == PRIVATE, f"~/private is as it was, though the answer was “Değiştir”: {tree(private)}")
    failures = paste_failures(orv, before)
    check(any(CHANGED in line and ("“f”" in line or "“sub”" in line) for line in failures),
          f"the file whose folder became a link is named as changed during the work: {failures}")
    check(tree(os.path.join(work, "proj", "sub")) == {"f": b"yeni f\n"}, "the source of what was not placed is kept")
    check(tree(theirs) == {"README": b"proje\n", "sub/": None} and not os.path.exists(os.path.join(work, "proj", "README")),
          f"the rest of the folder is merged: {sorted(tree(theirs))}")
    check(tree(away) == {"f": "paylaşılan f\n".encode()}, "the folder renamed away is as it was")


def move_out_of_their_folder(session, orv, other, home):
    private = reset_private(home)
    target = os.path.join(home, "Masaüstü")
    os.makedirs(target)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755", "tmpfs", target], check=True)
    inbox = os.path.join(SHARED, "inbox")
    large = os.path.join(inbox, "arşiv.bin")
    # Made first and named last, the large file comes first however a walk orders the folder: by
    # name, as the folder lists its names (tmpfs: the newest first), or by inode, as GIO sorts them.
    os.makedirs(inbox)
    with open(large + ".part", "wb") as out:
        out.write(os.urandom(LARGE))
    write(os.path.join(inbox, "sub", "not.txt"), "paylaşılan\n")
    os.rename(large + ".part", large)
    other.owns(inbox)
    check(os.listdir(inbox) == ["arşiv.bin", "sub"] and sorted(os.listdir(inbox), key=lambda name: os.lstat(
        os.path.join(inbox, name)).st_ino) == ["arşiv.bin", "sub"], "the large file comes first in the folder")
    whole = digest(large)
    away = os.path.join(SHARED, "sub-away-2")
    before = len(orv.lines())

    def swap_while_copying():
        building = [name for name in os.listdir(target) if name.startswith(".orv-")]
        check(len(building) == 1 and os.listdir(os.path.join(target, building[0])) == ["arşiv.bin"],
              f"the large file's copy is under way in the folder built at the target, before “sub”: "
              f"{building and os.listdir(os.path.join(target, building[0]))}")
        other.swap(os.path.join(inbox, "sub"), away, private)

    held = FirstRead(large, swap_while_copying)
    orv.host("pick", "items", "Kes", "--target", SHARED, "--select", inbox)
    orv.host("pick", "container", "Yapıştır", "--target", target)
    held.done()

    wait_until("the move to end", ended(orv, before, inbox))
    wait_until("its window to close", lambda: session.gone("Taşınıyor"))
    check(tree(private) == PRIVATE, f"nothing of ~/private is removed: {sorted(tree(private))}")
    copied = sorted(name for name in tree(target) if os.path.basename(name) in PRIVATE)
    check(copied == [], f"nor copied to the target: {copied}")
    failures = paste_failures(orv, before)
    check(any(CHANGED in line and "“sub”" in line for line in failures),
          f"the failure names “sub” as changed during the work: {failures}")
    places = [path for path in [large, os.path.join(target, "inbox", "arşiv.bin")] if os.path.exists(path)]
    check(places and all(digest(place) == whole for place in places), f"the large file is whole where it is: {places}")
    check(tree(away) == {"not.txt": "paylaşılan\n".encode()}, "the folder swapped away is as it was")


CASES = [merge_into_their_folder, move_out_of_their_folder]


def inside(args):
    """Each case with an Orv of its own, in this private mount namespace; how many failed."""
    # The person's home and the shared folder on one tmpfs of the run's own, as /tmp holds both on many
    # machines; not a tmpfs over /tmp itself, whose X displays' locks the other tests' Xvfb must see.
    global SHARED
    top = tempfile.mkdtemp(prefix="orv-shared-", dir="/tmp")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755", "tmpfs", top], check=True)
    SHARED = os.path.join(top, "shared")
    os.makedirs(SHARED)
    os.chmod(SHARED, 0o1777)
    session = Session(top, None, os.path.abspath(args.screenshots))
    home = session.environment["HOME"]
    os.chmod(home, 0o700)
    other = OtherUser()
    failed = 0
    try:
        for case in CASES:
            print(f"case: {case.__name__}", flush=True)
            orv = Orv(session, os.path.abspath(args.bundle))
            try:
                case(session, orv, other, home)
                orv.quit()
            except AssertionError as failure:
                failed += 1
                print(f"FAILED: {failure}", flush=True)
                print("Orv's log:\n" + "\n".join(orv.lines()), flush=True)
                print("Orv's output:\n" + open(orv.output).read()[-4000:], flush=True)
            finally:
                if orv.process.poll() is None:
                    orv.process.terminate()
                    orv.process.wait(timeout=WAIT)
    finally:
        session.end()
        subprocess.run(["umount", "--recursive", "--lazy", top], check=False)
        os.rmdir(top)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the built Orv.app, with orv-host in its extension")
    parser.add_argument("--screenshots", required=True, help="where the pictures of the windows go")
    parser.add_argument("--inside", action="store_true", help="(run in the private mount namespace)")
    args = parser.parse_args()
    if args.inside:
        return 1 if inside(args) else 0
    missing = [tool for tool in TOOLS + ["gdbus", "unshare", "mount"] if shutil.which(tool) is None]
    if missing:
        skip("Xvfb or the tools that drive it are not installed (missing: " + ", ".join(missing) + ")")
    if os.geteuid() != 0:
        skip("a second user and a private mount namespace need root")
    w.skip_without_namespace(WHAT)
    try:
        os.close(FirstRead.watcher()[1])
    except OSError as error:
        skip(f"the kernel cannot hold a read for a watcher (fanotify's permission events): {error}")
    os.makedirs(args.screenshots, exist_ok=True)
    return subprocess.call(["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(__file__),
                            "--inside"] + sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
