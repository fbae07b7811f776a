#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says; lists the files that are
# not and fails. Formatting a file: clang-format -i FILE.
#   scripts/check-format.sh           every tracked .cpp and .h
#   scripts/check-format.sh FILE...   only these
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
[ ${#files[@]} -eq 0 ] && exit 0

# One clang-format per file, several at once; each names its file when it differs.
unformatted=$(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -I{} \
        sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)
if [ -n "$unformatted" ]; then
    echo "check-format: $(wc -l <<<"$unformatted") of ${#files[@]} files differ from .clang-format:" >&2
    sed 's/^/  /' <<<"$unformatted" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
