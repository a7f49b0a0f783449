#!/usr/bin/env bash
# Builds a Release of Orv and its modules for the file managers and makes their Debian packages for this
# machine's Debian release with CPack (cmake/Packaging.cmake says what each holds): Orv's,
# build/package/orv_<version>_amd64.deb, and one for each file manager's module,
# build/package/orv-nautilus_<version>_amd64.deb and so on, the version naming the release
# ("1.0+deb12"). Then it checks each with lintian: an error or a warning that a package does not
# override fails the run. Install Orv with the file manager's one:
# `sudo apt install ./build/package/orv_1.0+deb12_amd64.deb ./build/package/orv-nemo_1.0+deb12_amd64.deb`;
# `sudo apt purge orv` removes both.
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
# Only what the packages hold is built (the modules of the file managers whose libraries are there);
# installing then builds nothing more. Warnings are fatal: the optimiser sees what a Debug build does not.
orv_build_quietly "$build" orv-packaged -DCMAKE_BUILD_TYPE=Release -DORV_WARNINGS_AS_ERRORS=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"

rm -f "$out"/orv*_*.deb
if ! (cd "$build" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out") >"$build/cpack.log" 2>&1; then
    cat "$build/cpack.log" >&2
    exit 1
fi
for deb in "$out"/orv*_*.deb; do
    echo "Package: $deb"
    # Every tag it finds is shown (info too), without its notice that it runs as root.
    if report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)"; then status=0; else status=$?; fi
    printf '%s\n' "$report" | grep -v "running with root privileges" || true
    if [ "$status" -ne 0 ]; then
        echo "lintian found an error or a warning that the package does not override in $deb" >&2
        exit 1
    fi
done
echo "lintian: no error and no warning in any package"
