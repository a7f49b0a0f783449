#!/usr/bin/python3
"""A file manager's module package and Orv's, installed with dpkg -i over orv 1.0, which held the module.

Orv's first package, orv 1.0, held every file manager's module itself; now each module has a package of
its own, which takes the module's files over. A person who has orv 1.0 installs the two new packages
with `dpkg -i ./orv-<manager>_<version>_<arch>.deb ./orv_<version>_<arch>.deb`, or the other way round:
dpkg must install both, and the module's files must then be the module package's, with its bytes. orv
1.0 is played by a stand-in that the test builds with dpkg-deb: orv, version 1.0, holding the module
package's files (its documents aside) with bytes of its own. It runs in an overlay of the root that
tests/package/install_test.py makes for the file manager, whose machinery it shares, once apt has
installed there what the new packages depend on, as it had for orv 1.0.

Exit status 77 (skipped, with a line saying why) wherever the install test skips: no built packages
(bash scripts/package.sh builds them), no tools, not root, no private namespace or overlay, no Debian
mirror reached.
"""
import filecmp
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import install_test as t  # noqa: E402
from install_test import check  # noqa: E402


def stand_in(module, folder, architecture):
    """orv 1.0 as far as the module goes: a package orv, version 1.0, that holds the module package's
    files, each regular one with other bytes. Returns its file."""
    tree = os.path.join(folder, "orv-1.0")
    subprocess.run(["dpkg-deb", "-x", module, tree], check=True)
    for own in ["usr/share/doc", "usr/share/lintian"]:
        shutil.rmtree(os.path.join(tree, own))
    for top, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(top, name)
            if not os.path.islink(path):
                with open(path, "w") as earlier:
                    earlier.write("orv 1.0's copy\n")
    os.mkdir(os.path.join(tree, "DEBIAN"))
    with open(os.path.join(tree, "DEBIAN", "control"), "w") as control:
        control.write(f"Package: orv\nVersion: 1.0\nArchitecture: {architecture}\n"
                      "Maintainer: Orv developers <developers@orv.app>\n"
                      "Description: Orv 1.0, with every file manager's module\n")
    package = os.path.join(folder, "orv_1.0.deb")
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", tree, package], check=True, capture_output=True)
    return package


def run(*command):
    """Runs a command of dpkg's or apt's in the root's /tmp, where the packages lie; its failure fails
    the test with its output."""
    result = subprocess.run(command, capture_output=True, text=True, cwd="/tmp",
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed:\n{(result.stdout + result.stderr)[-3000:]}")


def state(name):
    return subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}${Version}", name],
                          capture_output=True, text=True).stdout


def same(path, other):
    """Whether two paths hold the same: links to the same, or files of the same bytes."""
    if os.path.islink(path) or os.path.islink(other):
        return os.path.islink(path) and os.path.islink(other) and os.readlink(path) == os.readlink(other)
    return filecmp.cmp(path, other, shallow=False)


def inside(args):
    if os.readlink("/proc/self/ns/mnt") == args.outer_namespace:
        print("FAILED: no private mount namespace", flush=True)
        return 1
    root, _ = t.throwaway_root(args)
    orv_package, module_package = args.package
    orv, module = (os.path.basename(package) for package in args.package)
    name = f"orv-{args.manager}"
    # The module package's files (its documents aside) as it lays them out.
    laid = os.path.join(root, "tmp", "laid")
    subprocess.run(["dpkg-deb", "-x", module_package, laid], check=True)
    paths = [path for path in t.package_paths(module_package)
             if not path.startswith(("/usr/share/doc/", "/usr/share/lintian/")) and not os.path.isdir(laid + path)]
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    earlier = os.path.basename(stand_in(module_package, os.path.join(root, "tmp"), architecture))
    for package in args.package:
        shutil.copy(package, os.path.join(root, "tmp"))
    os.chroot(root)
    os.chdir("/")
    try:
        # What orv 1.0 depended on, and the new packages do, is there as it was: apt brings it with the
        # new packages, which dpkg then removes alone.
        t.apt_get("update")
        t.apt_get("install", "./" + orv, "./" + module, folder="/tmp")
        run("dpkg", "--purge", name, "orv")
        for command in [["dpkg", "-i", "./" + module, "./" + orv], ["dpkg", "-i", "./" + orv, "./" + module],
                        ["apt-get", "install", "-y", "-q", "./" + module, "./" + orv]]:
            run("dpkg", "-i", earlier)
            check(state("orv") == "ii 1.0", "the stand-in orv 1.0 is installed")
            run(*command)
            check(state("orv") == state(name) == f"ii {args.version}",
                  f"{' '.join(command)} over orv 1.0 installed orv and {name} {args.version}: "
                  f"{state('orv')!r}, {state(name)!r}")
            owners = {path: subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True).stdout.strip()
                      for path in paths}
            others = {path: owner for path, owner in owners.items() if owner != f"{name}: {path}"}
            check(not others, f"the module's {len(paths)} files are {name}'s alone: {others}")
            differ = [path for path in paths if not same(path, "/tmp/laid" + path)]
            check(not differ, f"they hold what {name} {args.version} brought: {differ} differ")
            run("dpkg", "--purge", name, "orv")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1


def main():
    args = t.arguments(__doc__.splitlines()[0]).parse_args()
    t.WHAT = f"the test of orv-{args.manager} and orv installed with dpkg over orv 1.0"
    return inside(args) if args.inside else t.outside(args, __file__)


if __name__ == "__main__":
    sys.exit(main())
