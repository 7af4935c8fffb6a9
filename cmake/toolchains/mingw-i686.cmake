# Cross build for Windows (i686): the plug-in DLL the mail client loads.
# Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
