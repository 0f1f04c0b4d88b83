# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, for std::thread) and runs the results under Wine. The runtime
# (libgcc, libstdc++, winpthread) is linked in statically, so an .exe needs
# no DLL beside it, under Wine or on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(JJ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JJ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JJ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${JJ_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib too (libz-mingw-w64-dev): FindZLIB would pick the DLL's import library.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_FIND_ROOT_PATH /usr/${JJ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 package installs the 64-bit loader outside PATH. An
# emulator given on the command line wins.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(JJ_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(JJ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${JJ_WINE})
  endif()
endif()
