#!/usr/bin/env bash
# Prepares the prefixes that the Windows cross build compiles against, in the cache folder
# $ZIRA_WINCROSS_CACHE (default ~/.cache/zira-wincross), outside the checkout, reused by later runs:
#   - Qt for Windows (qtbase 6.4.2 and QCoro 0.12), from, in this order:
#     1. the prebuilt cache in ../shared/wincross (or $ZIRA_WINCROSS_PREBUILT), when it is there
#        and matches its SHA256SUMS: unpacked in seconds;
#     2. otherwise a build from Debian's own source packages (bookworm's qt6-base, trixie's
#        qcoro), fetched and checked by apt: about 50 minutes on two cores, once.
#     --prebuilt-only never builds Qt (CI); --from-source ignores the prebuilt cache.
#   - nlohmann-json, Debian's headers in a prefix of their own;
#   - SQLite, a static MinGW library from Debian's source package.
#
#   windows-prefix.sh [--prebuilt-only] [--from-source] [--env-file <file>]
#
# With --env-file, the three prefixes are written there as shell assignments (qt_prefix=...,
# json_prefix=..., sqlite_prefix=...) for scripts/windows-cross.sh. Runs as root or with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

prebuilt_only=false
from_source=false
env_file=""
while (($#)); do
    case "$1" in
        --prebuilt-only) prebuilt_only=true ;;
        --from-source) from_source=true ;;
        --env-file) env_file=${2:?--env-file needs a file}; shift ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

prebuilt_dir=${ZIRA_WINCROSS_PREBUILT:-$repo/../shared/wincross}
prebuilt_archive=qt6.4.2-qcoro0.12-mingw64.tar.zst
cache=${ZIRA_WINCROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zira-wincross}
triplet=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

# The Debian source packages of the from-source path. The host Qt (qt6-base-dev-tools) must be
# exactly the same Qt version (scripts/windows-cross.sh checks it).
qt_debian_version=6.4.2+dfsg-10
qcoro_debian_version=0.12.0-1+deb13u1
# Bumped whenever the from-source recipe below changes, so that an older build is not reused.
qt_recipe=1

script_start=$SECONDS
stage_start=$SECONDS
say() { printf '[windows-prefix %4ds] %s\n' "$((SECONDS - script_start))" "$*"; }
stage() {
    say "$1"
    stage_start=$SECONDS
}
stage_done() { say "  done in $((SECONDS - stage_start)) s"; }
die() { echo "windows-prefix: $*" >&2; exit 1; }

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi

# What this script runs, installed when missing (windows-cross.sh has done it already).
for tool in zstd tclsh "$triplet-gcc-posix" "$triplet-ar"; do
    if ! command -v "$tool" >/dev/null || [[ ! -d /usr/include/nlohmann ]]; then
        bash scripts/setup.sh --windows
        break
    fi
done

# ---- Qt for Windows ----

# Sets qt_prefix to a prepared prefix from the prebuilt archive; returns 1 when there is no
# archive, 2 when it does not match its checksum.
use_prebuilt() {
    [[ -f "$prebuilt_dir/SHA256SUMS" && -f "$prebuilt_dir/$prebuilt_archive" ]] || return 1
    local expected
    expected=$(awk -v name="$prebuilt_archive" '$2 == name || $2 == "*" name {print $1}' "$prebuilt_dir/SHA256SUMS")
    [[ -n "$expected" ]] || return 2
    local target=$cache/prebuilt
    if [[ "$(cat "$target/.sha256" 2>/dev/null)" != "$expected" ]]; then
        local actual
        actual=$(sha256sum "$prebuilt_dir/$prebuilt_archive" | cut -d' ' -f1)
        [[ "$actual" == "$expected" ]] || return 2
        say "Unpacking $prebuilt_archive into $target"
        rm -rf "$target.partial"
        mkdir -p "$target.partial"
        zstd -dc "$prebuilt_dir/$prebuilt_archive" | tar -x -C "$target.partial"
        [[ -f "$target.partial/qt-win/lib/cmake/Qt6/Qt6Config.cmake" ]] || die "the archive holds no qt-win/ prefix"
        echo "$expected" >"$target.partial/.sha256"
        rm -rf "$target"
        mv "$target.partial" "$target"
    fi
    qt_prefix=$target/qt-win
}

# apt with a configuration of its own in the cache: source indexes of bookworm and trixie,
# signed by Debian's archive keys, without touching the machine's own sources.
apt_dir=$cache/apt
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root" -o "Acquire::Retries=3"
)

# Writes the source list and reads its indexes, once per run, before the first source package.
source_index_ready=false
prepare_source_index() {
    $source_index_ready && return
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/source"
    cat >"$apt_dir/sources.list" <<'SOURCES'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
SOURCES
    "${as_root[@]}" apt-get "${apt_options[@]}" -qq update
    source_index_ready=true
}

fetch_sources() {
    prepare_source_index
    (
        cd "$cache/source"
        # The .dsc files are not needed (nothing here runs dpkg-source), and some mirrors lack
        # them; every file that is used is checked against the signed index below.
        "${as_root[@]}" apt-get "${apt_options[@]}" -qq source --download-only \
            "qt6-base=$qt_debian_version" "qcoro=$qcoro_debian_version" || true
    )
    verify_source qt6-base "$qt_debian_version" "qt6-base_${qt_debian_version%-*}.orig.tar.xz" \
        "qt6-base_${qt_debian_version}.debian.tar.xz"
    verify_source qcoro "$qcoro_debian_version" "qcoro_${qcoro_debian_version%-*}.orig.tar.gz" \
        "qcoro_${qcoro_debian_version}.debian.tar.xz"
}

# Checks each file against the SHA-256 that the (signed) source index gives for it.
verify_source() {
    local package=$1 version=$2
    shift 2
    local record
    record=$(apt-cache "${apt_options[@]}" showsrc "$package" |
        awk -v version="$version" '/^Package:/ {keep = 0} /^Version:/ {keep = ($2 == version)} keep')
    [[ -n "$record" ]] || die "$package $version is not in Debian's source index"
    local file expected actual
    for file in "$@"; do
        expected=$(awk -v name="$file" '/^Checksums-Sha256:/ {inside = 1; next} /^[^ ]/ {inside = 0}
                                        inside && $3 == name {print $1}' <<<"$record")
        [[ -n "$expected" ]] || die "$file is not listed for $package $version"
        [[ -f "$cache/source/$file" ]] || die "$file could not be downloaded"
        actual=$(sha256sum "$cache/source/$file" | cut -d' ' -f1)
        [[ "$actual" == "$expected" ]] || die "$file does not match Debian's index (got $actual)"
    done
    say "  $package $version: sources verified"
}

# Unpacks an upstream tarball and Debian's packaging, and applies Debian's patches in order.
unpack_debian_source() {
    local orig=$1 debian=$2 target=$3
    rm -rf "$target"
    mkdir -p "$target"
    tar -xf "$cache/source/$orig" -C "$target" --strip-components=1
    tar -xf "$cache/source/$debian" -C "$target"
    if [[ -f "$target/debian/patches/series" ]]; then
        local patch
        while read -r patch _; do
            [[ -z "$patch" || "$patch" == \#* ]] && continue
            patch -d "$target" -p1 -s <"$target/debian/patches/$patch" || die "Debian's $patch does not apply"
        done <"$target/debian/patches/series"
    fi
}

build_qt_from_source() {
    local root=$cache/from-source
    qt_prefix=$root/qt-win
    local recipe="qtbase=$qt_debian_version qcoro=$qcoro_debian_version recipe=$qt_recipe optimise=${ZIRA_QT_OPTIMISE:-0}"
    if [[ "$(cat "$qt_prefix/.recipe" 2>/dev/null)" == "$recipe" ]]; then
        say "Qt for Windows from source: already built ($recipe)"
        return
    fi
    say "Qt for Windows from Debian's source packages into $root (about 50 minutes on two cores)"
    fetch_sources

    local qtbase=$root/qtbase-src
    unpack_debian_source "qt6-base_${qt_debian_version%-*}.orig.tar.xz" "qt6-base_${qt_debian_version}.debian.tar.xz" "$qtbase"
    # Qt 6.4 ties its DirectWrite font code to Direct2D; with Direct2D off (it needs a newer
    # MinGW than Debian's) the Windows platform plugin then fails to link. Untied here.
    local ties
    ties=$(grep -c 'QT_FEATURE_direct2d AND QT_FEATURE_directwrite' "$qtbase/src/gui/CMakeLists.txt" || true)
    [[ "$ties" == 3 ]] || die "expected 3 Direct2D ties in src/gui/CMakeLists.txt, found $ties"
    sed -i 's/QT_FEATURE_direct2d AND QT_FEATURE_directwrite/QT_FEATURE_directwrite/' "$qtbase/src/gui/CMakeLists.txt"
    local source
    for source in qwindowsfontdatabase.cpp qwindowsfontdatabasebase.cpp; do
        grep -q 'QT_CONFIG(directwrite) && QT_CONFIG(direct2d)' "$qtbase/src/gui/text/windows/$source" ||
            die "no Direct2D tie in $source"
        sed -i 's/QT_CONFIG(directwrite) && QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' "$qtbase/src/gui/text/windows/$source"
    done

    # Unoptimised by default: the tests do not need speed, and -O0 halves the build. Set
    # ZIRA_QT_OPTIMISE=1 for a Qt fit to ship.
    local optimisation=(-DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON -DCMAKE_C_FLAGS_RELEASE=-O0
                        -DCMAKE_CXX_FLAGS_RELEASE=-O0)
    [[ "${ZIRA_QT_OPTIMISE:-0}" == 1 ]] && optimisation=()
    local qt_build=$root/qtbase-build
    rm -rf "$qt_build" "$qt_prefix"
    mkdir -p "$qt_build"
    (
        cd "$qt_build"
        "$qtbase/configure" -prefix "$qt_prefix" -release -shared -strip \
            -xplatform win32-g++ -device-option CROSS_COMPILE=$triplet- -qt-host-path /usr \
            -nomake examples -nomake tests -no-pkg-config -no-dbus -no-icu -no-openssl -no-opengl \
            -no-feature-vulkan -no-feature-sql -no-feature-printsupport -no-feature-concurrent \
            -no-feature-xml -no-feature-tabletevent -no-feature-direct2d \
            -qt-freetype -qt-zlib -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-pcre -qt-doubleconversion \
            -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${optimisation[@]}"
        cmake --build . --parallel
        cmake --install .
    )

    local qcoro=$root/qcoro-src
    unpack_debian_source "qcoro_${qcoro_debian_version%-*}.orig.tar.gz" "qcoro_${qcoro_debian_version}.debian.tar.xz" "$qcoro"
    rm -rf "$root/qcoro-build"
    cmake -S "$qcoro" -B "$root/qcoro-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_PREFIX_PATH="$qt_prefix" -DQT_HOST_PATH=/usr -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DCMAKE_BUILD_TYPE=Release -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
        -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_BUILD_TESTING=OFF -DQCORO_WITH_QTDBUS=OFF \
        -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTQUICK=OFF \
        -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTTEST=OFF
    cmake --build "$root/qcoro-build" --parallel
    cmake --install "$root/qcoro-build"

    echo "$recipe" >"$qt_prefix/.recipe"
    rm -rf "$qt_build" "$root/qcoro-build"
}

stage "Qt for Windows"
mkdir -p "$cache"
qt_prefix=""
if ! $from_source; then
    prebuilt_status=0
    use_prebuilt || prebuilt_status=$?
    case $prebuilt_status in
        0) say "Prebuilt Qt for Windows: $qt_prefix" ;;
        1) $prebuilt_only && die "no prebuilt Qt for Windows in $prebuilt_dir"
           say "No prebuilt Qt for Windows in $prebuilt_dir" ;;
        *) $prebuilt_only && die "$prebuilt_dir/$prebuilt_archive does not match its SHA256SUMS"
           say "$prebuilt_dir/$prebuilt_archive does not match its SHA256SUMS: not used" ;;
    esac
fi
if [[ -z "$qt_prefix" ]]; then
    $prebuilt_only && die "--prebuilt-only and --from-source exclude each other"
    bash scripts/setup.sh --windows --qt-source
    build_qt_from_source
fi
stage_done

# nlohmann-json is headers only: Debian's copy is used as it is, in a prefix of its own so that
# the cross build never searches the build machine's /usr/include.
# Copied again only when Debian's copy changed: another build may be reading this one.
json_prefix=$cache/nlohmann-json
if ! diff -rq /usr/include/nlohmann "$json_prefix/include/nlohmann" >/dev/null 2>&1 ||
    ! diff -rq /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/nlohmann_json" >/dev/null 2>&1; then
    rm -rf "$json_prefix"
    mkdir -p "$json_prefix/include" "$json_prefix/share/cmake"
    cp -r /usr/include/nlohmann "$json_prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/"
fi

# ---- SQLite for Windows ----

# The history of the reachability tests is an SQLite file, and the Qt for Windows has no Qt Sql:
# SQLite is built from Debian's own source package, the same release as Debian's libsqlite3-dev.
# Its amalgamation (sqlite3.c) is generated on the host (tclsh, the host compiler for its
# generators), then compiled with MinGW into a static library, so that the program carries no
# SQLite DLL. Kept in the cache folder by version and recipe.
sqlite_debian_version=3.40.1-2+deb12u2
sqlite_recipe=1
sqlite_prefix=$cache/sqlite-$sqlite_debian_version
build_sqlite_for_windows() {
    if [[ "$(cat "$sqlite_prefix/.recipe" 2>/dev/null)" == "$sqlite_recipe" ]]; then
        say "SQLite for Windows: already built ($sqlite_prefix)"
        return
    fi
    local upstream=${sqlite_debian_version%-*}
    prepare_source_index
    (
        cd "$cache/source"
        "${as_root[@]}" apt-get "${apt_options[@]}" -qq source --download-only "sqlite3=$sqlite_debian_version" || true
    )
    verify_source sqlite3 "$sqlite_debian_version" "sqlite3_${upstream}.orig.tar.xz" \
        "sqlite3_${sqlite_debian_version}.debian.tar.xz"
    local source=$cache/sqlite-source
    unpack_debian_source "sqlite3_${upstream}.orig.tar.xz" "sqlite3_${sqlite_debian_version}.debian.tar.xz" "$source"
    # Configured for the host: only its generators run here.
    mkdir -p "$source/host"
    (cd "$source/host" && ../configure --disable-tcl --disable-readline >/dev/null && make -s sqlite3.c >/dev/null)
    rm -rf "$sqlite_prefix"
    mkdir -p "$sqlite_prefix/include" "$sqlite_prefix/lib"
    # Thread-safe (the history is written on a thread of its own), no run-time extensions.
    "$triplet-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_DQS=0 \
        -c "$source/host/sqlite3.c" -o "$source/host/sqlite3-win.o"
    "$triplet-ar" rcs "$sqlite_prefix/lib/libsqlite3.a" "$source/host/sqlite3-win.o"
    cp "$source/host/sqlite3.h" "$source/host/sqlite3ext.h" "$sqlite_prefix/include/"
    echo "$sqlite_recipe" >"$sqlite_prefix/.recipe"
    rm -rf "$source"
    say "SQLite for Windows: $sqlite_prefix"
}
stage "SQLite for Windows"
build_sqlite_for_windows
stage_done

if [[ -n "$env_file" ]]; then
    printf 'qt_prefix=%q\njson_prefix=%q\nsqlite_prefix=%q\n' "$qt_prefix" "$json_prefix" "$sqlite_prefix" >"$env_file"
fi
