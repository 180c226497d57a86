#!/usr/bin/env bash
# Runs the end-to-end discovery test inside a private network namespace of its own, so that the
# program's real broadcast never leaves this test: loopback up, one veth pair whose two ends both
# stay in the namespace, one end for the program and the other for the simulated devices.
#
#   run_in_netns.sh [--launcher <word>]... <discovery_e2e_test> <device_simulator> [test arguments...]
#
# The --launcher words, in order, make the command that starts the test: for a Windows build
# under Wine `bash scripts/wine-run.sh --own-wineserver`, whose wineserver then lives in the
# namespace too.
#
# Exits 77 (reported by CTest as skipped) when no namespace can be made here.
set -euo pipefail

readonly SKIP=77

skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}

launcher=()
while [[ "${1:-}" == "--launcher" ]]; do
    launcher+=("${2:?--launcher needs a word}")
    shift 2
done
if [[ $# -lt 2 ]]; then
    echo "usage: $0 [--launcher <word>]... <discovery_e2e_test> <device_simulator> [test arguments...]" >&2
    exit 2
fi
test_binary=$1
simulator=$2
shift 2

for tool in unshare ip; do
    command -v "$tool" >/dev/null 2>&1 || skip "'$tool' is not installed"
done
# Probed first, so that a refusal (not root, or a sandbox that forbids it) is told apart from a
# failure of the test itself.
if ! unshare -n true 2>/dev/null; then
    skip "cannot create a network namespace (unshare -n needs root or CAP_SYS_ADMIN)"
fi

inside_namespace() {
    set -euo pipefail
    local outer_namespace=$1 launcher_words=$2
    shift 2
    local launcher=("${@:1:launcher_words}")
    shift "$launcher_words"
    local test_binary=$1 simulator=$2
    shift 2
    # Every command below changes the network it runs in; refuse unless that is a fresh one.
    if [[ "$(readlink /proc/self/ns/net)" == "$outer_namespace" ]]; then
        echo "still in the caller's network namespace; refusing to touch it" >&2
        exit 1
    fi

    local program_end=zira-e2e-prg device_end=zira-e2e-dev
    local program_address=10.203.0.1
    local device_addresses=(10.203.0.2 10.203.0.3 10.203.0.4)

    ip link set lo up
    ip link add "$program_end" type veth peer name "$device_end" 2>/dev/null ||
        { echo "SKIP: cannot create a veth pair here" >&2; exit 77; }
    ip addr add "$program_address/24" dev "$program_end"
    ip link set "$program_end" up
    ip link set "$device_end" up
    local address
    if ((${#launcher[@]} == 0)); then
        for address in "${device_addresses[@]}"; do
            ip addr add "$address/24" dev "$device_end"
        done
    else
        # Wine binds a UDP socket that asks for an interface's address to that interface
        # instead (Windows receives broadcasts there), so a reply leaves with the interface's
        # first address. Each simulated device gets an interface of its own, the other end of
        # whose pair leads back to the program; that end accepts replies whose source address
        # is one of this namespace's. The device ends do not, so the program's broadcast, which
        # also reaches them, is heard once, as on the Linux layout.
        local index=0 pair_program_end pair_device_end
        for address in "${device_addresses[@]}"; do
            index=$((index + 1))
            pair_program_end=$program_end
            pair_device_end=$device_end
            if ((index > 1)); then
                pair_program_end=$program_end$index
                pair_device_end=$device_end$index
                ip link add "$pair_program_end" type veth peer name "$pair_device_end"
                ip link set "$pair_program_end" up
                ip link set "$pair_device_end" up
            fi
            ip addr add "$address/24" dev "$pair_device_end"
            sysctl -qw "net.ipv4.conf.$pair_program_end.accept_local=1"
        done
    fi
    # The limited broadcast needs a route, or the request fails with "network unreachable".
    ip route add default dev "$program_end"

    ip -4 addr show
    ip route show
    if ! ip -4 route get 255.255.255.255 | grep -q "dev $program_end"; then
        echo "the limited broadcast is not routed through $program_end" >&2
        exit 1
    fi

    local command=("${launcher[@]}" "$test_binary")
    ZIRA_E2E_NETNS=1 \
        ZIRA_E2E_PROGRAM_ADDRESS="$program_address" \
        ZIRA_E2E_DEVICE_ADDRESSES="${device_addresses[*]}" \
        ZIRA_DEVICE_SIMULATOR="$simulator" \
        exec "${command[@]}" "$@"
}

# The function travels into the namespace as text: no environment flag that, set by hand, could
# make this script reconfigure the caller's own network.
exec unshare -n bash -c "$(declare -f inside_namespace); inside_namespace \"\$@\"" inside_namespace \
    "$(readlink /proc/self/ns/net)" "${#launcher[@]}" "${launcher[@]}" "$test_binary" "$simulator" "$@"
