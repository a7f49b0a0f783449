#!/usr/bin/env bash
# Debian 13 in a throwaway root on a Debian 12 machine: made with mmdebstrap from the Debian mirror
# this machine's apt already uses, holding the packages of the test command for Debian 13
# (`orv_test_command_packages` of scripts/deps.sh, read for that release), and entered with a private
# mount and PID namespace and chroot, with the checkout at its own path.
#
#   bash scripts/debian13.sh make            makes the root anew: build/debian13/root
#   bash scripts/debian13.sh run CMD [ARG…]  runs CMD as root in the root, in the checkout
#   bash scripts/debian13.sh remove          removes the root
#   bash scripts/debian13.sh test            the test command's part for Debian 13 (see orv_debian13_test)
#
# Inside, the checkout's build/ is the root's own (build/debian13/build outside), so the presets and
# scripts keep their paths without meeting Debian 12's build trees; /tmp and /run are fresh; the macOS
# SDK that ORV_MACOS_SDK names is there at the same path, read-only; `CI` and `ORV_MACOS_SDK` pass
# through. Everything started in the root ends when CMD does.
#
# Sourced, it gives the same as functions: orv_debian13_make, orv_debian13_run CMD…, orv_debian13_remove
# and orv_debian13_test. Making it needs root and the mirror; the downloaded packages are kept in
# ${XDG_CACHE_HOME:-~/.cache}/orv/debian13-archives and offered to the next making on this machine,
# which still fetches whatever they lack.
set -euo pipefail

orv_debian13_checkout="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
orv_debian13_dir="$orv_debian13_checkout/build/debian13"
orv_debian13_root="$orv_debian13_dir/root"
orv_debian13_cache="${XDG_CACHE_HOME:-$HOME/.cache}/orv/debian13-archives"

# orv_debian13_sources: the apt source lines of Debian 13 on the mirrors that this machine's apt uses for
# its own release, from its deb822 .sources files and its one-line sources.list files: the release and
# its updates from the main archive, its security updates from the security archive, one line for each
# suite (a one-line source names one suite, and reads every further word as a component).
orv_debian13_sources() {
    local codename archive security
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    # Each source as "URI SUITE…", one per line, for the sources of binary packages.
    local entries
    entries="$(
        awk 'BEGIN { RS = ""; FS = "\n" }
             { types = ""; uris = ""; suites = ""; enabled = "yes"
               for (i = 1; i <= NF; i++) {
                   if ($i ~ /^Types:/) types = substr($i, 7)
                   else if ($i ~ /^URIs:/) uris = substr($i, 6)
                   else if ($i ~ /^Suites:/) suites = substr($i, 8)
                   else if ($i ~ /^Enabled:/) enabled = substr($i, 9)
               }
               if (types ~ /(^| )deb( |$)/ && enabled !~ /no/) { split(uris, u, " "); print u[1], suites } }' \
            /etc/apt/sources.list.d/*.sources 2>/dev/null || true
        sed -n -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+).*/\2 \3/p' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
    )"
    archive="$(awk -v suite="$codename" '{ for (i = 2; i <= NF; i++) if ($i == suite) { print $1; exit } }' <<<"$entries")"
    security="$(awk -v suite="$codename-security" '{ for (i = 2; i <= NF; i++) if ($i == suite) { print $1; exit } }' <<<"$entries")"
    [ -n "$archive" ] || return 1
    echo "deb $archive trixie main"
    echo "deb $archive trixie-updates main"
    [ -z "$security" ] || echo "deb $security trixie-security main"
}

# orv_debian13_make: makes the root anew with the test command's packages for Debian 13. Fails, saying
# why in build/debian13/make.log, when it cannot.
orv_debian13_make() {
    local packages sources=() line
    packages="$(orv_release=13 bash -c '. "$1/scripts/deps.sh" && echo "${orv_test_command_packages[*]}"' \
                bash "$orv_debian13_checkout")"
    mkdir -p "$orv_debian13_dir"
    while IFS= read -r line; do sources+=("$line"); done < <(orv_debian13_sources)
    if [ ${#sources[@]} -eq 0 ]; then
        echo "this machine's apt names no Debian mirror for its own release" >"$orv_debian13_dir/make.log"
        return 1
    fi
    orv_debian13_remove
    mkdir -p "$orv_debian13_dir/build" "$orv_debian13_cache"
    # One making at a time takes the packages of the cache, and leaves there exactly the ones it used.
    (
        flock 9
        rm -rf "$orv_debian13_cache.new"
        mmdebstrap --variant=required --include="${packages// /,}" \
            --setup-hook='mkdir -p "$1/var/cache/apt/archives" && find "'"$orv_debian13_cache"'" -name "*.deb" -exec cp -t "$1/var/cache/apt/archives" {} +' \
            --skip=download/empty \
            --customize-hook='sync-out /var/cache/apt/archives "'"$orv_debian13_cache.new"'"' \
            trixie "$orv_debian13_root" "${sources[@]}" &&
            rm -rf "$orv_debian13_cache" && mv "$orv_debian13_cache.new" "$orv_debian13_cache"
    ) 9>"$orv_debian13_cache.lock" >"$orv_debian13_dir/make.log" 2>&1
}

# orv_debian13_remove: removes the root, which nothing may have mounted in this namespace (mmdebstrap
# mounts the machine's /dev and /proc in it while it works).
orv_debian13_remove() {
    if grep -qF " $orv_debian13_root/" /proc/self/mountinfo; then
        echo "Something is still mounted in $orv_debian13_root; it is not removed" >&2
        return 1
    fi
    rm -rf --one-file-system "$orv_debian13_root"
}

# orv_debian13_run CMD [ARG…]: CMD in the root, in the checkout, in a mount and PID namespace of its own.
# The root is bound onto itself, so that it is a mount point, as the real-window tests' own mount
# namespaces and the install test's overlay of the root need.
orv_debian13_run() {
    [ -x "$orv_debian13_root/usr/bin/apt-get" ] || {
        echo "There is no Debian 13 root in $orv_debian13_root: make it with bash scripts/debian13.sh make" >&2
        return 1
    }
    local sdk="${ORV_MACOS_SDK:-}"
    cp /etc/resolv.conf "$orv_debian13_root/etc/resolv.conf"
    unshare --mount --pid --fork --propagation private -- /bin/bash -euo pipefail -c '
        root="$1" checkout="$2" sdk="$3"
        shift 3
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs tmpfs "$root/tmp"
        mount -t tmpfs tmpfs "$root/run"
        mkdir -p "$root$checkout"
        mount --bind "$checkout" "$root$checkout"
        mount --bind "$checkout/build/debian13/build" "$root$checkout/build"
        if [ -n "$sdk" ]; then
            mkdir -p "$root$sdk"
            mount --bind -o ro "$sdk" "$root$sdk"
        fi
        # A session'"'"'s runtime folder, where a GVfs that a test starts puts its mounts, and a home as a
        # used one is, so that the tests that check the home folder stays as it was see only their own.
        mkdir -p -m 700 "$root/run/user/0"
        mkdir -p "$root/root/.config" "$root/root/.cache" "$root/root/.local/share"
        exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            XDG_RUNTIME_DIR=/run/user/0 TERM="${TERM:-dumb}" CI="${CI:-}" ${sdk:+ORV_MACOS_SDK="$sdk"} \
            /bin/bash -c "cd \"\$0\" && exec \"\$@\"" "$checkout" "$@"
    ' bash "$orv_debian13_root" "$orv_debian13_checkout" "$sdk" "$@"
}

# orv_debian13_test: the test command's part for Debian 13. It makes the root anew, runs the test
# command there (the build with warnings fatal, the whole suite with GNOME Files', Nemo's and Caja's real
# windows, the Finder extension with Debian 13's LLVM), and removes the root. Where the root cannot be
# made (not root, no mirror reached), it says so in one line and returns without failing.
orv_debian13_test() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Debian 13: NOT tested: making and entering its root needs root"
        return 0
    fi
    echo "Debian 13: making its root (mmdebstrap; the log is build/debian13/make.log) …"
    if ! orv_debian13_make; then
        if grep -qE "Could not resolve|Failed to fetch|Unable to connect|Temporary failure|unreachable|names no Debian mirror" \
                "$orv_debian13_dir/make.log"; then
            echo "Debian 13: NOT tested: its root could not be made, no Debian mirror was reached (build/debian13/make.log)"
            return 0
        fi
        cat "$orv_debian13_dir/make.log" >&2
        echo "Debian 13: mmdebstrap could not make its root" >&2
        return 1
    fi
    local status=0
    orv_debian13_run env ORV_DEBIAN13_ROOT=1 bash scripts/test.sh || status=$?
    orv_debian13_remove
    if [ "$status" -eq 0 ]; then
        echo "Debian 13: the test command passed in its root"
    else
        echo "Debian 13: the test command FAILED in its root (status $status)" >&2
    fi
    return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        make) orv_debian13_make || { cat "$orv_debian13_dir/make.log" >&2; exit 1; } ;;
        run) shift; orv_debian13_run "$@" ;;
        remove) orv_debian13_remove ;;
        test) orv_debian13_test ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
fi
