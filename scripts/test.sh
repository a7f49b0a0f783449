#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
orv_require_packages "${orv_build_packages[@]}" "${orv_test_packages[@]}"

preset=default
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the tests that cross threads
# under ThreadSanitizer, and a short run of every fuzz target; any report fails the run.
for preset in asan tsan fuzz; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
