# Cross build for Windows (x86_64): the programs and tests run under wine64.
# Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The 64-bit programs run here under wine64 (ctest starts them through it);
# Debian keeps the loader out of PATH.
find_program(SPARREL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SPARREL_WINE64})
