#!/usr/bin/env bash
# Authenticode signatures (osslsigncode, SHA-256) for the Windows build's programs, its installer
# and the uninstaller the installer writes.
#
#   windows-sign.sh <signing folder> <file.exe>...    signs each file in place; a folder given
#                                                     instead: every .exe under it
#   windows-sign.sh <signing folder> --prepare        only makes sure a certificate is there
#
# The certificate: ZIRA_SIGN_PKCS12 names a PKCS#12 file and ZIRA_SIGN_PASSWORD_FILE a file that
# holds its password; the password itself is never passed on a command line nor printed. Without
# them, a throwaway self-signed test certificate is made once in the signing folder (test.p12,
# its password in test.p12.password, its certificate in test-certificate.pem for
# `osslsigncode verify -CAfile`), and everything signed with it is a test signature only.
# ZIRA_SIGN_TIMESTAMP_URL, when set, adds an RFC 3161 timestamp from that server.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <signing folder> (--prepare | <file.exe>...)" >&2
    exit 2
fi
signing=$1
shift
# Shown by Windows as the signed program's description in the consent prompt.
description="Zira Device Discovery"
test_subject="/CN=Zira (assinatura de teste)/O=Zira"
test_days=90

die() { echo "windows-sign: $*" >&2; exit 1; }

if [[ -n "${ZIRA_SIGN_PKCS12:-}" ]]; then
    [[ -f "$ZIRA_SIGN_PKCS12" ]] || die "ZIRA_SIGN_PKCS12 names no file: $ZIRA_SIGN_PKCS12"
    [[ -f "${ZIRA_SIGN_PASSWORD_FILE:-}" ]] || die "ZIRA_SIGN_PKCS12 needs ZIRA_SIGN_PASSWORD_FILE, a file holding its password"
    pkcs12=$ZIRA_SIGN_PKCS12
    password_file=$ZIRA_SIGN_PASSWORD_FILE
else
    pkcs12=$signing/test.p12
    password_file=$signing/test.p12.password
    certificate=$signing/test-certificate.pem
    # Made again when missing or within a day of its end, so that a kept build folder never
    # signs with a certificate that verification then finds expired.
    if [[ ! -f "$pkcs12" || ! -f "$password_file" ]] ||
        ! openssl x509 -checkend 86400 -noout -in "$certificate" >/dev/null 2>&1; then
        mkdir -p "$signing"
        # The key and the password are readable by their owner only, and the key never outlives
        # the PKCS#12 file it goes into.
        (
            umask 077
            work=$(mktemp -d "$signing/.making.XXXXXX")
            trap 'rm -rf "$work"' EXIT
            openssl rand -hex 32 >"$work/password"
            openssl req -x509 -newkey rsa:3072 -sha256 -days "$test_days" -nodes \
                -keyout "$work/key.pem" -out "$work/certificate.pem" -subj "$test_subject" \
                -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature" \
                -addext "extendedKeyUsage=codeSigning" 2>/dev/null
            openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" -name "$test_subject" \
                -out "$work/test.p12" -passout "file:$work/password"
            chmod 644 "$work/certificate.pem"
            mv "$work/certificate.pem" "$certificate"
            mv "$work/password" "$password_file"
            mv "$work/test.p12" "$pkcs12"
        )
        echo "windows-sign: made a self-signed TEST certificate in $signing (not for release to users)"
    fi
fi

[[ "$1" == --prepare ]] && exit 0

timestamp=()
if [[ -n "${ZIRA_SIGN_TIMESTAMP_URL:-}" ]]; then
    timestamp=(-ts "$ZIRA_SIGN_TIMESTAMP_URL")
fi
files=()
for argument in "$@"; do
    if [[ -d "$argument" ]]; then
        mapfile -t -O "${#files[@]}" files < <(find "$argument" -type f -iname '*.exe' | sort)
    else
        files+=("$argument")
    fi
done
((${#files[@]})) || die "nothing to sign in $*"
for file in "${files[@]}"; do
    [[ -f "$file" ]] || die "no such file: $file"
    # osslsigncode writes a new file; the signed copy replaces the original only when complete.
    signed="$file.signing"
    rm -f "$signed"
    osslsigncode sign -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256 -n "$description" \
        "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null ||
        { rm -f "$signed"; die "signing $file failed"; }
    mv "$signed" "$file"
done
