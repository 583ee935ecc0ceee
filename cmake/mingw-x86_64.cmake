# Cross build for 64-bit Windows with MinGW-w64: the same code, built and tested so no layout assumption hides.
set(VGALAUNCH_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
