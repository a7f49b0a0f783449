# Sourced by the project's commands: makes sure the Debian packages they need are installed, and
# builds what they run.
# `orv_require_packages pkg...` installs what is missing with apt-get when run as root; otherwise it
# prints the exact install line and exits.
# `orv_build_quietly DIR "TARGET..." [CMAKE_OPTION...]` configures the project (Ninja, no tests) into
# DIR and builds the targets, keeping the output in DIR/build.log; on failure it shows it and exits.

# The Debian release whose package names the lists use: this machine's, or the one that `orv_release` names
# (scripts/debian13.sh reads the lists for 13). Its LLVM is Debian's: 14 in Debian 12, 19 in Debian 13.
orv_release="${orv_release:-$(. /etc/os-release && echo "${VERSION_ID%%.*}")}"
# Dolphin's plugin builds on KDE Frameworks 5 and Qt 5 in Debian 12, on 6 in Debian 13.
case "$orv_release" in
    13) orv_llvm=19
        # Plasma 6's Dolphin shows its own commands in Turkish only in a Turkish locale, which its
        # real-window test makes from the locale sources of `locales`.
        orv_kde_packages=(libkf6kio-dev libkf6config-dev libkf6coreaddons-dev qt6-base-dev locales) ;;
    *) orv_llvm=14
       orv_kde_packages=(libkf5kio-dev libkf5config-dev libkf5coreaddons-dev qtbase5-dev) ;;
esac

# Orv for Linux also writes the Office packages over zlib, shows its windows with GTK 4 and keeps a
# copy's ACLs with libacl.
orv_build_packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libicu-dev libglib2.0-dev dbus-daemon
                    zlib1g-dev libgtk-4-dev libacl1-dev)
# LibreOffice opens the Office files that Orv makes; libzip checks them and libxml2 reads their parts
# in the tests. The copy
# engine's tests copy onto exFAT, where names differ not in case, through exfat-fuse, onto FAT through
# fusefat, and onto ext4 with ACLs and attributes, compared by rsync with what `cp -a` copies; the file
# primitives' tests make a clone on an XFS image. The release's clang-format checks the sources' layout
# (scripts/format.sh).
orv_test_packages=(libgtest-dev libgmock-dev clang "libclang-rt-$orv_llvm-dev" "clang-format-$orv_llvm" python3 libzip-dev libxml2-dev
                   libreoffice-writer-nogui libreoffice-calc-nogui exfat-fuse exfatprogs xfsprogs
                   fusefat dosfstools e2fsprogs acl attr rsync)
# The Finder extension's build for the Mac (cmake/MacOSCross.cmake) and its checks: the release's LLVM,
# and GoogleTest's sources, built for the Mac's tests of the engine. The tests of the checks themselves
# run in every test run.
orv_mac_packages=("clang-$orv_llvm" "lld-$orv_llvm" "llvm-$orv_llvm" googletest)
# The file managers' modules and their tests in real windows: GNOME Files, Nemo, Caja and Thunar with
# their extension libraries, GTK 4 (GNOME Files) and GTK 3 (Nemo, Caja, Thunar) for the clipboard,
# Dolphin with KIO, KDE Frameworks' CMake modules and Qt for its plugin, a virtual display, pointer
# and clipboard tools, screenshots, the accessibility tree through which the tests read the menus,
# xprop and gdbus, which name the accessibility bus on the display for Qt, and a terminal for the
# picked "Burada terminal aç" to open.
orv_nautilus_packages=(nautilus libnautilus-extension-dev libgtk-4-dev nemo libnemo-extension-dev
                       caja libcaja-extension-dev thunar libthunarx-3-dev libgtk-3-dev xvfb xdotool xclip imagemagick
                       at-spi2-core gir1.2-atspi-2.0 python3-gi
                       dolphin "${orv_kde_packages[@]}" extra-cmake-modules
                       x11-utils libglib2.0-bin xterm)
# The Debian packages of Orv and its file managers' modules (scripts/package.sh): the modules'
# extension libraries (KIO and Qt for Dolphin's), Debian's build flags and dpkg-shlibdeps, and lintian
# to check the packages.
orv_package_packages=(libnautilus-extension-dev libgtk-4-dev dpkg-dev lintian libnemo-extension-dev libcaja-extension-dev
                      libthunarx-3-dev libgtk-3-dev "${orv_kde_packages[@]}" extra-cmake-modules)
# Debian 13's root in which the test command also builds and tests (scripts/debian13.sh).
orv_debian13_packages=(mmdebstrap)
# Everything the test command needs, on this machine and in Debian 13's root alike.
orv_test_command_packages=("${orv_build_packages[@]}" "${orv_test_packages[@]}" "${orv_nautilus_packages[@]}"
                           "${orv_mac_packages[@]}" "${orv_package_packages[@]}" "${orv_debian13_packages[@]}")

orv_require_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        # Another apt-get or an unattended upgrade may hold dpkg's lock for a while: wait for it.
        local wait=(-o DPkg::Lock::Timeout=600)
        apt-get "${wait[@]}" update -qq &&
            DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq "${missing[@]}" >/dev/null || {
            echo "apt-get could not install: ${missing[*]}" >&2
            exit 1
        }
    else
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

orv_build_quietly() {
    local build="$1" targets="$2"
    shift 2
    local source
    source="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    mkdir -p "$build"
    # shellcheck disable=SC2086 # the targets are a list of names
    if ! { cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=OFF "$@" &&
           cmake --build "$build" --target $targets; } >"$build/build.log" 2>&1; then
        cat "$build/build.log" >&2
        exit 1
    fi
}
