#!/usr/bin/env bash
# Drives the program with the keyboard alone, as a user without a mouse would, and lists what a
# screen reader sees of it: inside a private network namespace of its own (the scan's broadcast
# never leaves it) two simulated devices answer, the program runs under Xvfb with accessibility
# on, and xdotool sends key events only. The walk: a new group, a scan, the first found device
# added to "Meus Dispositivos" from its row menu, renamed (F2), moved to the new group (Enter,
# "Mover para") and removed (Delete). A screenshot follows each step, and the AT-SPI listing of
# both tabs (tools/atspi_tree.py) checks that the devices and the icon-only buttons have names.
#
#   sudo tools/keyboard_walk.sh <build folder> <output folder> [--display N] [--dialog-tab 0|1]
#
# The walk expects a dialog to open with the keyboard in its first field. Where one does not,
# --dialog-tab 1 presses Tab once after a dialog opens to get there, which works only when the
# Tab order leads from the control that opened it into the dialog. Linux only; needs root for the
# namespace, Xvfb, xdotool, ImageMagick's import, dbus-run-session, at-spi2-core and
# python3-pyatspi. Not part of the tests: it needs all of these and takes a minute.
set -euo pipefail

build=${1:?build folder}
out=${2:?output folder}
shift 2
display=121
dialog_tab=0
while (($#)); do
    case $1 in
    --display) display=$2; shift 2 ;;
    --dialog-tab) dialog_tab=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
tools=$(cd "$(dirname "$0")" && pwd)

inside_namespace() {
    set -euo pipefail
    local outer=$1 build=$2 out=$3 tools=$4 display=$5 dialog_tab=$6
    if [[ "$(readlink /proc/self/ns/net)" == "$outer" ]]; then
        echo "still in the caller's network namespace; refusing to touch it" >&2
        exit 1
    fi
    ip link set lo up
    ip link add zw-prg type veth peer name zw-dev
    ip addr add 10.205.0.1/24 dev zw-prg
    ip link set zw-prg up
    ip link set zw-dev up
    ip addr add 10.205.0.2/24 dev zw-dev
    ip route add default dev zw-prg
    "$build/tools/device_simulator" \
        --device ip=10.205.0.2,host=Inversor-Telhado,mac=AA:BB:CC:00:00:02,model=5 >"$out/simulator.log" 2>&1 &
    local simulator=$!
    export BUILD=$build OUT=$out TOOLS=$tools DISPLAY_NUMBER=$display DIALOG_TAB=$dialog_tab
    dbus-run-session -- bash -c "$(declare -f session); session" || true
    kill "$simulator"
}

session() {
    set -euo pipefail
    Xvfb ":$DISPLAY_NUMBER" -screen 0 1400x900x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    local xvfb=$!
    sleep 1
    export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    local home
    home=$(mktemp -d)
    HOME=$home XDG_CONFIG_HOME=$home/config "$BUILD/src/ZiraDeviceDiscovery" >"$OUT/program.log" 2>&1 &
    local program=$!
    xdotool search --sync --name "Zira Device Discovery" >/dev/null
    sleep 2
    local step=0
    key() { xdotool key --delay 120 "$@"; sleep 0.5; }
    shot() {
        step=$((step + 1))
        import -window root "$OUT/$(printf %02d "$step")_$1.png"
        echo "step $step: $1"
    }
    into_dialog() { sleep 0.5; if ((DIALOG_TAB)); then key Tab; fi; }

    # "Meus Dispositivos": from the header's tabs (Tab reaches them first), a new group.
    key Tab
    key Right
    shot my_devices
    key ctrl+f
    key shift+Tab shift+Tab # "Adicionar Dispositivo", "Novo Grupo"
    key space
    into_dialog
    xdotool type --delay 50 "Deposito"
    shot new_group
    key Return
    sleep 1
    shot group_made

    # Back to the discovery tab: a scan, then the first row's menu, "Adicionar Dispositivo".
    key ctrl+f
    for _ in 1 2 3 4 5 6 7; do key shift+Tab; done # back to the header's tabs
    key Left
    key F5
    sleep 3
    shot scanned
    key ctrl+f
    key Down
    key Menu
    key Down Down
    shot row_menu
    key Return
    sleep 0.5
    shot add_dialog
    # The name stays as found; the group is the first one. Over the fields to "Salvar".
    into_dialog
    key Tab Tab Tab space # the group, "Cancelar", "Salvar"
    sleep 1
    shot added

    # "Meus Dispositivos" again: the device's row, F2, a new name.
    key ctrl+f
    for _ in 1 2 3 4 5; do key shift+Tab; done
    key Right
    key ctrl+f
    key Down Down
    shot row_focused
    key F2
    into_dialog
    key ctrl+a
    xdotool type --delay 40 "Inversor do Telhado"
    shot renaming
    key Tab Tab Tab Tab space # address, port, "Cancelar", "Salvar"
    sleep 1
    shot renamed

    # Enter opens the row's menu; "Mover para", the new group, "Mover".
    key ctrl+f
    key Down
    key Return
    key Down Down Return
    into_dialog
    key Down
    shot moving
    key Tab Tab space
    sleep 1
    shot moved

    # What a screen reader finds, with the device in both tabs.
    python3=/usr/bin/python3
    "$python3" "$TOOLS/atspi_tree.py" --pid "$program" \
        --expect "Inversor-Telhado" --expect "Inversor do Telhado" --expect "Deposito" \
        --expect-button "Testar Conexões" --expect-button "Exportar Backup" \
        --expect-button "Importar Backup" --expect-button "Limpar busca" \
        --expect-button "Modo Claro" >"$OUT/atspi.txt" 2>&1 || echo "the listing missed something: see atspi.txt"

    # Delete on the row removes it.
    key ctrl+f
    key Down Down Down
    shot row_to_remove
    key Delete
    sleep 1
    shot removed
    kill "$program" "$xvfb"
}

exec unshare -n bash -c "$(declare -f inside_namespace session); inside_namespace \"\$@\"" inside_namespace \
    "$(readlink /proc/self/ns/net)" "$build" "$out" "$tools" "$display" "$dialog_tab"
