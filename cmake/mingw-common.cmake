# Shared part of the MinGW-w64 toolchain files. The -posix compilers are needed: the -win32 ones
# lack std::mutex, which GoogleTest uses.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VGALAUNCH_MINGW_TRIPLET})
set(CMAKE_C_COMPILER ${VGALAUNCH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VGALAUNCH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VGALAUNCH_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VGALAUNCH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program static, so test programs run under Wine without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# ctest runs the Windows programs under Wine, in the prefix that WINEPREFIX names.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
