"""check_bundle.py's reading of a slice's build version, and its stop when a tool is missing.

The slices check runs on an Orv.app with the extension inside whose executables are made here: each a
universal Mach-O file of two slices, each with nothing but the header and one LC_BUILD_VERSION
command that records the minimum system and the SDK a case gives, as the linker writes them. It must
pass bundles built against a 14.2 SDK or a later one for a 14.2 minimum, and fail every other one, in
either bundle, by LLVM's own reading of the files.

Usage: test_check_bundle.py APP_INFO_PLIST INFO_PLIST
Exits 77 (skipped) when LLVM's tools are not installed.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source folder for the bundle check
import check_bundle

SKIPPED = 77
APP_INFO_PLIST = ""
INFO_PLIST = ""

# <mach-o/loader.h> and <mach/machine.h>, as Apple publishes them.
MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 0x2
LC_BUILD_VERSION = 0x32
PLATFORM_MACOS = 1
FAT_MAGIC = 0xCAFEBABE
CPU_TYPES = {"arm64": (0x0100000C, 0), "x86_64": (0x01000007, 3)}
SLICE_ALIGNMENT = 14  # 2^14 bytes, as the linker aligns a slice for arm64


def packed_version(text):
    """The nibble form of LC_BUILD_VERSION: xxxx.yy.zz."""
    major, minor = (int(part) for part in text.split("."))
    return major << 16 | minor << 8


def slice_bytes(arch, minos, sdk):
    cputype, cpusubtype = CPU_TYPES[arch]
    build_version = struct.pack("<6I", LC_BUILD_VERSION, 24, PLATFORM_MACOS, packed_version(minos), packed_version(sdk), 0)
    header = struct.pack("<7I4x", MH_MAGIC_64, cputype, cpusubtype, MH_EXECUTE, 1, len(build_version), 0)
    return header + build_version


def universal_bytes(minos, sdk):
    slices = [(arch, slice_bytes(arch, minos, sdk)) for arch in sorted(CPU_TYPES)]
    alignment = 1 << SLICE_ALIGNMENT
    header = struct.pack(">2I", FAT_MAGIC, len(slices))
    offset = alignment
    body = b""
    for arch, data in slices:
        cputype, cpusubtype = CPU_TYPES[arch]
        header += struct.pack(">5I", cputype, cpusubtype, offset, len(data), SLICE_ALIGNMENT)
        body += data.ljust(alignment, b"\0")
        offset += alignment
    return header.ljust(alignment, b"\0") + body


def make_contents(bundle, info_plist, name, minos, sdk):
    contents = os.path.join(bundle, "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    shutil.copy(info_plist, os.path.join(contents, "Info.plist"))
    with open(os.path.join(contents, "MacOS", name), "wb") as file:
        file.write(universal_bytes(minos, sdk))


def make_bundle(folder, minos, sdk, extension=None):
    """Orv.app with the extension inside, both for `minos` and `sdk` unless `extension` gives the
    extension's own."""
    app = os.path.join(folder, "Orv.app")
    make_contents(app, APP_INFO_PLIST, "Orv", minos, sdk)
    make_contents(os.path.join(app, "Contents", "PlugIns", check_bundle.EXTENSION), INFO_PLIST, "OrvFinderExtension",
                  *(extension or (minos, sdk)))
    return app


def run_slices_check(app):
    """The failures of check_bundle.py's slices checks on `app`, as their report's text."""
    check_bundle.APP = app
    suite = unittest.TestLoader().loadTestsFromTestCase(check_bundle.Slices)
    report = io.StringIO()
    result = unittest.TextTestRunner(stream=report, verbosity=0).run(suite)
    return "" if result.wasSuccessful() else report.getvalue()


class SlicesCheck(unittest.TestCase):
    def test_passes_a_14_2_minimum_built_against_14_2_or_later_and_fails_the_rest(self):
        cases = [
            # minimum, SDK, what the failure report names (None: passes)
            ("14.2", "14.2", None),
            ("14.2", "15.2", None),
            ("14.2", "14.1", "SDK is 14.1"),
            ("14.2", "13.3", "SDK is 13.3"),
            ("14.2", "0.0", "SDK is n/a"),
            ("13.0", "14.2", "'13.0' != '14.2'"),
            ("15.0", "15.0", "'15.0' != '14.2'"),
        ]
        for minos, sdk, failure in cases:
            with self.subTest(minos=minos, sdk=sdk), tempfile.TemporaryDirectory() as folder:
                report = run_slices_check(make_bundle(folder, minos, sdk))
                if failure is None:
                    self.assertEqual(report, "")
                else:
                    self.assertIn(failure, report)

    def test_fails_an_extension_that_differs_from_a_passing_application(self):
        with tempfile.TemporaryDirectory() as folder:
            report = run_slices_check(make_bundle(folder, "14.2", "14.2", extension=("14.2", "13.3")))
        self.assertIn("SDK is 13.3", report)
        self.assertIn("bundle='OrvFinderExtension.appex'", report)


class MissingTool(unittest.TestCase):
    def test_stops_before_any_check_naming_the_tool(self):
        with tempfile.TemporaryDirectory() as empty, tempfile.TemporaryDirectory() as folder:
            app = make_bundle(folder, "14.2", "14.2")
            run = subprocess.run(
                [sys.executable, check_bundle.__file__, app],
                env={**os.environ, "PATH": empty},
                capture_output=True,
                text=True,
            )
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("llvm-lipo is not installed", run.stderr)
        self.assertNotIn("Ran", run.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    APP_INFO_PLIST, INFO_PLIST = sys.argv[1:]
    if any(check_bundle.find_tool(name) is None for name in check_bundle.LLVM_TOOLS):
        print("SKIPPED: LLVM's lipo, otool or nm is not installed (Debian package: llvm-N of the release's LLVM, 14 in Debian 12, 19 in Debian 13); check_bundle.py was not tested")
        sys.exit(SKIPPED)
    check_bundle.find_tools()
    unittest.main(argv=sys.argv[:1], verbosity=2)
