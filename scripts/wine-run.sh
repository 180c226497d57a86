#!/usr/bin/env bash
# Starts a Windows program of the cross build under Wine (Debian's wine64). It is CTest's
# emulator in the build that scripts/windows-cross.sh makes, so `ctest` there runs every test
# under Wine.
#
#   wine-run.sh [--own-wineserver] <program.exe> [arguments...]
#
# WINEPREFIX names the Wine prefix (default: the test prefix in the cross-build cache). A prefix
# that does not exist yet is made here first. Wine does not hand variables named QT_* on to
# Windows programs, so the prefix's own environment (HKCU\Environment) sets
# QT_QPA_PLATFORM=offscreen, QT_FORCE_STDERR_LOGGING=1 (without a console Qt sends test output
# to the debugger instead of stdout) and QT_QPA_FONTDIR (the offscreen platform on Windows reads
# fonts from that one folder: Debian's DejaVu) for every program started in it.
#
# Wine makes every socket in its wineserver, so sockets live in the network namespace that the
# wineserver was started in. --own-wineserver starts one for this run, in the caller's namespace,
# and ends it afterwards; it refuses to run when another wineserver already serves the prefix,
# since that one could be outside the caller's namespace.
set -euo pipefail

wine_dir=/usr/lib/wine
export WINELOADER="$wine_dir/wine64"
export WINESERVER="$wine_dir/wineserver64"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zira-wincross/wine-tests}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts, and no menu entries on the build machine's desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
export WINEARCH=win64

own_server=false
if [[ "${1:-}" == "--own-wineserver" ]]; then
    own_server=true
    shift
fi
if [[ $# -lt 1 ]]; then
    echo "usage: $0 [--own-wineserver] <program.exe> [arguments...]" >&2
    exit 2
fi

for tool in "$WINELOADER" "$WINESERVER"; do
    if [[ ! -x "$tool" ]]; then
        echo "$tool is missing: install Debian's wine64 (scripts/windows-cross.sh does)" >&2
        exit 2
    fi
done

start_server() {
    # -p: stays until killed, so that the programs of this run come and go under the same one.
    if ! "$WINESERVER" -p 2>/dev/null; then
        echo "a wineserver already serves $WINEPREFIX (possibly in another network namespace); " \
             "end it first: WINEPREFIX=$WINEPREFIX $WINESERVER -k" >&2
        exit 1
    fi
    # Wine starts its background services with the first program and they inherit its output:
    # started here, they hold no pipe of the caller open after the program has ended.
    "$WINELOADER" wineboot </dev/null >/dev/null 2>&1 || true
}

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
            "$WINELOADER" wineboot --init >/dev/null 2>&1
            "$WINELOADER" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
            "$WINELOADER" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null 2>&1
            "$WINELOADER" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ \
                /d 'Z:\usr\share\fonts\truetype\dejavu' /f >/dev/null 2>&1
            "$WINESERVER" -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if $own_server; then
    mkdir -p "$WINEPREFIX"
    start_server
    status=0
    "$WINELOADER" "$@" || status=$?
    "$WINESERVER" -k 2>/dev/null || true
    exit "$status"
fi
if ! "$WINESERVER" -k0 2>/dev/null; then
    # No wineserver yet: the services start now, away from the caller's output (see above).
    "$WINELOADER" wineboot </dev/null >/dev/null 2>&1 || true
fi
# Windows programs that a test starts on its way (the desktop's explorer.exe and rpcss.exe for the
# first window, a headless conhost.exe for a console child) inherit its output and outlive it: with
# the caller's pipe they kept CTest waiting for a test that had ended, until its time ran out. The
# program writes to a file instead, relayed as it grows and to its end once the program has left.
output=$(mktemp)
"$WINELOADER" "$@" >"$output" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null' TERM INT HUP
tail -n +1 -s 0.2 -f --pid="$program" "$output" &
relay=$!
status=0
wait "$program" || status=$?
wait "$relay" || true
rm -f "$output"
exit "$status"
