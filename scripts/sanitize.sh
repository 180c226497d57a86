#!/usr/bin/env bash
# The sanitizer pass of CI: builds everything with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/, runs the whole test suite there, then runs each
# fuzz target for a bounded time (FUZZ_SECONDS, 60 by default; as many at once as there are
# cores, or FUZZ_JOBS). Any report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-14 libclang-rt-14-dev
build_dir=build-sanitize
seconds=${FUZZ_SECONDS:-60}

# -O1 and line tables only, as the sanitizers' own guides advise: the reports keep their file and
# line, the fuzzers their speed, and the build takes far less than -O2 with full debug information.
BUILD_DIR=$build_dir bash scripts/build.sh -DCMAKE_CXX_COMPILER=clang++-14 -DZIRA_FUZZ=ON \
    -DZIRA_BUILD_BENCHMARKS=OFF -DZIRA_WARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build_dir" && ctest --output-on-failure --parallel 2 --timeout 900)

# Each target is one process on one core: one per core at a time, each for its whole time.
targets=(fuzz_replies fuzz_backup_merge fuzz_backup_import fuzz_stored_lists)
jobs=${FUZZ_JOBS:-$(nproc)}
printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash scripts/fuzz.sh {} "$seconds" "$build_dir"
