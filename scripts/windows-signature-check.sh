#!/usr/bin/env bash
# Checks Authenticode signatures with osslsigncode: each file's signature verifies against the
# certificate authority file, and a copy of the file with one byte changed does not.
#
#   windows-signature-check.sh <CA file> <file.exe | folder>...
#
# A folder stands for every .exe under it. The CA file is the test certificate that
# scripts/windows-sign.sh made (<build>/signing/test-certificate.pem), or the issuer of the
# certificate given to it. Run by scripts/windows-cross.sh and scripts/windows-installer-check.sh.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <CA file> <file.exe | folder>..." >&2
    exit 2
fi
ca_file=$1
shift
[[ -f "$ca_file" ]] || { echo "no CA file: $ca_file" >&2; exit 2; }

files=()
for argument in "$@"; do
    if [[ -d "$argument" ]]; then
        mapfile -t -O "${#files[@]}" files < <(find "$argument" -type f -iname '*.exe' | sort)
    else
        files+=("$argument")
    fi
done
((${#files[@]})) || { echo "no file to check in $*" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
verifies() { osslsigncode verify -CAfile "$ca_file" -in "$1" >"$work/verify.log" 2>&1; }
for file in "${files[@]}"; do
    name=$(basename "$file")
    if verifies "$file"; then
        echo "  ok: $name: signature verified ($(grep -m1 'Subject:' "$work/verify.log" | sed 's/^[[:space:]]*//'))"
    else
        echo "  FAILED: $name: the signature does not verify:"
        sed 's/^/      /' "$work/verify.log" | tail -n 8
        failures=$((failures + 1))
        continue
    fi
    # One byte a third of the way in: inside the signed content, whatever the file's size, and
    # never inside the signature, which is appended at the end.
    tampered=$work/tampered-$name
    cp "$file" "$tampered"
    offset=$(($(stat -c %s "$tampered") / 3))
    byte=$(od -An -tu1 -j "$offset" -N1 "$tampered" | tr -d ' ')
    printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$tampered" bs=1 seek="$offset" conv=notrunc status=none
    if cmp -s "$file" "$tampered"; then
        echo "  FAILED: $name: the copy was not changed"
        failures=$((failures + 1))
    elif verifies "$tampered"; then
        echo "  FAILED: $name: a copy with byte $offset changed still verifies"
        failures=$((failures + 1))
    else
        echo "  ok: $name: a copy with byte $offset changed is refused"
    fi
    rm -f "$tampered"
done
echo "Signatures: ${#files[@]} file(s), $failures failure(s)"
exit $((failures > 0))
