#!/usr/bin/env bash
# Installs what is missing, checks the sources' layout (scripts/format.sh), configures, builds and runs
# every test.
#   bash scripts/test.sh           everything below
#   bash scripts/test.sh --quick   this machine's build and its suite only: no Debian packages (the
#                                  tests labelled "package", which install them, are left out), no
#                                  sanitizers or fuzzers, no Debian 13 root, no Finder extension
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
    "") ;;
    --quick) quick=true ;;
    *) echo "usage: bash scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
. scripts/deps.sh
orv_require_packages "${orv_test_command_packages[@]}"

# The sources' layout first, before the long build: it names each file to format and the command.
# Debian 12's clang-format is the one the layout is kept with; Debian 13's root checks the tree no
# further (a later clang-format lays a few constructs out otherwise).
if [ -z "${ORV_DEBIAN13_ROOT:-}" ]; then
    bash scripts/format.sh --check
fi

# The Debian packages, which tests/package installs into fresh roots, one file manager in each, and
# uses there.
left_out=()
if [ "$quick" = true ]; then
    left_out=(-LE package)
else
    bash scripts/package.sh
fi

preset=default
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "${left_out[@]}"
if [ "$quick" = true ]; then
    echo "quick: the packages and their install tests, the sanitizers' and fuzzers' runs, Debian 13 and the Finder extension were left out (bash scripts/test.sh runs them)"
    exit 0
fi

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang (the Mac's
# compiler: the whole tree builds with GCC and with clang, with the same warnings), the tests that
# cross threads under ThreadSanitizer, and a short run of every fuzz target; any report fails the run.
# In Debian 13's root (below) they are left to Debian 12: they try the code, not the release.
warnings=OFF
[ "${CI:-}" = "true" ] && warnings=ON
if [ -z "${ORV_DEBIAN13_ROOT:-}" ]; then
    for preset in asan tsan fuzz; do
        cmake --preset "$preset" -DORV_WARNINGS_AS_ERRORS="$warnings" >/dev/null
        cmake --build --preset "$preset"
        ctest --preset "$preset" -j "$(nproc)"
    done
fi

# On Debian 12, this same command again in a throwaway Debian 13 root (scripts/debian13.sh): its
# packages, the build, the whole suite with GNOME Files 48's, Nemo 6.4's and Caja's real windows, and
# the Finder extension with Debian 13's LLVM. Where the root cannot be made, one line says so.
if [ -z "${ORV_DEBIAN13_ROOT:-}" ] && [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = bookworm ]; then
    bash scripts/debian13.sh test
fi

# Orv for the Mac with the Finder extension inside, and the engine's tests for the Mac, built for the
# Mac against the macOS SDK that ORV_MACOS_SDK names (Apple's, never part of this project), and both
# bundles and the tests' executable checked (a Mac runs it). Last, so that
# its verdict ends the output; the suite has compiled the Objective-C++ against
# platform/mac/declarations either way.
if [ -n "${ORV_MACOS_SDK:-}" ]; then
    cmake --preset macos-cross -DORV_WARNINGS_AS_ERRORS="$warnings" >/dev/null
    cmake --build --preset macos-cross
    python3 tests/mac/check_bundle.py build/macos-cross/Orv.app build/macos-cross/tests/orv-app/mac/orv_mac_engine_tests
    echo "macOS: Orv.app, with OrvFinderExtension.appex inside, and the engine's tests built against $ORV_MACOS_SDK and checked; neither bundle is signed and the tests are not run (Mac-only steps)"
else
    echo "macOS: Orv.app and the Finder extension were NOT built or checked: no macOS SDK given (set ORV_MACOS_SDK to a MacOSX14.2.sdk folder); only the syntax check of the Objective-C++ against platform/mac/declarations ran"
fi
