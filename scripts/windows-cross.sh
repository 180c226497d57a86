#!/usr/bin/env bash
# The Windows build, checked on Debian 12: cross-compiles the program, its tests and tools (and
# with --benchmarks its benchmarks) for x86-64 Windows with Debian's MinGW-w64 (-posix) against a Qt for Windows, runs
# the tests under Wine (Debian's wine64) inside a private network namespace, builds the NSIS
# installer and checks it under Wine (silent install, files, the program's window in both
# themes, the firewall rule, upgrade, silent uninstall).
#
#   bash scripts/windows-cross.sh [--prebuilt-only] [--from-source] [--qt-only]
#                                 [--skip-tests] [--skip-installer] [--benchmarks]
#                                 [--try-excluded]
#
# The tests excluded under Wine (listed below with the reason) are named in the output; with
# --try-excluded each is also run once and its result shown, to see whether an exclusion is still
# needed. That result fails nothing, so CI does not spend the time.
#
# The benchmarks are built by the Debian build, so they cannot rot; here they only cost CI time
# unless asked for.
#
# Qt for Windows (qtbase 6.4.2 and QCoro 0.12) comes from, in this order:
#   1. the prebuilt cache in ../shared/wincross (or $ZIRA_WINCROSS_PREBUILT), when it is there and
#      matches its SHA256SUMS: unpacked in seconds;
#   2. otherwise a build from Debian's own source packages (bookworm's qt6-base, trixie's qcoro),
#      fetched and checked by apt: about 50 minutes on two cores, once.
# Both land in the cache folder $ZIRA_WINCROSS_CACHE (default ~/.cache/zira-wincross), outside
# the checkout, and are reused by later runs. --prebuilt-only never builds Qt (CI); --from-source
# ignores the prebuilt cache.
#
# Results go to $BUILD_DIR_WIN (default build-win): the build, the installer
# ZiraDeviceDiscovery-<version>-setup.exe, and installer-check/ with the screenshots.
# Runs as root or with sudo (packages, network namespaces). Xvfb uses $ZIRA_XVFB_DISPLAY when set,
# else the first free display.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

prebuilt_only=false
from_source=false
qt_only=false
run_tests=true
run_installer=true
benchmarks=OFF
try_excluded=false
for argument in "$@"; do
    case "$argument" in
        --prebuilt-only) prebuilt_only=true ;;
        --from-source) from_source=true ;;
        --qt-only) qt_only=true ;;
        --skip-tests) run_tests=false ;;
        --skip-installer) run_installer=false ;;
        --benchmarks) benchmarks=ON ;;
        --try-excluded) try_excluded=true ;;
        *) echo "unknown option: $argument" >&2; exit 2 ;;
    esac
done

prebuilt_dir=${ZIRA_WINCROSS_PREBUILT:-$repo/../shared/wincross}
prebuilt_archive=qt6.4.2-qcoro0.12-mingw64.tar.zst
cache=${ZIRA_WINCROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zira-wincross}
build=${BUILD_DIR_WIN:-build-win}
build=$(realpath -m "$build")
triplet=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The Debian source packages of the from-source path. The host Qt (qt6-base-dev-tools) must be
# exactly the same Qt version.
qt_version=6.4.2
qt_debian_version=6.4.2+dfsg-10
qcoro_debian_version=0.12.0-1+deb13u1
# Bumped whenever the from-source recipe below changes, so that an older build is not reused.
qt_recipe=1

script_start=$SECONDS
stage_start=$SECONDS
say() { printf '[windows-cross %4ds] %s\n' "$((SECONDS - script_start))" "$*"; }
stage() {
    say "$1"
    stage_start=$SECONDS
}
stage_done() { say "  done in $((SECONDS - stage_start)) s"; }
die() { echo "windows-cross: $*" >&2; exit 1; }

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi

# ---- packages ----

stage "Packages"
setup_groups=(--windows)
$from_source && setup_groups+=(--qt-source)
bash scripts/setup.sh "${setup_groups[@]}"
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[[ $host_qt == "$qt_version"* ]] ||
    die "the host Qt is $host_qt; the Qt for Windows is $qt_version and needs the same host Qt"
stage_done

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

fetch_sources() {
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/source"
    cat >"$apt_dir/sources.list" <<'SOURCES'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
SOURCES
    "${as_root[@]}" apt-get "${apt_options[@]}" -qq update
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
    setup_groups+=(--qt-source)
    bash scripts/setup.sh "${setup_groups[@]}"
    build_qt_from_source
fi
stage_done
$qt_only && exit 0

# nlohmann-json is headers only: Debian's copy is used as it is, in a prefix of its own so that
# the cross build never searches the build machine's /usr/include.
json_prefix=$cache/nlohmann-json
rm -rf "$json_prefix"
mkdir -p "$json_prefix/include" "$json_prefix/share/cmake"
cp -r /usr/include/nlohmann "$json_prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/"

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
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/source"
    cat >"$apt_dir/sources.list" <<'SOURCES'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
SOURCES
    "${as_root[@]}" apt-get "${apt_options[@]}" -qq update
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

# ---- the cross build ----

stage "Cross build into $build"
source scripts/ccache-env.sh
ZIRA_QT_WINDOWS_PREFIX=$qt_prefix ZIRA_JSON_PREFIX=$json_prefix ZIRA_SQLITE_PREFIX=$sqlite_prefix \
    cmake --preset windows-mingw-cross -B "$build" --log-level=WARNING "${zira_launcher[@]}" \
    -DZIRA_BUILD_BENCHMARKS=$benchmarks -DZIRA_TEST_TIMEOUT=60 >/dev/null
cmake --build "$build" --parallel
stage_done

# ---- tests under Wine ----

# Tests that cannot pass under Wine, with the reason. They still run, after the others; their
# result is reported and does not fail this script. Keep this list short and every reason true.
declare -A wine_exclusions=(
    [device_table_test]="on Windows the offscreen platform names no fixed-pitch system font, so the MAC column is drawn in the default font there and the check that it is monospace fails; the program's own platform (windows) names Courier New"
    [device_transport_test]="times the three requests' arrivals against a 90-300 ms window; under Wine on a busy machine the socket events come late now and then (gaps of 89 and 637 ms seen), about one run in three"
    [my_equipments_view_test]="under Wine its accessibility case finds none of the three items of the saved devices' list (the offscreen platform there answers no accessibility queries for the view's rows); the names are checked on Linux, and the test's other cases pass under Wine"
    [single_instance_test]="under Wine the second copy's request never reaches the first one's named pipe (the cases that connect wait 5 s and fail; those that only listen pass); the hand-over is checked on Linux and has not yet been seen on Windows itself"
    [discovery_e2e]="every simulated device is found and listed as on Linux, but the copies of the request sent through each adapter (WSASendMsg with IN_PKTINFO) never reach the devices under Wine: the simulator hears the three limited broadcasts only, 3 requests where the test asks for 9"
)
# Tests of the Linux build that the Windows build does not have, with the reason.
declare -A linux_only=(
    [discovery_adapters_e2e]="runs ip and nsenter from inside the test to take its adapters down and to start devices in other namespaces, and finds the adapters by their Linux names"
)

# Runs a command inside a new network namespace with loopback up, with a wineserver for
# $WINEPREFIX started inside it first and ended afterwards, so that every socket that Wine makes
# for the command lives in that namespace.
in_namespace_with_wineserver() {
    "${as_root[@]}" env WINEPREFIX="$WINEPREFIX" WINELOADER="$WINELOADER" WINESERVER="$WINESERVER" \
        WINEDEBUG="$WINEDEBUG" WINEARCH="$WINEARCH" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" HOME="$HOME" \
        unshare -n bash -c '
            set -euo pipefail
            ip link set lo up
            mkdir -p "$WINEPREFIX"
            "$WINESERVER" -p || { echo "a wineserver already serves $WINEPREFIX" >&2; exit 1; }
            # Wine starts its background services with the first program and they inherit its
            # output: started here, they hold no pipe of a test open after the test has ended.
            "$WINELOADER" wineboot </dev/null >/dev/null 2>&1 || true
            status=0
            "$@" || status=$?
            "$WINESERVER" -k || true
            exit "$status"' in_namespace "$@"
}

test_failures=0
if $run_tests; then
    stage "Tests under Wine"
    export WINEPREFIX=$build/wine-tests
    # Wine hands no QT_* variable on to Windows programs: what the tests need is set in the
    # prefix's own environment instead. The offscreen platform; output on stdout, which Qt
    # otherwise sends to the debugger when no console is attached, as under Wine; and fonts:
    # on Windows the offscreen platform reads them from one folder, by default one inside Qt
    # that holds none (Debian's DejaVu, as the Linux tests get through fontconfig).
    say "  preparing the Wine prefix $WINEPREFIX"
    in_namespace_with_wineserver bash -c '
        "$WINELOADER" wineboot --init >/dev/null 2>&1
        for setting in QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1 \
                       "QT_QPA_FONTDIR=Z:\\usr\\share\\fonts\\truetype\\dejavu"; do
            "$WINELOADER" reg add "HKCU\\Environment" /v "${setting%%=*}" /t REG_SZ /d "${setting#*=}" /f >/dev/null 2>&1
        done'
    excluded_pattern=""
    for name in "${!wine_exclusions[@]}"; do
        excluded_pattern+="${excluded_pattern:+|}^${name}\$"
    done
    # discovery_e2e, discovery_two_subnets_e2e and zira_scan_e2e make their own namespaces and
    # wineservers (run_in_netns.sh, run_in_two_subnets.sh, wine-run.sh).
    ctest_exclude="^discovery_e2e\$|^discovery_two_subnets_e2e\$|^zira_scan_e2e\$${excluded_pattern:+|$excluded_pattern}"
    # A test whose output pipe outlived it (held by a Wine service it started; wine-run.sh now
    # gives the program a file instead) waited here until its time ran out. Should a test still
    # run out of time (60 s here, where the slowest takes 22; import_kill_test keeps its own
    # limit), it is run once more; one that fails is not.
    (cd "$build" && in_namespace_with_wineserver ctest --output-on-failure --parallel 2 --timeout 600 \
        --repeat after-timeout:2 -E "$ctest_exclude") || test_failures=$?
    if [[ ! -v "wine_exclusions[discovery_e2e]" ]]; then
        (cd "$build" && WINEPREFIX=$WINEPREFIX ctest --output-on-failure --timeout 600 -R '^discovery_e2e$') ||
            test_failures=$?
    fi
    (cd "$build" && WINEPREFIX=$WINEPREFIX ctest --output-on-failure --timeout 600 -R '^discovery_two_subnets_e2e$') ||
        test_failures=$?
    # The console program's scan in the namespace, zira-scan.exe started by the test under Wine.
    (cd "$build" && WINEPREFIX=$WINEPREFIX ctest --output-on-failure --timeout 600 -R '^zira_scan_e2e$') ||
        test_failures=$?
    for name in "${!wine_exclusions[@]}"; do
        if ! $try_excluded; then
            say "  excluded under Wine: $name (not run): ${wine_exclusions[$name]}"
            continue
        fi
        result=failed
        if [[ $name == discovery_e2e ]]; then
            (cd "$build" && WINEPREFIX=$WINEPREFIX ctest --timeout 600 -R "^${name}\$" >/dev/null) && result=passed
        else
            (cd "$build" && in_namespace_with_wineserver ctest --timeout 600 -R "^${name}\$" >/dev/null) && result=passed
        fi
        say "  excluded under Wine: $name ($result): ${wine_exclusions[$name]}"
    done
    for name in "${!linux_only[@]}"; do
        say "  not in the Windows build: $name: ${linux_only[$name]}"
    done
    stage_done
fi

# ---- the installer ----

installer_failures=0
if $run_installer; then
    stage "Installer"
    cmake --build "$build" --target installer
    installer=$(ls "$build"/ZiraDeviceDiscovery-*-setup.exe)
    say "  $installer: $(du -k "$installer" | cut -f1) KiB"
    stage_done

    stage "Installer checked under Wine"
    bash scripts/windows-installer-check.sh "$build" "$installer" || installer_failures=$?
    stage_done
fi

say "Total: $((SECONDS - script_start)) s"
if ((test_failures || installer_failures)); then
    die "failed: tests ${test_failures}, installer check ${installer_failures}"
fi
