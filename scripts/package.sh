#!/usr/bin/env bash
# Builds a Release of Orv and its modules for GNOME Files, Nemo and Caja and makes their Debian package,
# build/package/orv_<version>_amd64.deb, with CPack (cmake/Packaging.cmake says what it holds), then
# checks it with lintian: an error or a warning that the package does not override fails the run.
# Install it with `sudo apt install ./build/package/orv_1.0_amd64.deb`; `sudo apt purge orv` removes it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
. scripts/deps.sh
orv_require_packages "${orv_build_packages[@]}" "${orv_package_packages[@]}"

out="$root/build/package"
build="$out/cmake"
# Debian's flags for packages, hardening included (fortified calls, full RELRO, immediate binding);
# their -ffile-prefix-map, made from the current folder, keeps the checkout's path out of the files.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
echo "Building Orv and its file-manager modules (Release) in $build …"
# Only what the package holds is built; installing then builds nothing more.
orv_build_quietly "$build" "orv-app orv-nautilus orv-nemo orv-caja" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"

rm -f "$out"/orv_*.deb
if ! (cd "$build" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out") >"$build/cpack.log" 2>&1; then
    cat "$build/cpack.log" >&2
    exit 1
fi
deb="$(echo "$out"/orv_*_amd64.deb)"
echo "Package: $deb"

# Every tag it finds is shown (info too), without its notice that it runs as root.
if report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)"; then status=0; else status=$?; fi
printf '%s\n' "$report" | grep -v "running with root privileges" || true
if [ "$status" -ne 0 ]; then
    echo "lintian found an error or a warning that the package does not override in $deb" >&2
    exit 1
fi
echo "lintian: no error and no warning"
