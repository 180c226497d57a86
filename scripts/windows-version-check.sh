#!/usr/bin/env bash
# Reads the version from every place of the Windows build that names it and checks that they are
# all the same: the build's own (CMake's project version, or the commit's tag), the window's
# header (tools/header_version under Wine), the program's version resource (its numbers and its
# texts), the installer's file name and version resource, the uninstall entry the installed
# installer wrote (recorded by scripts/windows-installer-check.sh), and `zira-scan --version`
# where the console program is built.
#
#   windows-version-check.sh <cross build folder> [installer.exe]
#
# Run by scripts/windows-cross.sh after the installer check; a place that the run did not make
# (no installer, no installer check) is named as skipped.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 <cross build folder> [installer.exe]" >&2
    exit 2
fi
build=$(realpath "$1")
installer=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

[[ -f "$build/version.txt" ]] || { echo "no version.txt in $build: not configured?" >&2; exit 2; }
expected=$(<"$build/version.txt")
echo "Version check: the build's version is $expected"

failures=0
same() { # place, value read there
    if [[ "$2" == "$expected" ]]; then
        echo "  ok: $1: $2"
    else
        echo "  FAILED: $1: '$2', not $expected"
        failures=$((failures + 1))
    fi
}
skipped() { echo "  skipped: $1"; }

# A text value of a version resource: UTF-16 strings, the value right after its name.
resource_text() { # file, name
    strings -el "$1" | awk -v name="$2" 'found {print; exit} $0 == name {found = 1}'
}
# The numbers of a version resource (VS_FIXEDFILEINFO, after its signature 0xFEEF04BD), as
# major.minor.patch.build: file version, then product version.
resource_numbers() {
    python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit("no version resource")
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)):
    print(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
PYTHON
}

# Runs a program of the build under Wine, with Qt's and the compiler's DLLs on its path, in the
# tests' Wine prefix when the tests ran (a new prefix costs half a minute), and in a network
# namespace of its own when run as root, as the tests are.
run_under_wine() {
    local compiler dll path prefix=$build/wine-tests
    [[ -f "$prefix/system.reg" ]] || prefix=$build/wine-version
    local winepath
    winepath="Z:$(realpath "$(sed -n 's/^Qt6_DIR:PATH=//p' "$build/CMakeCache.txt")/../../../bin")"
    # The compiler's runtime DLLs, wherever this MinGW keeps each (as zira_runtime_dll_dirs finds them).
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        path=$("$compiler" -print-file-name="$dll")
        [[ "$path" == /* ]] && winepath+=";Z:$(dirname "$(realpath "$path")")"
    done
    local isolated=()
    [[ $(id -u) -eq 0 ]] && isolated=(unshare -n)
    WINEPREFIX=$prefix WINEPATH=$winepath \
        "${isolated[@]}" bash "$here/wine-run.sh" --own-wineserver "$@" 2>/dev/null | tr -d '\r'
}

# The build's own: what CMake configured, written into the program.
same "build settings (ZIRA_VERSION)" "$(sed -n 's/^#define ZIRA_VERSION "\(.*\)"$/\1/p' \
    "$build/src/core/generated/build_settings.h")"

header=$(run_under_wine "$build/tools/header_version.exe" || true)
same "the window's header ($header)" "${header#v}"

program=$build/src/ZiraDeviceDiscovery.exe
mapfile -t numbers < <(resource_numbers "$program")
same "the program's FILEVERSION (${numbers[0]:-none})" "${numbers[0]%.0}"
same "the program's PRODUCTVERSION (${numbers[1]:-none})" "${numbers[1]%.0}"
file_version=$(resource_text "$program" FileVersion)
same "the program's FileVersion text ($file_version)" "${file_version%.0}"
same "the program's ProductVersion text" "$(resource_text "$program" ProductVersion)"

if [[ -n "$installer" ]]; then
    name=$(basename "$installer")
    name_version=${name#ZiraDeviceDiscovery-}
    same "the installer's name ($name)" "${name_version%-setup.exe}"
    same "the installer's ProductVersion" "$(resource_text "$installer" ProductVersion)"
    same "the installer's FileVersion" "$(resource_text "$installer" FileVersion)"
else
    skipped "the installer (not built in this run)"
fi

recorded=$build/installer-check/uninstall-display-version.txt
if [[ -n "$installer" && -f "$recorded" && "$recorded" -nt "$installer" ]]; then
    same "the uninstall entry's DisplayVersion" "$(<"$recorded")"
else
    skipped "the uninstall entry (the installer was not checked under Wine in this run)"
fi

scan=$(find "$build" -name zira-scan.exe -not -path "$build/installer/*" -print -quit)
if [[ -n "$scan" ]]; then
    scan_output=$(run_under_wine "$scan" --version || true)
    same "zira-scan --version ($scan_output)" "$(grep -oE '[0-9]+\.[0-9]+\.[0-9]+' <<<"$scan_output" | head -n1)"
else
    skipped "zira-scan --version (no zira-scan.exe in this build)"
fi

echo "Version check: $failures failure(s)"
exit $((failures > 0))
