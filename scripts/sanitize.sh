#!/usr/bin/env bash
# The sanitizer pass of CI: builds everything with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/, runs the whole test suite there, then runs each
# fuzz target for a bounded time (FUZZ_SECONDS, 60 by default; as many at once as there are
# cores, or FUZZ_JOBS). Any report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-14 libclang-rt-14-dev
build_dir=build-sanitize # the preset's folder
seconds=${FUZZ_SECONDS:-60}

# The "debian-sanitize" presets: Clang, the fuzz targets, warnings as errors, no benchmarks, -O1
# and line tables only as the sanitizers' own guides advise (the reports keep their file and line,
# the fuzzers their speed, and the build takes far less than -O2 with full debug information); the
# tests offscreen, two at a time, with the sanitizers' options.
ZIRA_PRESET=debian-sanitize bash scripts/build.sh
ctest --preset debian-sanitize

# Each target is one process on one core: one per core at a time, each for its whole time.
targets=(fuzz_replies fuzz_backup_merge fuzz_backup_import fuzz_stored_lists)
jobs=${FUZZ_JOBS:-$(nproc)}
printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash scripts/fuzz.sh {} "$seconds" "$build_dir"
