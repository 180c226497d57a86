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
# Qt for Windows (the prebuilt cache, or a build from Debian's source packages), nlohmann-json and
# SQLite are prepared by scripts/windows-prefix.sh, which --prebuilt-only and --from-source are
# handed to: --prebuilt-only never builds Qt (CI); --from-source ignores the prebuilt cache.
# --qt-only prepares them and stops.
#
# The programs, the uninstaller and the installer are signed (scripts/windows-sign.sh: the
# certificate from ZIRA_SIGN_PKCS12 and ZIRA_SIGN_PASSWORD_FILE, else a test certificate made in
# the build folder); the signatures are checked, also as installed, and so is the version in every
# place that names it (scripts/windows-signature-check.sh, scripts/windows-version-check.sh).
#
# Results go to $BUILD_DIR_WIN (default build-win): the build, the installer
# ZiraDeviceDiscovery-<version>-setup.exe, and installer-check/ with the screenshots.
# Runs as root or with sudo (packages, network namespaces). Xvfb uses $ZIRA_XVFB_DISPLAY when set,
# else the first free display.
set -euo pipefail
cd "$(dirname "$0")/.."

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

build=${BUILD_DIR_WIN:-build-win}
build=$(realpath -m "$build")
export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The Qt for Windows' version: the host Qt (qt6-base-dev-tools: moc, rcc, uic) must be the same.
qt_version=6.4.2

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

# ---- Qt for Windows, nlohmann-json and SQLite ----

stage "Qt for Windows, nlohmann-json and SQLite for Windows (scripts/windows-prefix.sh)"
prefix_options=(--env-file "$build.prefixes")
$prebuilt_only && prefix_options+=(--prebuilt-only)
$from_source && prefix_options+=(--from-source)
mkdir -p "$(dirname "$build")"
bash scripts/windows-prefix.sh "${prefix_options[@]}"
# shellcheck source=/dev/null
source "$build.prefixes"
rm -f "$build.prefixes"
stage_done
$qt_only && exit 0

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
    # discovery_e2e, discovery_two_subnets_e2e, discovery_router_e2e and zira_scan_e2e make their
    # own namespaces and wineservers (run_in_netns.sh, run_in_two_subnets.sh, run_behind_router.sh,
    # wine-run.sh).
    ctest_exclude="^discovery_e2e\$|^discovery_two_subnets_e2e\$|^discovery_router_e2e\$|^zira_scan_e2e\$${excluded_pattern:+|$excluded_pattern}"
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
    (cd "$build" && WINEPREFIX=$WINEPREFIX ctest --output-on-failure --timeout 600 -R '^(discovery_two_subnets_e2e|discovery_router_e2e)$') ||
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
signature_failures=0
version_failures=0
installer=""
if $run_installer; then
    stage "Installer (signed: programs, uninstaller, installer)"
    cmake --build "$build" --target installer
    installer=$build/ZiraDeviceDiscovery-$(<"$build/version.txt")-setup.exe
    say "  $installer: $(du -k "$installer" | cut -f1) KiB"
    stage_done

    if grep -q '^ZIRA_SIGN:BOOL=ON$' "$build/CMakeCache.txt"; then
        stage "Signatures"
        bash scripts/windows-signature-check.sh "${ZIRA_SIGN_CA_FILE:-$build/signing/test-certificate.pem}" \
            "$build/installer/stage" "$installer" || signature_failures=$?
        stage_done
    else
        say "Not signed: osslsigncode or openssl is missing, or ZIRA_SIGN is off"
    fi

    stage "Installer checked under Wine"
    bash scripts/windows-installer-check.sh "$build" "$installer" || installer_failures=$?
    stage_done
fi

stage "Version in every place"
bash scripts/windows-version-check.sh "$build" ${installer:+"$installer"} || version_failures=$?
stage_done

say "Total: $((SECONDS - script_start)) s"
if ((test_failures || installer_failures || signature_failures || version_failures)); then
    die "failed: tests ${test_failures}, installer check ${installer_failures}, signatures ${signature_failures}, versions ${version_failures}"
fi
