"""The built Finder extension bundle, as the Finder loads it on a Mac.

Runs on Linux with LLVM's tools on the bundle that cmake/MacOSCross.cmake builds: the executable
holds both slices for macOS 14.2, built against a 14.2 SDK or a later one, every symbol it imports is
bound to a library an app extension may use, its Objective-C metadata holds the principal class with
every host entry and the workspace's observer class with the selector the notification centre calls,
and the property lists built into the bundle pass the packaging checks and agree with the executable.

Usage: check_bundle.py APPEX
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source folder for the packaging checks
import check_packaging

APPEX = ""
# LLVM's tools by their plain names, found once before the checks run.
LLVM_TOOLS = ("llvm-lipo", "llvm-otool", "llvm-nm", "llvm-objdump")
TOOLS = {}

# The oldest LLVM whose tools are known to do the job (Debian 12's); any later one does too.
OLDEST_LLVM = 14
NEWEST_LLVM = 30

ARCHITECTURES = {"arm64", "x86_64"}
MINIMUM_SYSTEM = "14.2"
# The oldest SDK that has every interface the bundle is built against.
MINIMUM_SDK = (14, 2)

# What the extension may link against, by install name, and the short name nm gives each.
ALLOWED_LIBRARIES = {
    "/System/Library/Frameworks/FinderSync.framework/Versions/A/FinderSync": "FinderSync",
    "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit": "AppKit",
    "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation": "Foundation",
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation": "CoreFoundation",
    "/usr/lib/libobjc.A.dylib": "libobjc",
    "/usr/lib/libc++.1.dylib": "libc++",
    "/usr/lib/libSystem.B.dylib": "libSystem",
}

# What the Finder calls on the principal object, by the method's type encoding without its frame
# offsets: the return type, self, _cmd, then each argument ("@" an object, "Q" an unsigned 64-bit
# integer, "v" nothing).
HOST_ENTRIES = {
    "init": "@@:",
    "toolbarItemName": "@@:",
    "toolbarItemToolTip": "@@:",
    "toolbarItemImage": "@@:",
    "menuForMenuKind:": "@@:Q",
    "handle:": "v@:@",
}

# What the workspace's notification centre calls on each of the workspace's observers: a selector
# with the notification as its one argument.
WORKSPACE_OBSERVER = "OrvWorkspaceObserver"
WORKSPACE_OBSERVER_ENTRIES = {"workspaceDidPost:": "v@:@"}


def find_tool(name):
    """The path of LLVM's tool `name`: the newest versioned name on PATH (llvm-lipo-19 before
    llvm-lipo-14), else the plain one; None when there is none."""
    names = [f"{name}-{version}" for version in range(NEWEST_LLVM, OLDEST_LLVM - 1, -1)] + [name]
    return next((path for path in map(shutil.which, names) if path is not None), None)


def find_tools():
    """Finds every tool the checks run, or stops them with the name of the one that is missing."""
    for name in LLVM_TOOLS:
        path = find_tool(name)
        if path is None:
            sys.exit(f"check_bundle.py: LLVM's {name} is not installed (looked for {name}-{OLDEST_LLVM} or later, and {name})")
        TOOLS[name] = path


def tool(name, *arguments):
    return subprocess.run([TOOLS[name], *arguments], check=True, capture_output=True, text=True).stdout


def version(text):
    """(major, minor) of a version that otool prints, "14.2" or "15"; (0, 0) for "n/a", none."""
    if text == "n/a":
        return (0, 0)
    parts = [int(part) for part in text.split(".")]
    return tuple((parts + [0, 0])[:2])


# The platforms by the number a load command records them with, which LLVM 19's otool prints where
# LLVM 14's prints the name.
PLATFORM_NAMES = {"1": "macos"}


def load_commands(arch, path):
    """The load commands of the `arch` slice of the Mach-O file at `path`, each as otool prints it."""
    return tool("llvm-otool", "-arch", arch, "-l", path).split("Load command")


def build_version(arch, path):
    """The platform (by its name), the minimum system and the SDK that the one LC_BUILD_VERSION of the
    `arch` slice of the Mach-O file at `path` records, as otool prints them."""
    commands = load_commands(arch, path)
    builds = [command.split() for command in commands if "LC_BUILD_VERSION" in command]
    if len(builds) != 1:
        raise AssertionError(f"{len(builds)} LC_BUILD_VERSION commands in the {arch} slice, not one")
    words = builds[0]
    build = {key: words[words.index(key) + 1] for key in ("platform", "minos", "sdk")}
    build["platform"] = PLATFORM_NAMES.get(build["platform"], build["platform"])
    return build


def info():
    return check_packaging.load(os.path.join(APPEX, "Contents", "Info.plist"))


def executable():
    return os.path.join(APPEX, "Contents", "MacOS", info()["CFBundleExecutable"])


def fixed_up_slice(arch, folder):
    """The `arch` slice of the executable as a file of its own in `folder`, with every pointer as dyld
    leaves it, and the imported symbol that dyld binds at each address.

    LLVM 19's linker writes chained fixups: each pointer holds its target packed with the next fixup's
    distance, which llvm-otool prints without following; llvm-objdump decodes them. LLVM 14's writes
    plain pointers and dyld's classic opcodes, which llvm-otool reads itself: the slice stays as it is."""
    path = os.path.join(folder, arch)
    tool("llvm-lipo", executable(), "-thin", arch, "-output", path)
    commands = load_commands(arch, path)
    if not any("LC_DYLD_CHAINED_FIXUPS" in command for command in commands):
        return path, {}
    # Where each segment's addresses lie in the file.
    segments = []
    for command in commands:
        words = command.split()
        if "LC_SEGMENT_64" in words:
            segments.append((int(words[words.index("vmaddr") + 1], 16), int(words[words.index("vmsize") + 1], 16),
                             int(words[words.index("fileoff") + 1])))
    with open(path, "rb") as file:
        data = bytearray(file.read())
    imports = {}
    # Each fixup as "segment section address pointer type [addend dylib] symbol-or-target".
    for line in tool("llvm-objdump", "--macho", "--dyld-info", path).splitlines():
        words = line.split()
        if len(words) < 6 or words[4] not in ("rebase", "bind"):
            continue
        address = int(words[2], 16)
        target = 0
        if words[4] == "rebase":
            target = int(words[5], 16)
        else:
            imports[address] = words[-1]
        start, size, offset = next(segment for segment in segments if segment[0] <= address < segment[0] + segment[1])
        struct.pack_into("<Q", data, offset + address - start, target)
    with open(path, "wb") as file:
        file.write(data)
    return path, imports


def objc_classes(arch):
    """The executable's own classes: name -> (superclass symbol, {selector: type encoding})."""
    classes = {}
    in_class_list = False
    methods = selector = None
    with tempfile.TemporaryDirectory() as folder:
        path, imports = fixed_up_slice(arch, folder)
        listing = tool("llvm-otool", "-ov", path)
    for line in listing.splitlines():
        words = line.split()
        entry = re.fullmatch(r"[0-9a-f]+ (0x[0-9a-f]+) _OBJC_CLASS_\$_(\w+)", line)
        if line.startswith("Contents of"):
            in_class_list = "__objc_classlist" in line
            methods = None
        elif entry and in_class_list:
            name, methods = entry.group(2), {}
            # The superclass is the class's second pointer; where dyld binds it, otool shows none.
            classes[name] = (imports.get(int(entry.group(1), 16) + 8), methods)
        elif line.startswith("Meta Class"):
            methods = None
        elif methods is None:
            continue
        elif words[:1] == ["superclass"] and classes[name][0] is None:
            classes[name] = (words[-1], methods)
        elif words[:1] == ["name"]:
            selector = words[-1]
        elif words[:1] == ["types"] and selector is not None:
            methods[selector] = re.sub(r"\d+", "", words[-1])
            selector = None
    return classes


class Slices(unittest.TestCase):
    def test_both_architectures(self):
        self.assertEqual(set(tool("llvm-lipo", "-archs", executable()).split()), ARCHITECTURES)

    def test_each_slice_is_for_macos_from_the_minimum_info_plist_declares_built_against_a_recent_sdk(self):
        self.assertEqual(info()["LSMinimumSystemVersion"], MINIMUM_SYSTEM)
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                build = build_version(arch, executable())
                self.assertEqual(build["platform"], "macos")
                self.assertEqual(build["minos"], MINIMUM_SYSTEM)
                self.assertGreaterEqual(version(build["sdk"]), MINIMUM_SDK, f"the {arch} slice's SDK is {build['sdk']}")


class Linking(unittest.TestCase):
    def test_only_the_allowed_libraries_are_linked(self):
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                lines = tool("llvm-otool", "-arch", arch, "-L", executable()).splitlines()[1:]
                linked = {line.split(" (compatibility")[0].strip() for line in lines}
                self.assertIn("/System/Library/Frameworks/FinderSync.framework/Versions/A/FinderSync", linked)
                self.assertLessEqual(linked, set(ALLOWED_LIBRARIES))

    def test_every_imported_symbol_is_bound_to_an_allowed_library(self):
        allowed = set(ALLOWED_LIBRARIES.values())
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                undefined = tool("llvm-nm", "-m", "-u", f"--arch={arch}", executable()).splitlines()
                self.assertTrue(undefined)
                unbound = []
                for line in undefined:
                    bound = re.search(r"\(from ([^)]+)\)", line)
                    if bound is None or bound.group(1) not in allowed:
                        unbound.append(line.strip())
                self.assertEqual(unbound, [])


class ObjectiveCClasses(unittest.TestCase):
    def test_principal_class_is_a_finder_sync_extension_with_every_host_entry(self):
        name = info()["NSExtension"]["NSExtensionPrincipalClass"]
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                classes = objc_classes(arch)
                self.assertIn(name, classes)
                superclass, methods = classes[name]
                self.assertEqual(superclass, "_OBJC_CLASS_$_FIFinderSync")
                self.assertEqual({selector: methods.get(selector) for selector in HOST_ENTRIES}, HOST_ENTRIES)

    def test_workspace_observer_answers_the_notification_centre(self):
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                classes = objc_classes(arch)
                self.assertIn(WORKSPACE_OBSERVER, classes)
                _, methods = classes[WORKSPACE_OBSERVER]
                entries = {selector: methods.get(selector) for selector in WORKSPACE_OBSERVER_ENTRIES}
                self.assertEqual(entries, WORKSPACE_OBSERVER_ENTRIES)


class BuiltInfoPlist(check_packaging.InfoPlist):
    """The packaging checks, on the property list built into the bundle."""

    def setUp(self):
        self.info = info()

    def test_executable_is_where_the_bundle_names_it(self):
        self.assertTrue(os.path.isfile(executable()))
        self.assertEqual(os.listdir(os.path.join(APPEX, "Contents", "MacOS")), [self.info["CFBundleExecutable"]])


class BuiltEntitlements(check_packaging.Entitlements):
    """The packaging checks, on the entitlements beside the bundle that signing uses."""

    def setUp(self):
        check_packaging.ENTITLEMENTS = os.path.join(os.path.dirname(APPEX), "OrvFinderExtension.entitlements")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    APPEX = os.path.abspath(sys.argv[1])
    find_tools()
    unittest.main(argv=sys.argv[:1], verbosity=2)
