#!/usr/bin/env bash
# Fresh Debian 12 machine to a full test run: installs what is missing, builds with warnings as
# errors, runs every test. No display is needed: widgets render offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DZIRA_WARNINGS_AS_ERRORS=ON
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel 2 --timeout 600
