# GoogleTest and GoogleMock: the system package natively, built from the
# Debian sources in /usr/src/googletest for cross builds (and as a fallback).
include(GoogleTest)

# The mingw-w64 toolchain builds with the win32 thread model, which lacks the
# std::mutex GoogleTest needs: GoogleTest and the test programs compile and
# link with the posix model instead. Elsewhere this does nothing.
function(gapwright_posix_threads)
  if(GAPWRIGHT_POSIX_THREADS_LAUNCHER)
    set_target_properties(${ARGN} PROPERTIES
      CXX_COMPILER_LAUNCHER ${GAPWRIGHT_POSIX_THREADS_LAUNCHER}
      CXX_LINKER_LAUNCHER ${GAPWRIGHT_POSIX_THREADS_LAUNCHER})
  endif()
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.11 and later define these aliases themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
    add_library(GTest::gmock_main ALIAS gmock_main)
  endif()
  gapwright_posix_threads(gtest gtest_main gmock gmock_main)
endif()

# gapwright_add_test(NAME SOURCES... LIBS ...)
function(gapwright_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gapwright_posix_threads(${name})
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
