# Shared by the mingw-w64 toolchain files; they set GAPWRIGHT_MINGW_PREFIX first.
set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: the plug-in works on the host's thread, and the
# posix model's threads library would bring thread suspending and process
# opening imports into the DLL. GoogleTest needs std::mutex, which the win32
# model of Debian's mingw-w64 lacks: the test programs and GoogleTest compile
# and link with the posix model through this launcher (GoogleTest.cmake).
set(CMAKE_C_COMPILER ${GAPWRIGHT_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${GAPWRIGHT_MINGW_PREFIX}-g++-win32)
set(GAPWRIGHT_POSIX_THREADS_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/posix-threads)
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
