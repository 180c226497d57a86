#!/usr/bin/env bash
# Installs whatever Debian packages the build, the program and the tests need and are missing.
#
#   setup.sh              the Debian build and its tests
#   setup.sh --windows    also the Windows cross build: MinGW-w64, Wine, NSIS, osslsigncode
#                         (scripts/windows-cross.sh)
#   setup.sh --qt-source  also what building Qt for Windows from Debian's source packages needs
#   setup.sh PACKAGE...   also these packages (the sanitizer build asks for clang this way)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
    qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev libbenchmark-dev
    iproute2 util-linux tzdata
    clang-tidy clang-format ccache python3 lld
)

for group in "$@"; do
    case "$group" in
        --windows)
            # The -posix variants: std::thread and std::mutex need them. qt6-base-dev-tools is
            # the host Qt (moc, rcc, uic) that the cross build runs; it must be the same version
            # as the Qt for Windows. Xvfb and the X tools run the installed program for a look.
            # tclsh makes SQLite's amalgamation from Debian's source package. osslsigncode and
            # openssl sign the programs and the installer; binutils' strings reads their versions.
            packages+=(
                g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                mingw-w64-x86-64-dev qt6-base-dev-tools
                wine64 nsis zstd fonts-dejavu-core tcl
                xvfb xauth xdotool imagemagick
                osslsigncode openssl binutils
            )
            ;;
        --qt-source)
            packages+=(xz-utils patch perl python3 ca-certificates)
            ;;
        --*)
            echo "unknown option: $group" >&2
            exit 2
            ;;
        *)
            packages+=("$group")
            ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
