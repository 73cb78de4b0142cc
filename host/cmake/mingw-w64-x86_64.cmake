# Cross-compiles the host for 64-bit Windows with Debian's MinGW-w64 (g++ with POSIX threads,
# which std::thread needs). Programs the build runs, such as the tests, go through Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORIX_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables carry the compiler's run-time libraries, so they start without MinGW's DLLs
# beside them, on Windows as under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QUORIX_WINE NAMES wine)
if(QUORIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_WINE})
endif()
