#!/usr/bin/env bash
# Runs the multi-adapter discovery test in private network namespaces of its own, so that nothing
# it sends reaches any other network:
#
#   program namespace                       device namespaces
#   lo
#   zira-a 10.210.1.1/24 (default route) -- zira-a-dev 10.210.1.2, devices 10.210.1.10-12, .20
#   zira-b 10.210.2.1/24 (no route)      -- zira-b-dev 10.210.2.2, devices 10.210.2.10-12, .20
#
# Each device namespace is held open by a sleeping process of its own; the test starts the
# simulators inside them with nsenter. Everything disappears when these processes end: the
# trap below ends the holders, and with them their namespaces and both veth pairs.
#
#   run_in_two_subnets.sh [--launcher <word>]... [--devices N] <test> <device_simulator> [test arguments...]
#
# With --devices, this script starts the simulators itself, one per device namespace, each
# answering as N devices from one address (10.210.1.10 and 10.210.2.10, the only device address
# of each subnet then), with the MAC addresses 02:5A:E0:3<subnet 0 or 1>:00:<01 to N>, and the test
# only scans: the layout a test that cannot run ip or nsenter itself needs. The --launcher words,
# in order, make the command that starts the test and each simulator: for a Windows build under
# Wine `bash scripts/wine-run.sh --own-wineserver`. Then each namespace gets a wineserver of its
# own: the test's serves $WINEPREFIX, each simulator's $WINEPREFIX-devices-<a or b> (made on
# first use), and the simulators are handed their files as Windows paths (Z:...).
#
# Exits 77 (reported by CTest as skipped) when the namespaces cannot be made here.
set -euo pipefail

readonly SKIP=77

skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}

launcher=()
own_devices=0
while [[ "${1:-}" == --launcher || "${1:-}" == --devices ]]; do
    if [[ "$1" == --launcher ]]; then
        launcher+=("${2:?--launcher needs a word}")
    else
        own_devices=${2:?--devices needs a number}
        [[ "$own_devices" =~ ^[1-9][0-9]?$ ]] || { echo "--devices wants 1 to 99" >&2; exit 2; }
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

for tool in unshare nsenter ip sleep; do
    command -v "$tool" >/dev/null 2>&1 || skip "'$tool' is not installed"
done
if ! unshare -n true 2>/dev/null; then
    skip "cannot create a network namespace (unshare -n needs root or CAP_SYS_ADMIN)"
fi

inside_program_namespace() {
    set -euo pipefail
    local outer_namespace=$1 own_devices=$2 launcher_words=$3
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

    # Long enough for the test, short enough that nothing lingers if this shell is killed.
    local holder_lifetime_s=300
    # Not local: the exit trap reads them after this function has returned.
    holders=()
    holder_namespaces=()
    holders_work=""
    finish() {
        # Whatever still runs in a device namespace (a simulator the test could not stop) ends
        # with it, so that nothing keeps the namespaces or CTest's output pipe open.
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
        [[ -z "$holders_work" ]] || rm -rf "$holders_work"
    }
    trap finish EXIT

    # Starts a process in a namespace of its own and adds it to the holders once it is in there.
    # (Not in a command substitution: the holder would keep its pipe open, and be no child of ours.)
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
    local side subnet pid device_namespaces=() device_addresses=()
    for side in a b; do
        case $side in
            a) subnet=10.210.1 ;;
            b) subnet=10.210.2 ;;
        esac
        start_holder
        pid=${holders[-1]}
        ip link add "zira-$side" type veth peer name "zira-$side-dev" 2>/dev/null ||
            { echo "SKIP: cannot create a veth pair here" >&2; exit 77; }
        ip link set "zira-$side-dev" netns "$pid"
        ip addr add "$subnet.1/24" dev "zira-$side"
        ip link set "zira-$side" up
        local in_devices=(nsenter "--net=/proc/$pid/ns/net")
        "${in_devices[@]}" ip link set lo up
        local address device_hosts=(2 10 11 12 20)
        if ((own_devices > 0)); then
            # One address, so that a simulator under Wine, which answers from its adapter's first
            # address whatever address it asked for, answers from the one the test expects.
            device_hosts=(10)
        fi
        for address in "${device_hosts[@]}"; do
            "${in_devices[@]}" ip addr add "$subnet.$address/24" dev "zira-$side-dev"
        done
        "${in_devices[@]}" ip link set "zira-$side-dev" up
        device_namespaces+=("/proc/$pid/ns/net")
        if ((own_devices > 0)); then
            device_addresses+=("$subnet.10")
        else
            device_addresses+=("$subnet.10,$subnet.11,$subnet.12,$subnet.20")
        fi
    done
    # Only the first adapter holds the default route, so the limited broadcast alone would leave
    # through it and never reach the second subnet.
    ip route add default dev zira-a

    ip -4 addr show
    ip route show

    if ((own_devices > 0)); then
        local work path_prefix="" index ready_timeout_s=240
        work=$(mktemp -d)
        holders_work=$work
        ((${#launcher[@]} == 0)) || path_prefix=Z:
        for index in 0 1; do
            side=$([[ $index == 0 ]] && echo a || echo b)
            local arguments=(--listen-port 30303 --ready-file "$path_prefix$work/ready-$side"
                             --quit-after-ms "$((holder_lifetime_s * 1000))")
            local number mac
            for ((number = 1; number <= own_devices; number++)); do
                mac=$(printf '02:5A:E0:3%d:00:%02d' "$index" "$number")
                arguments+=(--device "ip=${device_addresses[index]},host=lan-$side-$number,mac=$mac,model=$(((number % 7) + 1)),port=80,lines=6")
            done
            # Started in the background inside the device namespace; ended with it by the trap.
            nsenter "--net=${device_namespaces[index]}" -- \
                env ${WINEPREFIX:+WINEPREFIX="$WINEPREFIX-devices-$side"} \
                "${launcher[@]}" "$simulator" "${arguments[@]}" </dev/null >"$work/simulator-$side.log" 2>&1 &
        done
        local waited=0
        until [[ -f "$work/ready-a" && -f "$work/ready-b" ]]; do
            if ((waited++ > ready_timeout_s * 10)); then
                echo "the simulators did not start:" >&2
                cat "$work"/simulator-*.log >&2 || true
                exit 1
            fi
            sleep 0.1
        done
    fi

    local status=0
    ZIRA_E2E_NETNS=1 \
        ZIRA_E2E_ADAPTERS="zira-a zira-b" \
        ZIRA_E2E_PROGRAM_ADDRESSES="10.210.1.1 10.210.2.1" \
        ZIRA_E2E_DEVICE_NAMESPACES="${device_namespaces[*]}" \
        ZIRA_E2E_DEVICE_ADDRESSES="${device_addresses[*]}" \
        ZIRA_E2E_DEVICES_PER_SUBNET="$own_devices" \
        ZIRA_DEVICE_SIMULATOR="$simulator" \
        "${launcher[@]}" "$test_binary" "$@" || status=$?
    if ((own_devices > 0 && status != 0)); then
        cat "$holders_work"/simulator-*.log >&2 || true
    fi
    return "$status"
}

# The function travels into the namespace as text: no environment flag that, set by hand, could
# make this script reconfigure the caller's own network.
exec unshare -n bash -c "$(declare -f inside_program_namespace); inside_program_namespace \"\$@\"" \
    inside_program_namespace "$(readlink /proc/self/ns/net)" "$own_devices" "${#launcher[@]}" "${launcher[@]}" \
    "$test_binary" "$simulator" "$@"
