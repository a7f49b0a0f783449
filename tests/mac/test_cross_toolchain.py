"""cmake/MacOSCross.cmake stops the configure, with the reason, on an SDK older than 14.2 and on a
missing tool, and accepts a 14.2 SDK with every tool.

Each case configures a project of no language with the toolchain, which reads the toolchain file and
nothing more. The SDK is a folder made here that has what the toolchain looks at: the Finder Sync
framework's folder and an AvailabilityVersions.h that defines the systems a case gives. The tools are
links, in a folder that is the configure's only PATH, to the ones this machine has.

Usage: test_cross_toolchain.py CMAKE TOOLCHAIN
Exits 77 (skipped) when LLVM's tools that the toolchain needs are not installed.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source folder for the bundle check
# The bundle check looks for LLVM's tools by the names the toolchain looks for them by.
from check_bundle import OLDEST_LLVM, find_tool

SKIPPED = 77
CMAKE = TOOLCHAIN = ""

TOOLS = ("clang++", "clang", "ld64.lld", "llvm-lipo", "llvm-libtool-darwin", "llvm-install-name-tool")


def make_sdk(folder, systems):
    """An SDK folder whose AvailabilityVersions.h defines __MAC_<system> for each of `systems`;
    none when `systems` is None."""
    sdk = os.path.join(folder, "MacOSX.sdk")
    os.makedirs(os.path.join(sdk, "System", "Library", "Frameworks", "FinderSync.framework"))
    os.makedirs(os.path.join(sdk, "usr", "include"))
    if systems is not None:
        with open(os.path.join(sdk, "usr", "include", "AvailabilityVersions.h"), "w") as file:
            for system in systems:
                major, minor = system.split(".")
                file.write(f"#define __MAC_{major}_{minor} {int(major) * 10000 + int(minor) * 100}\n")
    return sdk


def make_tools(folder, missing=()):
    """A folder of links to this machine's tools by the names the toolchain looks for, less `missing`."""
    tools = os.path.join(folder, "tools")
    os.makedirs(tools)
    for name in TOOLS:
        if name not in missing:
            path = find_tool(name)
            os.symlink(path, os.path.join(tools, os.path.basename(path)))
    return tools


def configure(folder, sdk, tools):
    source = os.path.join(folder, "source")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w") as file:
        file.write('cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\nmessage(STATUS "configured")\n')
    environment = {key: value for key, value in os.environ.items() if key != "ORV_MACOS_SDK"}
    environment["PATH"] = tools
    return subprocess.run(
        [CMAKE, "-S", source, "-B", os.path.join(folder, "build"), "-G", "Unix Makefiles",
         f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}", f"-DCMAKE_OSX_SYSROOT={sdk}",
         # Configuring needs no build program; naming one keeps CMake from looking on PATH.
         "-DCMAKE_MAKE_PROGRAM=/bin/true"],
        env=environment, capture_output=True, text=True)


class CrossToolchain(unittest.TestCase):
    def run_case(self, systems, missing=()):
        with tempfile.TemporaryDirectory() as folder:
            return configure(folder, make_sdk(folder, systems), make_tools(folder, missing))

    def test_accepts_a_14_2_sdk_or_a_later_one_with_every_tool(self):
        for systems in (["14.0", "14.1", "14.2"], ["14.2", "15.0", "15.2"]):
            with self.subTest(systems=systems):
                run = self.run_case(systems)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("configured", run.stdout)

    def test_stops_on_an_sdk_older_than_14_2(self):
        for systems in (["13.3", "14.0", "14.1"], None):
            with self.subTest(systems=systems):
                run = self.run_case(systems)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("is older than 14.2", run.stderr)
                self.assertNotIn("configured", run.stdout)

    def test_stops_on_a_missing_tool_naming_it(self):
        for missing in TOOLS:
            with self.subTest(missing=missing):
                run = self.run_case(["14.2"], missing=[missing])
                self.assertNotEqual(run.returncode, 0)
                name = re.escape(missing)
                self.assertRegex(run.stderr, rf"Could not find \w+ using the following names:[^:]*\s{name}-{OLDEST_LLVM},\s+{name}\s")
                self.assertNotIn("configured", run.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    CMAKE, TOOLCHAIN = sys.argv[1], os.path.abspath(sys.argv[2])
    absent = [name for name in TOOLS if find_tool(name) is None]
    if absent:
        print(f"SKIPPED: {', '.join(absent)} not installed (Debian packages: clang-N lld-N llvm-N of the release's LLVM, 14 in Debian 12, 19 in Debian 13); the toolchain was not tested")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1], verbosity=2)
