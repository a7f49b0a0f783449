#!/usr/bin/env bash
# Lays out the C++ and Objective-C++ sources as .clang-format says, with the release's clang-format
# (clang-format-14 on Debian 12, clang-format-19 on Debian 13).
#   bash scripts/format.sh           formats them in place
#   bash scripts/format.sh --check   changes nothing; names the files that are not laid out so, and fails
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac
. scripts/deps.sh
clang_format="clang-format-$orv_llvm"
orv_require_packages "$clang_format"

# The tracked sources; in Debian 13's root, where the checkout comes without its git, the same files
# found on disk (build/ holds nothing tracked).
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z '*.cpp' '*.h' '*.mm' '*.hpp'
    else
        find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' -o -name '*.hpp' \) \
            -printf '%P\0'
    fi
}

if [ "$check" = false ]; then
    sources | xargs -0 -P "$(nproc)" -n 20 "$clang_format" -i
    exit 0
fi
unformatted="$(sources | xargs -0 -P "$(nproc)" -n 1 sh -c '"$0" --dry-run --Werror "$1" 2>/dev/null || echo "$1"' \
                   "$clang_format" | sort)"
[ -z "$unformatted" ] && exit 0
echo "These sources are not laid out as .clang-format says ($clang_format --dry-run FILE shows where):" >&2
sed 's/^/  /' <<<"$unformatted" >&2
echo "Format them with: bash scripts/format.sh" >&2
exit 1
