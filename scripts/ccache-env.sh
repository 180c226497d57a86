# Sourced by every script that compiles: ccache in front of the compiler, keyed so that a clone
# of the tree in another folder (CI's) hits what the developer's own builds stored. Paths under
# the checkout are hashed relative to it, and the compile folder is left out of the key: the
# only thing it changes is the folder named in the debug information. The sloppiness is what a
# precompiled header needs: its defines and timestamps are checked by the compiler itself.
# The settings that shape the key go into the launcher itself, so that a build run later by hand
# (ninja in the build folder) stores and finds the same entries; without the sloppiness ccache
# passes over every source that uses the precompiled header. The inode cache keeps the hash of
# each header by its inode and times: without it every compile, hit or miss, hashes the 160 to
# 250 MB precompiled header again, about 1.5 s each. The launcher is ccache-compile.sh, which
# gives Clang's precompiled headers a checksum free of the checkout's folder for ccache to use.
zira_launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd -P)}"
    export CCACHE_NOHASHDIR=1
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_INODECACHE=1
    export CCACHE_PCH_EXTSUM=1
    zira_compile="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/ccache-compile.sh"
    zira_ccache="env;CCACHE_BASEDIR=$CCACHE_BASEDIR;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=$CCACHE_SLOPPINESS;CCACHE_INODECACHE=1;CCACHE_PCH_EXTSUM=1;bash;$zira_compile"
    zira_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$zira_ccache" -DCMAKE_C_COMPILER_LAUNCHER="$zira_ccache")
fi
