# What both cross builds for Windows share: Debian's mingw-w64 compilers (the
# "posix" thread model, which has std::thread) for CMAKE_SYSTEM_PROCESSOR,
# which the toolchain file that includes this one sets first.
set(CMAKE_SYSTEM_NAME Windows)
set(SPARREL_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${SPARREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPARREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SPARREL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SPARREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
