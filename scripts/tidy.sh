#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) over every C++ source of the tree that the build
# compiles, through run-clang-tidy on the build's compile commands, and fails on any warning. A
# file whose source and headers, flags, .clang-tidy and clang-tidy version were already found
# clean is not checked again (scripts/clang_tidy_cached.py; the cache is $ZIRA_TIDY_CACHE, by
# default ~/.cache/zira-tidy, and the keys of the last clean run over the whole tree are kept in
# .clang-tidy-clean, committed with the sources, so that CI's new machine finds them). It reads the
# compile commands of build/ (or $BUILD_DIR) and builds first where they are missing, because the
# sources include files that the build generates. Extra arguments name source files to check
# instead of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"

for tool in clang-tidy run-clang-tidy python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: bash scripts/setup.sh installs it" >&2
        exit 2
    fi
done
if [ ! -f "$build_dir/compile_commands.json" ]; then
    bash scripts/build.sh
fi

if (($#)); then
    files=("$@")
else
    # Every translation unit of ours; the sources that moc and rcc generate are not.
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp')
fi

# The compile commands of those files alone, less the precompiled header: clang-tidy cannot read
# GCC's, and each file must stand on its own includes anyway. A file the build does not compile
# (the Windows-only tools, the fuzz targets of a build without them) is left out: clang-tidy would
# guess its flags and fail on its headers.
tidy_db="$build_dir/tidy"
mkdir -p "$tidy_db"
skipped=$(python3 - "$build_dir/compile_commands.json" "$tidy_db/compile_commands.json" "${files[@]}" <<'PY'
import json, os, shlex, sys
source_db, target_db, wanted = sys.argv[1], sys.argv[2], {os.path.realpath(f) for f in sys.argv[3:]}
kept, found = [], set()
for entry in json.load(open(source_db, encoding="utf-8")):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path not in wanted or path in found:
        continue
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], 0
    for i, word in enumerate(words):
        if skip:
            skip -= 1
        elif word == "-include" and i + 1 < len(words) and words[i + 1].endswith("cmake_pch.hxx"):
            skip = 1
        elif word == "-Xclang" and i + 3 < len(words) and words[i + 1] in ("-include-pch", "-include") \
                and "cmake_pch" in words[i + 3]:
            skip = 3
        elif word in ("-Winvalid-pch", "-fpch-instantiate-templates"):
            pass
        else:
            out.append(word)
    found.add(path)
    kept.append({"directory": entry["directory"], "file": path, "arguments": out})
json.dump(kept, open(target_db, "w", encoding="utf-8"), indent=1)
print(len(wanted - found))
PY
)
if ((skipped)); then
    echo "clang-tidy: ${skipped} files left out, not in $build_dir/compile_commands.json." >&2
fi
count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$tidy_db/compile_commands.json")

jobs="${TIDY_JOBS:-$(nproc)}"
log="$(mktemp)"
results="$(mktemp)"
trap 'rm -f "$log" "$results"' EXIT
start=$SECONDS
status=0
ZIRA_TIDY_LOG="$results" run-clang-tidy -p "$tidy_db" -j "$jobs" -quiet \
    -clang-tidy-binary "$(pwd -P)/scripts/clang_tidy_cached.py" >"$log" 2>&1 || status=$?
elapsed=$((SECONDS - start))

# run-clang-tidy echoes every command it runs, and clang-tidy reports the count of warnings it
# suppressed even when all is well.
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^$|clang_tidy_cached\.py ' \
    "$log" || true
hits=$(grep -c '^hit ' "$results" || true)
checked=$(grep -c '^checked ' "$results" || true)
if ((status)); then
    echo "clang-tidy found faults in the ${count} files (${checked} checked, ${hits} unchanged since a clean check; ${elapsed} s)." >&2
    exit 1
fi
echo "clang-tidy: ${count} files clean in ${elapsed} s (${checked} checked, ${hits} unchanged since a clean check; ${jobs} jobs)."
# After a clean run over the whole tree, the list of clean keys is the tree's as it is now: commit
# it with the change, and CI checks only the files whose key it does not hold.
if ((!$#)) && [[ -z ${ZIRA_TIDY_CLEAN_LIST+set} ]]; then
    {
        echo "# Keys of the files clang-tidy found clean (scripts/tidy.sh writes it; commit it with the sources)."
        awk '{print $3}' "$results" | sort -u
    } >.clang-tidy-clean
fi
