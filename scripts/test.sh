#!/usr/bin/env bash
# Fresh Debian 12 machine to a full test run: installs what is missing, builds with warnings as
# errors and runs every test, both through the "debian-ci" presets of CMakePresets.json (two at a
# time, ten minutes each at most, offscreen: no display is needed). $BUILD_DIR builds and tests in
# another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ZIRA_PRESET=debian-ci bash scripts/build.sh
tests=(--preset debian-ci)
if [[ -n ${BUILD_DIR:-} ]]; then
    tests+=(--test-dir "$BUILD_DIR")
fi
ctest "${tests[@]}"
