#!/usr/bin/env bash
# Fresh Debian 12 machine to running program: installs what is missing, builds, starts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./"${BUILD_DIR:-build}"/src/ZiraDeviceDiscovery "$@"
