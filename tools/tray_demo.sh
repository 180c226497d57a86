#!/usr/bin/env bash
# The background watch seen from the desktop: inside a private network namespace of its own two
# simulated devices accept TCP connections on port 80, the program runs under Xvfb beside a window
# manager (openbox) and a tray host (trayer), with both devices saved. "Monitorar em segundo
# plano" is switched on with a click, the window is closed into the tray, and one device's port
# is closed (its simulator stopped): the next passes raise the notification, which a desktop
# without a notification service shows as Qt's own balloon by the icon. Screenshots follow each
# step, the tray menu in the dark theme and, in a second run, in the light one, where the device
# comes back; each run ends with the inverter's "Histórico", where the outage shows.
#
#   sudo tools/tray_demo.sh <build folder> <output folder> [--display N]
#
# Linux only; needs root for the namespace, and Xvfb, openbox, trayer, wmctrl, xdotool,
# ImageMagick's import and dbus-run-session. Not part of the tests: it takes about two minutes.
set -euo pipefail

build=${1:?build folder}
out=${2:?output folder}
shift 2
display=123
while (($#)); do
    case $1 in
    --display) display=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

inside_namespace() {
    set -euo pipefail
    local outer=$1 build=$2 out=$3 display=$4
    if [[ "$(readlink /proc/self/ns/net)" == "$outer" ]]; then
        echo "still in the caller's network namespace; refusing to touch it" >&2
        exit 1
    fi
    ip link set lo up
    ip link add zt-prg type veth peer name zt-dev
    ip addr add 10.206.0.1/24 dev zt-prg
    ip link set zt-prg up
    ip link set zt-dev up
    ip addr add 10.206.0.2/24 dev zt-dev
    ip addr add 10.206.0.3/24 dev zt-dev
    export BUILD=$build OUT=$out DISPLAY_NUMBER=$display
    dbus-run-session -- bash -c "$(declare -f session device seed run_program); session" || true
}

# One simulated device that accepts connections on port 80 of its address; its pid in DEVICE.
device() {
    local ip=$1 host=$2 udp=$3
    "$BUILD/tools/device_simulator" --listen-port "$udp" --device "ip=$ip,host=$host,mac=AA:BB:CC:00:00:${ip##*.},model=5" \
        --tcp-listen 80 --tcp-on-devices >>"$OUT/simulator.log" 2>&1 &
    DEVICE=$!
}

# The two devices saved in one group, as the program stores them, and the theme.
seed() {
    local dark=$1 monitoring=$2 conf="$XDG_CONFIG_HOME/Zira/Zira Device Discovery.conf"
    mkdir -p "$(dirname "$conf")"
    local when='2025-03-07T14:05:09.120'
    local a="{\\\"id\\\":\\\"1741356309001\\\",\\\"customName\\\":\\\"PDU Rack 1\\\",\\\"ip\\\":\\\"10.206.0.2\\\",\\\"porta\\\":\\\"80\\\",\\\"groupId\\\":\\\"g1\\\",\\\"createdAt\\\":\\\"$when\\\",\\\"updatedAt\\\":\\\"$when\\\"}"
    local b="{\\\"id\\\":\\\"1741356309002\\\",\\\"customName\\\":\\\"Inversor Telhado\\\",\\\"ip\\\":\\\"10.206.0.3\\\",\\\"porta\\\":\\\"80\\\",\\\"groupId\\\":\\\"g1\\\",\\\"createdAt\\\":\\\"$when\\\",\\\"updatedAt\\\":\\\"$when\\\"}"
    {
        echo "[General]"
        echo "is_dark_mode=$dark"
        if [[ -n $monitoring ]]; then echo "background_monitoring=$monitoring"; fi
        echo "saved_groups_v1=\"[{\\\"id\\\":\\\"g1\\\",\\\"name\\\":\\\"Usina Solar\\\"}]\""
        echo "saved_equipments_v1=\"[$a,$b]\""
    } >"$conf"
}

run_program() {
    "$BUILD/src/ZiraDeviceDiscovery" >>"$OUT/program.log" 2>&1 &
    PROGRAM=$!
    xdotool search --sync --name "Zira Device Discovery" >/dev/null
    sleep 3
}

session() {
    set -euo pipefail
    Xvfb ":$DISPLAY_NUMBER" -screen 0 1400x900x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    local xvfb=$!
    sleep 1
    export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb
    openbox >"$OUT/openbox.log" 2>&1 &
    local wm=$!
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        --tint 0x334155 --expand true >"$OUT/trayer.log" 2>&1 &
    local tray=$!
    sleep 1
    local home
    home=$(mktemp -d)
    export HOME=$home XDG_CONFIG_HOME=$home/config
    local step=0
    shot() {
        step=$((step + 1))
        import -window root "$OUT/$(printf %02d "$step")_$1.png"
        echo "step $step: $1"
    }
    # The tray icon: trayer sits at the right end of the top edge.
    tray_menu() { xdotool mousemove 1384 16 click 3; sleep 1; }
    # "Histórico" of the inverter: its row's menu button (the second row of the centred window),
    # then the menu's third entry.
    history_dialog() {
        xdotool mousemove 1149 544 click 1
        sleep 1
        xdotool key Down Down Down Return
        sleep 2
    }

    local pdu inverter
    device 10.206.0.2 PDU-Rack-1 30311
    pdu=$DEVICE
    device 10.206.0.3 Inversor-Telhado 30312
    inverter=$DEVICE
    sleep 1

    # Dark theme, watch off: the tab, then the switch under the list.
    seed true ""
    run_program
    xdotool key Tab Right
    sleep 3
    shot my_devices_dark
    # "Monitorar em segundo plano" is the last row of the tab, at its left (the window is centred
    # on the 1400 x 900 screen).
    xdotool mousemove 228 739 click 1
    sleep 2
    shot monitor_on
    grep -q "background_monitoring=true" "$XDG_CONFIG_HOME/Zira/Zira Device Discovery.conf" &&
        echo "setting stored: background_monitoring=true"

    # Closed into the tray: the window goes, the program and its icon stay.
    wmctrl -c "Zira Device Discovery"
    sleep 1
    shot closed_to_tray
    kill -0 "$PROGRAM" && echo "program still running after the window was closed"
    sleep 12 # the first balloon goes away

    # The inverter's port closes: two failed passes later, the notification.
    kill "$inverter"
    echo "inverter's port closed at $(date +%T)"
    local seen=0
    for i in $(seq 1 20); do
        sleep 2
        import -window root "$OUT/watch_$(printf %02d "$i").png"
        if xwininfo -root -tree | grep -q '"ZiraDeviceDiscovery"' && ((i > 3)); then seen=1; fi
    done
    echo "watched 40 s after closing the port ($seen)"
    tray_menu
    shot tray_menu_dark
    # "Abrir": the window back, the inverter offline.
    xdotool key Down Return
    sleep 2
    shot reopened
    history_dialog
    shot history_dark
    xdotool key Escape
    sleep 1
    tray_menu
    xdotool key Up Return # "Sair"
    sleep 2
    kill -0 "$PROGRAM" 2>/dev/null && echo "still running after Sair" || echo "ended by Sair"

    # Light theme, the watch on from the last run; the inverter comes back.
    seed false true
    run_program
    sleep 2
    wmctrl -c "Zira Device Discovery"
    sleep 22 # two passes: the inverter is known to be down
    tray_menu
    shot tray_menu_light
    xdotool key Escape
    device 10.206.0.3 Inversor-Telhado 30312
    inverter=$DEVICE
    echo "inverter's port open again at $(date +%T)"
    for i in $(seq 1 8); do
        sleep 2
        import -window root "$OUT/back_$(printf %02d "$i").png"
    done
    tray_menu
    xdotool key Down Return # "Abrir"
    sleep 2
    xdotool mousemove 794 209 click 1 # this start opened on "Encontrar Dispositivos"
    sleep 2
    history_dialog
    shot history_light
    xdotool key Escape
    sleep 1
    tray_menu
    xdotool key Up Return
    sleep 1
    kill "$pdu" "$inverter" "$tray" "$wm" "$xvfb" 2>/dev/null || true
}

exec unshare -n bash -c "$(declare -f inside_namespace session device seed run_program); inside_namespace \"\$@\"" \
    inside_namespace "$(readlink /proc/self/ns/net)" "$build" "$out" "$display"
