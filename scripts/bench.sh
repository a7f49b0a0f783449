#!/usr/bin/env bash
# The bench command: installs what is missing, builds the benchmarks and the Linux stand-ins in
# Release (build/bench), runs every benchmark on a private session bus, measures the start of
# `orv-host menu items` beside /bin/true and Orv's resident memory while it waits, and prints each figure with its ratio and target. The
# tables and the plot of the listing's cost against the folder's size land in build/bench/report/
# (docs/benchmarks.md shows one run's). With arguments, only the benchmark program runs, with them
# (for example --benchmark_filter=TemplateNames), and prints its own output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# The file managers' modules too, whose menu calls are measured, and GNOME Files in its real window.
orv_require_packages "${orv_build_packages[@]}" libbenchmark-dev gnuplot-nox time python3 python3-gi \
    "${orv_nautilus_packages[@]}" "${orv_kde_packages[@]}" extra-cmake-modules

build="$root/build/bench"
report="$build/report"
echo "Building the benchmarks in $build …"
mkdir -p "$report"
orv_build_quietly "$build" "orv_bench orv_bench_gtk3_modules orv_bench_dolphin orv-host orv-nautilus orv-app" -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=ON

# A bus of its own: no running Orv or orv-host of the session answers, and nothing of the run stays.
# A desktop's notification server answers there, which Orv tells its failures to; it ends with the bus.
quiet_bus() {
    dbus-run-session --dbus-daemon="$root/scripts/quiet-dbus-daemon" -- bash -c '
        /usr/bin/python3 "$0" &
        gdbus wait --session --timeout 10 org.freedesktop.Notifications
        exec "$@"
    ' "$root/bench/notification_server.py" "$@"
}

if [ $# -gt 0 ]; then
    quiet_bus "$build/bench/orv_bench" "$@"
    exit
fi

# Every benchmark but the delivery one (a fixed 10,000 actions) repeats three times and reports its
# median. The GTK 3 modules' menu calls run in a program of their own, beside GNOME Files' GTK 4, and
# Dolphin's plugin's in a Qt program of its own.
quiet_bus bash -c '
    set -euo pipefail
    "$1/bench/orv_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$2/benchmarks.json" --benchmark_out_format=json
    "$1/bench/orv_bench_gtk3_modules" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$2/gtk3-modules.json" --benchmark_out_format=json
    # The copy benchmarks again with GIO'"'"'s own file system, as without GVfs on the bus.
    GIO_USE_VFS=local "$1/bench/orv_bench" --benchmark_filter=Transfer --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_out="$2/transfer-local.json" --benchmark_out_format=json
    "$1/bench/orv_bench_dolphin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$2/dolphin.json" --benchmark_out_format=json
    python3 "$3/bench/process_start.py" "$1/bin/orv-host menu items" /bin/true >"$2/process-start.json"
    python3 "$3/bench/idle_memory.py" "$1/bin/Orv" >"$2/idle-memory.json"
' bench "$build" "$report" "$root"

# GNOME Files' resident memory over 1,000 menus of each kind, with the module and without, in the real
# GNOME Files under Xvfb (bench/gnome_files_menus.py: as root, in private mount namespaces, on buses of
# its own; about half an hour). Where it cannot run it says why and the rest goes on.
status=0
/usr/bin/python3 "$root/bench/gnome_files_menus.py" \
    --module "$build/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-nautilus.so" \
    --out "$report/gnome-files-menus.json" >"$report/gnome-files-menus.txt" 2>&1 || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || { cat "$report/gnome-files-menus.txt"; exit "$status"; }
grep -E '^(SKIPPED|\| GNOME Files)' "$report/gnome-files-menus.txt" || true

echo
python3 "$root/bench/report.py" "$report/benchmarks.json" "$report/process-start.json" "$report" \
    "$report/gtk3-modules.json" "$report/transfer-local.json" "$report/dolphin.json"
gnuplot -e "data='$report/listing.dat'; output='$report/listing.png'" "$root/bench/listing.gp"
echo
echo "Tables: $report/results.md   plot: $report/listing.png"
