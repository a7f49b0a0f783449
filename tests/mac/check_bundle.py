"""The built Orv.app with its Finder extension inside, as macOS registers and runs them on a Mac.

Runs on Linux with LLVM's tools on the bundles that cmake/MacOSCross.cmake builds: the extension lies
in the application's Contents/PlugIns under an identifier of the application's, each executable
holds both slices for macOS 14.2, built against a 14.2 SDK or a later one, loads only system
libraries (the extension only those an app extension may use) and binds every symbol it imports to
one of them; the extension's Objective-C metadata holds the principal class with every host entry and
the workspace's observer class with the selector the notification centre calls, the application's
its delegate with the selectors that receive the actions and its transfer window with its cancel; and the property lists built into the
bundles, with the entitlements beside Orv.app, pass the packaging checks and agree with the
executables. Given the engine's tests built for the Mac as well, it checks that executable the same
way: both slices for macOS 14.2, and only system libraries.

Usage: check_bundle.py ORV_APP [ENGINE_TESTS]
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

APP = ""
ENGINE_TESTS = ""
EXTENSION = "OrvFinderExtension.appex"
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
EXTENSION_LIBRARIES = {
    "/System/Library/Frameworks/FinderSync.framework/Versions/A/FinderSync": "FinderSync",
    "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit": "AppKit",
    "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation": "Foundation",
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation": "CoreFoundation",
    "/usr/lib/libobjc.A.dylib": "libobjc",
    "/usr/lib/libc++.1.dylib": "libc++",
    "/usr/lib/libSystem.B.dylib": "libSystem",
}
# And the application, which tells the person through the user notification centre and writes the
# Office files over zlib.
APP_LIBRARIES = {
    **EXTENSION_LIBRARIES,
    "/System/Library/Frameworks/UserNotifications.framework/Versions/A/UserNotifications": "UserNotifications",
    "/usr/lib/libz.1.dylib": "libz",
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
# And the engine's tests, which reach the kernel, Core Foundation and zlib alone.
ENGINE_TESTS_LIBRARIES = {
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation": "CoreFoundation",
    "/usr/lib/libz.1.dylib": "libz",
    "/usr/lib/libc++.1.dylib": "libc++",
    "/usr/lib/libSystem.B.dylib": "libSystem",
}

# What AppKit and the distributed notification centre call on Orv's delegate, each with a
# notification as its one argument.
APP_DELEGATE = "OrvAppDelegate"
APP_DELEGATE_ENTRIES = {
    "applicationWillFinishLaunching:": "v@:@",
    "actionDidArrive:": "v@:@",
    "applicationDidBecomeActive:": "v@:@",
}

# What the "İptal" button of a copy's or move's window sends its target, by selector.
TRANSFER_PANEL = "OrvTransferPanel"
TRANSFER_PANEL_ENTRIES = {"cancelWork:": "v@:@"}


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


def appex():
    return os.path.join(APP, "Contents", "PlugIns", EXTENSION)


def bundles():
    """Orv.app and its extension, by their names."""
    return {"Orv.app": APP, EXTENSION: appex()}


def info(bundle):
    return check_packaging.load(os.path.join(bundle, "Contents", "Info.plist"))


def executable(bundle):
    return os.path.join(bundle, "Contents", "MacOS", info(bundle)["CFBundleExecutable"])


def fixed_up_slice(bundle, arch, folder):
    """The `arch` slice of the executable as a file of its own in `folder`, with every pointer as dyld
    leaves it, and the imported symbol that dyld binds at each address.

    LLVM 19's linker writes chained fixups: each pointer holds its target packed with the next fixup's
    distance, which llvm-otool prints without following; llvm-objdump decodes them. LLVM 14's writes
    plain pointers and dyld's classic opcodes, which llvm-otool reads itself: the slice stays as it is."""
    path = os.path.join(folder, arch)
    tool("llvm-lipo", executable(bundle), "-thin", arch, "-output", path)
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


def objc_classes(bundle, arch):
    """The executable's own classes: name -> (superclass symbol, {selector: type encoding})."""
    classes = {}
    in_class_list = False
    methods = selector = None
    with tempfile.TemporaryDirectory() as folder:
        path, imports = fixed_up_slice(bundle, arch, folder)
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


# macOS 13's mkfifoat and mknodat, which the copy engine makes FIFOs and devices with: an SDK whose
# libSystem stubs lack them (a subset, as Linux cross-builds against) leaves them to be found when the
# program loads, from the libSystem of every system the build is for (apps/orv-app/files/CMakeLists.txt).
LEFT_TO_LOAD_TIME = r"external _(mkfifoat|mknodat) \(dynamically looked up\)$"


class Nesting(unittest.TestCase):
    def test_the_extension_is_the_one_plug_in_three_levels_below_the_application(self):
        self.assertEqual(os.listdir(os.path.join(APP, "Contents", "PlugIns")), [EXTENSION])
        self.assertEqual(os.path.dirname(os.path.dirname(os.path.dirname(appex()))), APP)

    def test_the_extension_is_identified_as_one_of_the_application(self):
        # macOS registers an extension only under its application's identifier.
        self.assertTrue(info(appex())["CFBundleIdentifier"].startswith(info(APP)["CFBundleIdentifier"] + "."))

    def test_each_contents_macos_holds_exactly_its_executable(self):
        for name, bundle in bundles().items():
            with self.subTest(bundle=name):
                self.assertTrue(os.path.isfile(executable(bundle)))
                self.assertEqual(os.listdir(os.path.join(bundle, "Contents", "MacOS")), [info(bundle)["CFBundleExecutable"]])


class Slices(unittest.TestCase):
    def test_both_architectures(self):
        for name, bundle in bundles().items():
            with self.subTest(bundle=name):
                self.assertEqual(set(tool("llvm-lipo", "-archs", executable(bundle)).split()), ARCHITECTURES)

    def test_each_slice_is_for_macos_from_the_minimum_info_plist_declares_built_against_a_recent_sdk(self):
        for name, bundle in bundles().items():
            self.assertEqual(info(bundle)["LSMinimumSystemVersion"], MINIMUM_SYSTEM, name)
            for arch in sorted(ARCHITECTURES):
                with self.subTest(bundle=name, arch=arch):
                    build = build_version(arch, executable(bundle))
                    self.assertEqual(build["platform"], "macos")
                    self.assertEqual(build["minos"], MINIMUM_SYSTEM)
                    self.assertGreaterEqual(version(build["sdk"]), MINIMUM_SDK, f"the {arch} slice's SDK is {build['sdk']}")


class Linking(unittest.TestCase):
    CASES = {"Orv.app": (APP_LIBRARIES, "AppKit"), EXTENSION: (EXTENSION_LIBRARIES, "FinderSync")}

    def test_only_the_allowed_libraries_are_loaded_from_dyld_without_a_run_path(self):
        for name, bundle in bundles().items():
            allowed, needed = self.CASES[name]
            for arch in sorted(ARCHITECTURES):
                with self.subTest(bundle=name, arch=arch):
                    lines = tool("llvm-otool", "-arch", arch, "-L", executable(bundle)).splitlines()[1:]
                    linked = {line.split(" (compatibility")[0].strip() for line in lines}
                    self.assertIn(next(path for path, short in allowed.items() if short == needed), linked)
                    self.assertLessEqual(linked, set(allowed))
                    commands = load_commands(arch, executable(bundle))
                    loaders = [command.split()[command.split().index("name") + 1]
                               for command in commands if "LC_LOAD_DYLINKER" in command]
                    self.assertEqual(loaders, ["/usr/lib/dyld"])
                    for kind in ("LC_RPATH", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB", "LC_LOAD_UPWARD_DYLIB"):
                        self.assertFalse(any(kind in command for command in commands), kind)

    def test_every_imported_symbol_is_bound_to_an_allowed_library(self):
        for name, bundle in bundles().items():
            allowed = set(self.CASES[name][0].values())
            for arch in sorted(ARCHITECTURES):
                with self.subTest(bundle=name, arch=arch):
                    undefined = tool("llvm-nm", "-m", "-u", f"--arch={arch}", executable(bundle)).splitlines()
                    self.assertTrue(undefined)
                    unbound = []
                    for line in undefined:
                        bound = re.search(r"\(from ([^)]+)\)", line)
                        if bound is None and re.search(LEFT_TO_LOAD_TIME, line):
                            continue
                        if bound is None or bound.group(1) not in allowed:
                            unbound.append(line.strip())
                    self.assertEqual(unbound, [])


class ObjectiveCClasses(unittest.TestCase):
    def assert_class(self, bundle, name, superclass, entries):
        """`name` is a class of the bundle's executable in both slices, of `superclass` when one is
        given, answering every selector of `entries` with its type encoding."""
        for arch in sorted(ARCHITECTURES):
            with self.subTest(cls=name, arch=arch):
                classes = objc_classes(bundle, arch)
                self.assertIn(name, classes)
                found, methods = classes[name]
                if superclass is not None:
                    self.assertEqual(found, superclass)
                self.assertEqual({selector: methods.get(selector) for selector in entries}, entries)

    def test_principal_class_is_a_finder_sync_extension_with_every_host_entry(self):
        name = info(appex())["NSExtension"]["NSExtensionPrincipalClass"]
        self.assert_class(appex(), name, "_OBJC_CLASS_$_FIFinderSync", HOST_ENTRIES)

    def test_workspace_observer_answers_the_notification_centre(self):
        self.assert_class(appex(), WORKSPACE_OBSERVER, None, WORKSPACE_OBSERVER_ENTRIES)

    def test_application_delegate_receives_the_actions(self):
        self.assert_class(APP, APP_DELEGATE, "_OBJC_CLASS_$_NSObject", APP_DELEGATE_ENTRIES)

    def test_transfer_window_answers_its_cancel_button(self):
        self.assert_class(APP, TRANSFER_PANEL, "_OBJC_CLASS_$_NSObject", TRANSFER_PANEL_ENTRIES)


class BuiltInfoPlist(check_packaging.InfoPlist):
    """The packaging checks, on the property list built into the extension."""

    def setUp(self):
        self.info = info(appex())


class BuiltAppInfoPlist(check_packaging.AppInfoPlist):
    """The packaging checks, on the property list built into the application."""

    def setUp(self):
        self.info = info(APP)


class BuiltEntitlements(check_packaging.Entitlements):
    """The packaging checks, on the extension's entitlements beside Orv.app that signing uses."""

    def setUp(self):
        check_packaging.ENTITLEMENTS = os.path.join(os.path.dirname(APP), "OrvFinderExtension.entitlements")


class BuiltAppEntitlements(check_packaging.AppEntitlements):
    """The packaging checks, on the application's entitlements beside Orv.app."""

    def setUp(self):
        check_packaging.APP_ENTITLEMENTS = os.path.join(os.path.dirname(APP), "Orv.entitlements")


@unittest.skipUnless(len(sys.argv) == 3, "no engine tests given")
class EngineTests(unittest.TestCase):
    def test_both_slices_are_for_macos_14_2_and_load_only_system_libraries(self):
        self.assertEqual(set(tool("llvm-lipo", "-archs", ENGINE_TESTS).split()), ARCHITECTURES)
        for arch in sorted(ARCHITECTURES):
            with self.subTest(arch=arch):
                build = build_version(arch, ENGINE_TESTS)
                self.assertEqual((build["platform"], build["minos"]), ("macos", MINIMUM_SYSTEM))
                lines = tool("llvm-otool", "-arch", arch, "-L", ENGINE_TESTS).splitlines()[1:]
                linked = {line.split(" (compatibility")[0].strip() for line in lines}
                self.assertLessEqual(linked, set(ENGINE_TESTS_LIBRARIES))
                commands = load_commands(arch, ENGINE_TESTS)
                self.assertFalse(any("LC_RPATH" in command for command in commands))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    APP = os.path.abspath(sys.argv[1])
    if len(sys.argv) == 3:
        ENGINE_TESTS = os.path.abspath(sys.argv[2])
    find_tools()
    unittest.main(argv=sys.argv[:1], verbosity=2)
