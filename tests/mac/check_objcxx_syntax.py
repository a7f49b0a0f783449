"""Compiles one Objective-C++ source of the macOS bridge in syntax-only mode.

Where there is no macOS SDK, the source is checked against this project's own declarations of the
Cocoa and Finder Sync interfaces it uses (platform/mac/declarations), with the core's headers and
warning set: a misspelt selector, a wrong receiver or a C++ type mismatch with the core fails.

Usage: check_objcxx_syntax.py SOURCE DECLARATIONS_DIR INCLUDE_DIR [COMPILER_OPTION...]
Exits 77 (skipped) when no clang++ is on PATH.
"""

import shutil
import subprocess
import sys

SKIPPED = 77


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    source, declarations, include, options = argv[1], argv[2], argv[3], argv[4:]

    clang = shutil.which("clang++")
    if clang is None:
        print("SKIPPED: clang++ is not installed (Debian package: clang); the Objective-C++ bridge was not checked")
        return SKIPPED

    command = [
        clang,
        "-x", "objective-c++",
        "-std=c++20",
        "-fsyntax-only",
        "-fblocks",
        # ARC needs the Apple runtime; on Linux clang would otherwise assume the legacy GNU one.
        "-fobjc-runtime=macosx-14.0",
        "-isystem", declarations,
        "-I", include,
        *options,
        "-Werror",
        source,
    ]
    print(" ".join(command), flush=True)
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
