#!/usr/bin/env bash
# Pictures of the extension's menus in a real GNOME Files window, for the README: builds the GNOME
# Files module and Orv (build/pictures), runs the real-window test with them, and keeps the pictures
# of the menus that this run showed in docs/. As root, like the test: it lays the module over GNOME
# Files' extensions folder in a private mount namespace.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
orv_require_packages "${orv_build_packages[@]}" "${orv_nautilus_packages[@]}"

build="$root/build/pictures"
echo "Building the GNOME Files module and Orv in $build …"
orv_build_quietly "$build" "orv-nautilus orv-app" -DCMAKE_BUILD_TYPE=RelWithDebInfo
/usr/bin/python3 "$root/tests/nautilus/window_test.py" \
    --module "$build/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-nautilus.so" \
    --extensions-dir "$(pkg-config --variable=extensiondir libnautilus-extension-4)" \
    --screenshots "$root/docs"
