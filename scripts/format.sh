#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the tree, or with --check lists the files it would
# change and fails if there is one. Extra arguments name files to format instead of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing: bash scripts/setup.sh installs it" >&2
    exit 2
fi

if (($#)); then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'tools/*.h' \
        'tools/*.cpp' 'bench/*.h' 'bench/*.cpp')
fi

if ((check)); then
    # One clang-format per batch of files, a batch per core: it names every line it would change,
    # and the files are what is listed. It fails on its own only when it cannot read a file.
    report=$(printf '%s\0' "${files[@]}" |
        xargs -0 -n 24 -P "$(nproc)" clang-format --style=file --dry-run --ferror-limit=1 2>&1) || {
        printf '%s\n' "$report" >&2
        exit 2
    }
    mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' \
        <<<"$report" | sort -u)
    if ((${#unformatted[@]})); then
        printf 'Not formatted: %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    echo "All ${#files[@]} files are formatted."
else
    clang-format --style=file -i "${files[@]}"
fi
