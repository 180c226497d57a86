#!/usr/bin/env bash
# Runs the routed-subnet discovery test in private network namespaces of its own, so that nothing
# it sends reaches any other network:
#
#   program namespace                router namespace (ip_forward on)       device namespace
#   zira-up 10.221.0.1/24 --------- zira-rt-up 10.221.0.2/24
#   default route via 10.221.0.2     zira-rt-dn 10.222.1.1/24 ------------- zira-dev 10.222.1.10/24
#                                                                           default route via 10.222.1.1
#
# A broadcast stops at the router; a unicast request crosses it, and the devices answer the
# sender's address back across it. The script starts the simulator itself in the device
# namespace, answering as N devices from 10.222.1.10 with the MAC addresses 02:5A:E0:40:00:<01 to
# N>, so that the test only scans and sweeps: the layout a test that cannot run ip or nsenter
# itself needs (the Windows build under Wine).
#
#   run_behind_router.sh [--launcher <word>]... [--devices N] <test> <device_simulator> [test arguments...]
#
# The --launcher words make the command that starts the test and the simulator: for a Windows
# build under Wine `bash scripts/wine-run.sh --own-wineserver`; the simulator's wineserver then
# serves $WINEPREFIX-devices-routed and it is handed its files as Windows paths (Z:...).
#
# Exits 77 (reported by CTest as skipped) when the namespaces cannot be made here.
set -euo pipefail

readonly SKIP=77

skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}

launcher=()
devices=3
while [[ "${1:-}" == --launcher || "${1:-}" == --devices ]]; do
    if [[ "$1" == --launcher ]]; then
        launcher+=("${2:?--launcher needs a word}")
    else
        devices=${2:?--devices needs a number}
        [[ "$devices" =~ ^[1-9][0-9]?$ ]] || { echo "--devices wants 1 to 99" >&2; exit 2; }
    fi
    shift 2
done
if [[ $# -lt 2 ]]; then
    echo "usage: $0 [--launcher <word>]... [--devices N] <test> <device_simulator> [test arguments...]" >&2
    exit 2
fi
test_binary=$1
simulator=$2
shift 2

for tool in unshare nsenter ip sleep sysctl; do
    command -v "$tool" >/dev/null 2>&1 || skip "'$tool' is not installed"
done
if ! unshare -n true 2>/dev/null; then
    skip "cannot create a network namespace (unshare -n needs root or CAP_SYS_ADMIN)"
fi

inside_program_namespace() {
    set -euo pipefail
    local outer_namespace=$1 devices=$2 launcher_words=$3
    shift 3
    local launcher=("${@:1:launcher_words}")
    shift "$launcher_words"
    local test_binary=$1 simulator=$2
    shift 2
    local own_namespace
    own_namespace=$(readlink /proc/self/ns/net)
    # Every command below changes the network it runs in; refuse unless that is a fresh one.
    if [[ "$own_namespace" == "$outer_namespace" ]]; then
        echo "still in the caller's network namespace; refusing to touch it" >&2
        exit 1
    fi

    local holder_lifetime_s=300
    # Not local: the exit trap reads them after this function has returned.
    holders=()
    holder_namespaces=()
    work=$(mktemp -d)
    finish() {
        # Whatever still runs in the other namespaces (the simulator) ends with them.
        local directory namespace held pid
        while read -r directory namespace; do
            for held in "${holder_namespaces[@]}"; do
                if [[ "$namespace" == "$held" ]]; then
                    pid=${directory#/proc/}
                    kill "${pid%/ns}" 2>/dev/null || true
                fi
            done
        done < <(find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/ns/net' -printf '%h %l\n' 2>/dev/null)
        for pid in "${holders[@]}"; do
            kill "$pid" 2>/dev/null || true
        done
        wait 2>/dev/null || true
        rm -rf "$work"
    }
    trap finish EXIT

    # Starts a process in a namespace of its own and adds it to the holders once it is in there.
    start_holder() {
        unshare -n sleep "$holder_lifetime_s" </dev/null >/dev/null &
        local pid=$! tries=0
        holders+=("$pid")
        while [[ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" == "$own_namespace" ]]; do
            ((++tries > 500)) && { echo "namespace holder $pid never left" >&2; return 1; }
            sleep 0.01
        done
        holder_namespaces+=("$(readlink "/proc/$pid/ns/net")") ||
            { echo "namespace holder $pid died" >&2; return 1; }
    }

    ip link set lo up
    start_holder
    local router=/proc/${holders[-1]}/ns/net router_pid=${holders[-1]}
    start_holder
    local device=/proc/${holders[-1]}/ns/net device_pid=${holders[-1]}
    local in_router=(nsenter "--net=$router") in_device=(nsenter "--net=$device")

    ip link add zira-up type veth peer name zira-rt-up 2>/dev/null ||
        { echo "SKIP: cannot create a veth pair here" >&2; exit 77; }
    ip link set zira-rt-up netns "$router_pid"
    ip addr add 10.221.0.1/24 dev zira-up
    ip link set zira-up up
    ip route add default via 10.221.0.2

    "${in_router[@]}" ip link set lo up
    "${in_router[@]}" ip addr add 10.221.0.2/24 dev zira-rt-up
    "${in_router[@]}" ip link set zira-rt-up up
    "${in_router[@]}" ip link add zira-rt-dn type veth peer name zira-dev
    "${in_router[@]}" ip link set zira-dev netns "$device_pid"
    "${in_router[@]}" ip addr add 10.222.1.1/24 dev zira-rt-dn
    "${in_router[@]}" ip link set zira-rt-dn up
    "${in_router[@]}" sysctl -qw net.ipv4.ip_forward=1

    "${in_device[@]}" ip link set lo up
    "${in_device[@]}" ip addr add 10.222.1.10/24 dev zira-dev
    "${in_device[@]}" ip link set zira-dev up
    "${in_device[@]}" ip route add default via 10.222.1.1

    ip -4 addr show
    ip route show

    local path_prefix="" ready_timeout_s=240 number mac
    ((${#launcher[@]} == 0)) || path_prefix=Z:
    local arguments=(--listen-port 30303 --ready-file "$path_prefix$work/ready"
                     --quit-after-ms "$((holder_lifetime_s * 1000))")
    for ((number = 1; number <= devices; number++)); do
        mac=$(printf '02:5A:E0:40:00:%02d' "$number")
        arguments+=(--device "ip=10.222.1.10,host=routed-$number,mac=$mac,model=$(((number % 7) + 1)),port=80,lines=6")
    done
    # Started in the background inside the device namespace; ended with it by the trap.
    "${in_device[@]}" -- env ${WINEPREFIX:+WINEPREFIX="$WINEPREFIX-devices-routed"} \
        "${launcher[@]}" "$simulator" "${arguments[@]}" </dev/null >"$work/simulator.log" 2>&1 &
    local waited=0
    until [[ -f "$work/ready" ]]; do
        if ((waited++ > ready_timeout_s * 10)); then
            echo "the simulator did not start:" >&2
            cat "$work/simulator.log" >&2 || true
            exit 1
        fi
        sleep 0.1
    done

    local status=0
    ZIRA_E2E_NETNS=1 \
        ZIRA_E2E_PROGRAM_ADDRESS=10.221.0.1 \
        ZIRA_E2E_ROUTED_SUBNET=10.222.1.0/24 \
        ZIRA_E2E_ROUTED_DEVICE=10.222.1.10 \
        ZIRA_E2E_ROUTED_DEVICES="$devices" \
        "${launcher[@]}" "$test_binary" "$@" || status=$?
    if ((status != 0)); then
        cat "$work/simulator.log" >&2 || true
    fi
    return "$status"
}

# The function travels into the namespace as text: no environment flag that, set by hand, could
# make this script reconfigure the caller's own network.
exec unshare -n bash -c "$(declare -f inside_program_namespace); inside_program_namespace \"\$@\"" \
    inside_program_namespace "$(readlink /proc/self/ns/net)" "$devices" "${#launcher[@]}" "${launcher[@]}" \
    "$test_binary" "$simulator" "$@"
