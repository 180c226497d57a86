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
    unformatted=()
    for file in "${files[@]}"; do
        if ! clang-format --style=file "$file" | cmp -s - "$file"; then
            unformatted+=("$file")
        fi
    done
    if ((${#unformatted[@]})); then
        printf 'Not formatted: %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    echo "All ${#files[@]} files are formatted."
else
    clang-format --style=file -i "${files[@]}"
fi
