#!/usr/bin/env bash
# Runs a test with ZIRA_SMALL_DISK naming the folder of a 256 KiB file system of its own (tmpfs,
# in a private mount namespace, gone with the test), so that a full disk can be met for real.
#
#   run_with_small_disk.sh <test binary> [test arguments...]
#
# Exits 77 (reported by CTest as skipped) where no mount namespace can be made.
set -euo pipefail
readonly SKIP=77
skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}
[[ $# -ge 1 ]] || { echo "usage: $0 <test binary> [arguments...]" >&2; exit 2; }
command -v unshare >/dev/null 2>&1 || skip "'unshare' is not installed"
as_user=()
if ! unshare -m true 2>/dev/null; then
    # Without root, a user namespace of our own may still allow the mount.
    unshare -rm true 2>/dev/null || skip "cannot create a mount namespace here"
    as_user=(-r)
fi
exec unshare -m "${as_user[@]}" bash -c '
    set -euo pipefail
    disk=$(mktemp -d)
    mount -t tmpfs -o size=256k zira-small-disk "$disk" || { echo "SKIP: cannot mount a tmpfs" >&2; exit 77; }
    ZIRA_SMALL_DISK="$disk" exec "$@"
' run_with_small_disk "$@"
