# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain, the -posix thread variant
# (std::thread and std::mutex need it; the -win32 variant lacks them in GCC 12).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<Qt for Windows> -DQT_HOST_PATH=/usr
#
# scripts/windows-cross.sh does all of this, Qt for Windows included.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIRA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIRA_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW sysroot and from the prefixes named in
# CMAKE_PREFIX_PATH, never from the build machine's /usr; programs (moc, rcc) from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZIRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefixes in CMAKE_PREFIX_PATH (Qt for Windows and the other target libraries) are roots of
# their own, so that they are searched as they are instead of beneath the sysroot.
foreach(zira_prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH "${zira_prefix}")
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
