#!/usr/bin/env bash
# Builds the Linux stand-ins and opens orv-host, the file manager's stand-in with the extension in it,
# in the current folder. The first command that goes to the main application launches Orv from its
# bundle through the extension's own launch path; Orv logs every action it receives. Arguments are
# passed to orv-host, so one request can be made instead (scripts/run.sh menu container).
# When no session bus is reachable, a private one is started for as long as orv-host runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
orv_require_packages "${orv_build_packages[@]}"

build="$root/build/run"
echo "Building orv-host and Orv in $build …"
orv_build_quietly "$build" "orv-host orv-app" -DCMAKE_BUILD_TYPE=RelWithDebInfo
host="$build/bin/orv-host"

log="${ORV_APP_LOG:-${XDG_STATE_HOME:-$HOME/.local/state}/orv/actions.log}"
echo "Orv logs every action it receives to $log (tail -f it in another terminal)."

bus_is_reachable() {
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetId >/dev/null 2>&1
}

if bus_is_reachable; then
    exec "$host" "$@"
fi
echo "No session bus is reachable: a private one runs for this session (Orv ends with it)."
exec dbus-run-session --dbus-daemon="$root/scripts/quiet-dbus-daemon" -- "$host" "$@"
