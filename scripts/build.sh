#!/usr/bin/env bash
# Configures and builds through a configure preset of CMakePresets.json: $ZIRA_PRESET, by default
# "debian" (into build/). $BUILD_DIR builds into another folder with the same preset. Extra
# arguments go to the configure step (-DZIRA_PRECOMPILED_HEADERS=OFF, for instance).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh
preset="${ZIRA_PRESET:-debian}"
configure=(--preset "$preset")
build=(--preset "$preset")
if [[ -n ${BUILD_DIR:-} ]]; then
    configure+=(-B "$BUILD_DIR")
    build=("$BUILD_DIR")
fi
cmake "${configure[@]}" "${zira_launcher[@]}" "$@" >/dev/null
cmake --build "${build[@]}" --parallel
