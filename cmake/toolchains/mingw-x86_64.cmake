# Cross build for Windows (x86_64) with Debian's mingw-w64 compilers (the
# "posix" thread model, which has std::thread). Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SPARREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPARREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPARREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SPARREL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SPARREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The 64-bit programs run here under wine64 (ctest starts them through it);
# Debian keeps the loader out of PATH.
find_program(SPARREL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SPARREL_WINE64})
