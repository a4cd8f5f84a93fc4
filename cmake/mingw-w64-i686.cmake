# Cross-compiling for 32-bit Windows (i686) with Debian's MinGW-w64. Its C++ exceptions
# unwind with DWARF-2 tables, which cannot cross Windows' own frames: nothing may leave a
# window procedure as an exception (src/app/win32/native_form.cpp).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TH_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# GCC 12 for this target reports a -Wrestrict overlap in libstdc++'s own
# operator+(const char*, std::string&&) at -O3 where there is none (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
