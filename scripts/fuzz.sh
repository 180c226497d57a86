#!/usr/bin/env bash
# Runs one fuzz target of a sanitizer build for a while, from our seed corpus, and prints how
# many inputs it ran. A crash, a sanitizer report or a broken check fails the run and leaves the
# input that caused it in the working folder.
#
#   scripts/fuzz.sh <target> <seconds> [build folder] [extra libFuzzer options...]
#
# The corpus grows in a scratch copy, so the seeds in tests/fuzz/corpus stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=$2
build_dir=${3:-build-sanitize}
shift $(($# < 3 ? $# : 3))

binary="$build_dir/tests/fuzz/$target"
[[ -x "$binary" ]] || { echo "no $binary: build with scripts/sanitize.sh first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "tests/fuzz/corpus/$target" "$work/corpus"
mkdir -p "$work/artifacts"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log="$work/log"
status=0
# -rss_limit_mb keeps a runaway input from taking the machine; -timeout catches hangs.
"$binary" "$work/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" >"$log" 2>&1 || status=$?
runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo 0)
echo "$target: $runs inputs in ${seconds} s (exit $status)"
if [[ $status -ne 0 ]]; then
    tail -n 60 "$log" >&2
    mkdir -p fuzz-artifacts
    cp "$work"/artifacts/* fuzz-artifacts/ 2>/dev/null || true
    echo "the input that failed is in fuzz-artifacts/" >&2
fi
exit "$status"
