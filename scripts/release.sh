#!/usr/bin/env bash
# Makes a release of the committed tree in one step: a fresh Windows cross build, its tests under
# Wine, the signed programs, uninstaller and installer, the installer's check under Wine, the
# signatures and the version checked (all of it scripts/windows-cross.sh), then release/ with
#   ZiraDeviceDiscovery-<version>-setup.exe     the signed installer
#   ZiraDeviceDiscovery-<version>-portable.zip  the signed program as installed, to run unpacked
#   test-certificate.pem                         only for a test signature: its certificate
#   LEIA-ME.txt                                  version, commit, how to verify signature and sums
#   SHA256SUMS                                   the SHA-256 of every other file
#
#   bash scripts/release.sh [options of scripts/windows-cross.sh, such as --prebuilt-only]
#
# It refuses a tree with uncommitted changes or untracked files, so that the commit it names is
# what was built. The version is CMake's project version, or the commit's tag v<version>. The
# certificate: ZIRA_SIGN_PKCS12 with ZIRA_SIGN_PASSWORD_FILE (and ZIRA_SIGN_CA_FILE, its issuer,
# for the checks), ZIRA_SIGN_TIMESTAMP_URL for a timestamp; without them the release carries a test
# signature and says so. Builds into $BUILD_DIR_RELEASE (default build-release), always from
# scratch. Runs as root or with sudo, as windows-cross.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
die() { echo "release: $*" >&2; exit 1; }

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || die "not a git checkout: the release names its commit"
if [[ -n "$(git status --porcelain --untracked-files=normal)" ]]; then
    git status --short >&2
    die "the tree has uncommitted changes or untracked files: commit or remove them first"
fi
commit=$(git rev-parse HEAD)

build=$(realpath -m "${BUILD_DIR_RELEASE:-build-release}")
out=$(pwd)/release
rm -rf "$build" "$out"

echo "release: building $commit into $build"
BUILD_DIR_WIN=$build bash scripts/windows-cross.sh "$@"

version=$(<"$build/version.txt")
installer=$build/ZiraDeviceDiscovery-$version-setup.exe
stage=$build/installer/stage
[[ -f "$installer" && -d "$stage" ]] || die "the cross build made no installer"
grep -q '^ZIRA_SIGN:BOOL=ON$' "$build/CMakeCache.txt" || die "the build was not signed (ZIRA_SIGN is off)"
# The tree must not have changed under the build (a file written into the checkout, say).
[[ "$(git rev-parse HEAD)" == "$commit" && -z "$(git status --porcelain --untracked-files=normal)" ]] ||
    die "the tree changed while it was built"

mkdir -p "$out"
cp "$installer" "$out/"
portable_name=ZiraDeviceDiscovery-$version-portable
rm -rf "${build:?}/$portable_name"
cp -r "$stage" "$build/$portable_name"
# The commit's time for every entry: the same commit gives the same archive.
commit_time=$(git log -1 --format=%cd --date=rfc2822 "$commit") # a form that cmake -E tar reads
(cd "$build" && cmake -E tar cf "$out/$portable_name.zip" --format=zip --mtime="$commit_time" "$portable_name")

if [[ -n "${ZIRA_SIGN_PKCS12:-}" ]]; then
    subject=$(osslsigncode verify ${ZIRA_SIGN_CA_FILE:+-CAfile "$ZIRA_SIGN_CA_FILE"} -in "$installer" 2>/dev/null |
        awk '/Subject:/ {sub(/^[ \t]*Subject: */, ""); print; exit}')
    signature_text="Assinado com o certificado de: $subject"
    ca_hint=${ZIRA_SIGN_CA_FILE:+-CAfile <arquivo da autoridade certificadora> }
else
    cp "$build/signing/test-certificate.pem" "$out/"
    signature_text="ASSINATURA DE TESTE: assinado com um certificado autoassinado feito para esta
compilação (test-certificate.pem, ao lado). O Windows não confia nele e mostra o editor como
desconhecido; não distribua esta versão a clientes."
    ca_hint="-CAfile test-certificate.pem "
fi
if [[ -n "${ZIRA_SIGN_TIMESTAMP_URL:-}" ]]; then
    timestamp_text="Carimbo de tempo de: $ZIRA_SIGN_TIMESTAMP_URL"
else
    timestamp_text="Sem carimbo de tempo (nenhum servidor configurado): a assinatura deixa de ser
válida quando o certificado expirar."
fi

cat >"$out/LEIA-ME.txt" <<TEXT
Zira Device Discovery $version

Commit: $commit
Compilado em: $(date -u +%Y-%m-%dT%H:%M:%SZ)

Arquivos:
  ZiraDeviceDiscovery-$version-setup.exe     instalador (Windows 10 ou mais recente, 64 bits)
  $portable_name.zip  o programa instalado, para usar sem instalar
  SHA256SUMS                                   somas SHA-256 dos arquivos

Assinatura (Authenticode, SHA-256) do instalador, dos programas e do desinstalador:
$signature_text
$timestamp_text

Verificar a assinatura:
  Windows: botão direito no arquivo > Propriedades > Assinaturas Digitais, ou no PowerShell:
    Get-AuthenticodeSignature .\\ZiraDeviceDiscovery-$version-setup.exe
  Linux: osslsigncode verify ${ca_hint}-in ZiraDeviceDiscovery-$version-setup.exe

Verificar as somas:
  Linux: sha256sum -c SHA256SUMS
  Windows (PowerShell): Get-FileHash -Algorithm SHA256 .\\ZiraDeviceDiscovery-$version-setup.exe
    e compare com a linha do arquivo em SHA256SUMS.
TEXT

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS)
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || die "the checksums just written do not verify"

echo "release: $out ($((SECONDS - start)) s)"
ls -l "$out"
