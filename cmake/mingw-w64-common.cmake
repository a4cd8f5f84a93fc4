# What the two Windows toolchains share (cmake/mingw-w64-x86_64.cmake, cmake/mingw-w64-i686.cmake):
# Debian's MinGW-w64 for the target TH_MINGW_TRIPLE. The "-posix" compilers use winpthreads,
# which the standard library's std::mutex and std::thread need.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TH_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TH_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C++ runtime, libgcc and winpthreads inside: beside the .exe
# nothing but DLLs that are part of Windows is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under wine (tests, ctest's test discovery), in the build's own
# prefix (scripts/wine-prefix.sh makes it); 32-bit ones need Debian's wine32 beside wine64.
find_program(TH_WINE NAMES wine wine64)
if(TH_WINE)
  # Through cmake/wine-test-run.sh, which keeps a test program's verdict when wine crashes
  # the process after the program's summary.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
      bash ${CMAKE_CURRENT_LIST_DIR}/wine-test-run.sh ${TH_WINE})
endif()
