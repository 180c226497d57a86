#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) over every C++ source of the tree that the build
# compiles, two at a time or as many as there are cores, and fails on any warning. It reads the compile commands of build/
# (or $BUILD_DIR) and builds first where they are missing, because the sources include files
# that the build generates. Extra arguments name source files to check instead of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"

if ! command -v clang-tidy >/dev/null; then
    echo "clang-tidy is missing: bash scripts/setup.sh installs it" >&2
    exit 2
fi
if [ ! -f "$build_dir/compile_commands.json" ]; then
    bash scripts/build.sh
fi

if (($#)); then
    files=("$@")
else
    # Every translation unit of ours; the sources that moc and rcc generate are not.
    mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp')
    # Only those this build compiles: for one it leaves out (the Windows-only tools, the fuzz
    # targets of a build without them) clang-tidy would guess the flags and fail on its headers.
    declare -A compiled=()
    while IFS= read -r path; do
        compiled["$path"]=1
    done < <(grep -o '"file": *"[^"]*"' "$build_dir/compile_commands.json" | sed 's/^"file": *"\(.*\)"$/\1/')
    root="$(pwd -P)"
    files=()
    skipped=0
    for source in "${sources[@]}"; do
        if [[ -n "${compiled["$root/$source"]:-}" ]]; then
            files+=("$source")
        else
            skipped=$((skipped + 1))
        fi
    done
    if ((skipped)); then
        echo "clang-tidy: ${skipped} files left out, not in $build_dir/compile_commands.json." >&2
    fi
fi

jobs="${TIDY_JOBS:-$(nproc)}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
start=$SECONDS
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build_dir" --quiet >"$log" 2>&1 || status=$?
elapsed=$((SECONDS - start))

# clang-tidy reports the count of warnings it suppressed on stderr even when all is well.
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^$' \
    "$log" || true
if ((status)); then
    echo "clang-tidy found faults in ${#files[@]} files (${elapsed} s)." >&2
    exit 1
fi
echo "clang-tidy: ${#files[@]} files clean in ${elapsed} s (${jobs} jobs)."
