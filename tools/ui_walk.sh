#!/usr/bin/env bash
# The window as a user meets it on a desktop: under Xvfb beside a window manager (openbox), with
# saved devices in two groups, a list set aside by an earlier start, and one simulated device
# answering scans inside a private network namespace of its own (the scan's broadcast never
# leaves it). tools/ui_walk.py then drives the program by keys, by AT-SPI and by screenshots:
#
#   walk   every dialog: Tab and Shift+Tab go round inside it, Esc closes it from each of its
#          controls, Enter confirms where it has a default button, the page behind never gets
#          the keyboard; a screenshot of each dialog
#   sizes  the window and its dialogs as they come out on the screen given (a small laptop
#          screen at a scale factor): screenshots of both tabs and the tallest dialogs
#   listing  what a screen reader finds on each tab (tools/atspi_tree.py), into text files
#   tray   the watch on beside a tray host (trayer): the host ends, the switch says so, and
#          closing the window ends the program; then, in a second start, the host comes back
#          before the window is closed, and the program stays with its icon
#
#   sudo tools/ui_walk.sh <build folder> <output folder> [--mode walk|sizes|listing|tray] [--theme dark|light]
#        [--screen 1366x768] [--scale 1.25] [--display N]
#
# Linux only; needs root for the namespace, and Xvfb, openbox, trayer, wmctrl, xdotool, ImageMagick's import,
# dbus-run-session, at-spi2-core and python3-pyatspi. Not part of the tests: it takes minutes.
set -euo pipefail

build=${1:?build folder}
out=${2:?output folder}
shift 2
mode=walk
theme=dark
screen=1400x900
scale=1
display=131
while (($#)); do
    case $1 in
    --mode) mode=$2; shift 2 ;;
    --theme) theme=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
tools=$(cd "$(dirname "$0")" && pwd)

inside_namespace() {
    set -euo pipefail
    local outer=$1
    if [[ "$(readlink /proc/self/ns/net)" == "$outer" ]]; then
        echo "still in the caller's network namespace; refusing to touch it" >&2
        exit 1
    fi
    ip link set lo up
    # The simulated device has a network namespace of its own at the far end of a veth pair: in
    # the program's, both would bind UDP 30303 and a reply could land in the simulator's socket.
    unshare -n bash -c '
        until ip link show zu-dev >/dev/null 2>&1; do sleep 0.1; done
        ip link set lo up
        ip addr add 10.207.0.2/24 dev zu-dev
        ip link set zu-dev up
        exec "$0" --device ip=10.207.0.2,host=Inversor-Telhado,mac=AA:BB:CC:00:00:02,model=5 \
            --tcp-listen 80 --tcp-on-devices' "$BUILD/tools/device_simulator" >"$OUT/simulator.log" 2>&1 &
    local simulator=$!
    sleep 0.5
    ip link add zu-prg type veth peer name zu-dev
    ip link set zu-dev netns "$simulator"
    ip addr add 10.207.0.1/24 dev zu-prg
    ip link set zu-prg up
    ip route add default dev zu-prg
    dbus-run-session -- bash -c "$(declare -f session seed start_tray tray_session); session" || true
    kill "$simulator" 2>/dev/null || true
}

# Two groups, three saved devices, and a copy of an unreadable list an earlier start set aside.
seed() {
    local dark=$1 watch=${2:-} conf="$XDG_CONFIG_HOME/Zira/Zira Device Discovery.conf"
    mkdir -p "$(dirname "$conf")"
    local when='2025-03-07T14:05:09.120' items="" i=0
    for entry in "PDU Rack 1|127.0.0.1|g1" "Inversor Telhado|10.207.0.2|g1" "Medidor Portaria|10.207.0.9|g2"; do
        IFS='|' read -r name ip group <<<"$entry"
        i=$((i + 1))
        items+="${items:+,}{\\\"id\\\":\\\"174135630900$i\\\",\\\"customName\\\":\\\"$name\\\",\\\"ip\\\":\\\"$ip\\\",\\\"porta\\\":\\\"80\\\",\\\"groupId\\\":\\\"$group\\\",\\\"createdAt\\\":\\\"$when\\\",\\\"updatedAt\\\":\\\"$when\\\"}"
    done
    {
        echo "[General]"
        echo "is_dark_mode=$dark"
        if [[ -n $watch ]]; then echo "background_monitoring=$watch"; fi
        echo "saved_groups_v1=\"[{\\\"id\\\":\\\"g1\\\",\\\"name\\\":\\\"Usina Solar\\\"},{\\\"id\\\":\\\"g2\\\",\\\"name\\\":\\\"Portaria\\\"}]\""
        echo "saved_equipments_v1=\"[$items]\""
        echo "saved_equipments_v1.unreadable-20250301T101500=\"[{broken\""
    } >"$conf"
}

session() {
    set -euo pipefail
    Xvfb ":$DISPLAY_NUMBER" -screen 0 "${SCREEN}x24" -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    local xvfb=$!
    sleep 1
    export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    openbox >"$OUT/openbox.log" 2>&1 &
    local wm=$!
    sleep 1
    local home
    home=$(mktemp -d)
    export HOME=$home XDG_CONFIG_HOME=$home/config
    seed "$([[ $THEME == dark ]] && echo true || echo false)"
    local scale_env=()
    if [[ $SCALE != 1 ]]; then scale_env=(QT_SCALE_FACTOR="$SCALE"); fi
    if [[ $MODE == tray ]]; then
        tray_session
    else
        env "${scale_env[@]}" "$BUILD/src/ZiraDeviceDiscovery" >"$OUT/program.log" 2>&1 &
        local program=$!
        xdotool search --sync --name "Zira Device Discovery" >/dev/null
        sleep 3
        /usr/bin/python3 "$TOOLS/ui_walk.py" --pid "$program" --mode "$MODE" --out "$OUT" \
            --prefix "${THEME}_${SCREEN}_${SCALE}" || echo "the walk found faults: see above"
        kill "$program" 2>/dev/null || true
    fi
    sleep 1
    kill "$wm" "$xvfb" 2>/dev/null || true
}

start_tray() {
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        --tint 0x334155 --expand true >>"$OUT/trayer.log" 2>&1 &
    TRAY=$!
    sleep 2
}

tray_session() {
    local prefix="${THEME}_tray" program
    for comeback in no yes; do
        seed "$([[ $THEME == dark ]] && echo true || echo false)" true
        start_tray
        "$BUILD/src/ZiraDeviceDiscovery" >>"$OUT/program.log" 2>&1 &
        program=$!
        xdotool search --sync --name "Zira Device Discovery" >/dev/null
        sleep 3
        /usr/bin/python3 "$TOOLS/ui_walk.py" --pid "$program" --mode my_devices --out "$OUT" --prefix "$prefix"
        import -window root "$OUT/${prefix}_${comeback}_1_watch_on.png"
        kill "$TRAY"
        echo "tray host ended"
        sleep 4
        import -window root "$OUT/${prefix}_${comeback}_2_host_gone.png"
        if [[ $comeback == yes ]]; then
            start_tray
            echo "tray host back"
            sleep 4
        fi
        wmctrl -c "Zira Device Discovery"
        sleep 3
        import -window root "$OUT/${prefix}_${comeback}_3_window_closed.png"
        if kill -0 "$program" 2>/dev/null; then
            echo "host back: $comeback; after closing the window the program still runs"
            kill "$program"
        else
            echo "host back: $comeback; closing the window ended the program"
        fi
        kill "$TRAY" 2>/dev/null || true
        sleep 1
    done
}

export BUILD=$build OUT=$out TOOLS=$tools DISPLAY_NUMBER=$display MODE=$mode THEME=$theme SCREEN=$screen SCALE=$scale
exec unshare -n bash -c "$(declare -f inside_namespace session seed start_tray tray_session); inside_namespace \"\$@\"" inside_namespace \
    "$(readlink /proc/self/ns/net)"
