#!/usr/bin/env bash
# The compiler launcher of every build (scripts/ccache-env.sh): runs one compile through ccache.
# ccache hashes a precompiled header into the key of every compile that uses it, and Clang's names
# the folders it was built in, so every compile of the sanitizer build would be keyed to the
# checkout's folder and a clone elsewhere (CI's) would rebuild it all. After writing one, this
# writes beside it (<header>.pch.sum, which ccache reads in its place) a checksum of what it was
# built from, with the checkout's folder left out: the compiler, its arguments and every file it
# read. GCC's header names no folder and gets none.
set -u
out="" depfile="" emits_pch=false
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
        -o) out=${args[i + 1]:-} ;;
        -MF) depfile=${args[i + 1]:-} ;;
        -emit-pch) emits_pch=true ;;
    esac
done
if ! $emits_pch || [[ -z $out || -z $depfile ]]; then
    exec ccache "$@"
fi

# A header that fails to build must not leave the checksum of the one before it.
rm -f "$out.sum"
ccache "$@" || exit
base=${CCACHE_BASEDIR:-$(pwd -P)}
# The dependency file is make's syntax: continued lines, and spaces in a name escaped.
mapfile -t inputs < <(sed -e 's/\\$//' -e 's/\\ /\x01/g' "$depfile" | tr ' \t' '\n\n' |
    sed -e '/^$/d' -e '/:$/d' -e 's/\x01/ /g')
{
    "$1" --version
    printf '%s\n' "${@:2}"
    sha256sum -- "${inputs[@]}"
} | sed "s|$base|.|g" | sha256sum | cut -d' ' -f1 >"$out.sum.new" && mv -f "$out.sum.new" "$out.sum"
