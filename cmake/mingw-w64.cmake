# Shared by the mingw-w64 toolchain files; they set GAPWRIGHT_MINGW_PREFIX first.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of Debian's mingw-w64 lacks. Linked statically, it adds no DLL.
set(CMAKE_C_COMPILER ${GAPWRIGHT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GAPWRIGHT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GAPWRIGHT_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${GAPWRIGHT_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${GAPWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes go into every binary, so that the DLL and the test
# programs import Windows system libraries only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
