#!/usr/bin/env bash
# The repeat command: builds the AddressSanitizer and ThreadSanitizer trees (as the test command
# does), then runs every test labelled "processes" (each starts a private bus or another process)
# ROUNDS times (default 200), JOBS at once (default: one per core), in a random order, under each
# sanitizer: once with the GIO modules as installed (GVfs among them where it is installed) and once
# with GIO_USE_VFS=local, as on a machine without GVfs. The output of every failed run is kept in
# build/repeat/; the exit status is 1 when any run failed. docs/reliability.md shows one run's figures.
#   scripts/repeat.sh [ROUNDS [JOBS]]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
orv_require_packages "${orv_build_packages[@]}" "${orv_test_packages[@]}"
rounds="${1:-200}"
jobs="${2:-$(nproc)}"

for preset in asan tsan; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

report=build/repeat
rm -rf "$report"
mkdir -p "$report"
if dpkg-query -W -f='${Status}' gvfs 2>/dev/null | grep -q "install ok installed"; then
    echo "GVfs is installed: the first run of each build loads it."
else
    echo "GVfs is not installed: both runs of each build use GIO's local file system."
fi
status=0
for preset in asan tsan; do
    for vfs in installed local; do
        echo "== $preset, GIO modules: $vfs"
        python3 scripts/repeat.py "$preset" "$rounds" "$jobs" "$vfs" "$report" || status=1
    done
done

echo
echo "| build | GIO modules | tests | rounds | runs | at once | seed | failed | minutes |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
while IFS=$'\t' read -r preset vfs tests runs_per_test runs at_once seed failed minutes; do
    echo "| $preset | $vfs | $tests | $runs_per_test | $runs | $at_once | $seed | $failed | $minutes |"
done <"$report/runs.tsv"
exit "$status"
