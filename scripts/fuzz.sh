#!/usr/bin/env bash
# Runs every fuzz target for longer than the test command does: `scripts/fuzz.sh [seconds]`, each
# target for that long (default 600), all at once. The working corpora grow in build/fuzz/corpus;
# an input that fails is saved in build/fuzz/artifacts. Ends with each target's executions.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
orv_require_packages "${orv_build_packages[@]}" "${orv_test_packages[@]}"

seconds="${1:-600}"
cmake --preset fuzz -DORV_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build --preset fuzz
status=0
ctest --preset fuzz -j "$(nproc)" -V >build/fuzz/fuzz.log 2>&1 || status=$?
# ctest prefixes each line of a test's output with the test's number.
awk '/Test +#[0-9]+: fuzz\./ { gsub(/[#:]/, "", $3); name[$3] = $4 }
     / Done [0-9]+ runs in / { split($1, n, ":"); runs[n[1]] = $3 " runs in " $6 " s" }
     END { for (t in name) print name[t] ": " (t in runs ? runs[t] : "no final count (see build/fuzz/fuzz.log)") }' \
    build/fuzz/fuzz.log | sort
grep -E "tests passed|tests failed" build/fuzz/fuzz.log
exit "$status"
