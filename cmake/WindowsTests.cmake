# The Windows build's tests, run by ctest under Wine (scripts/wine-run.sh, in
# a Wine prefix of the build tree). The same test sources as on Linux
# (tests/CMakeLists.txt); a case that needs what Windows lacks skips with
# its reason (tests/support/platform_skips.h). Included by
# cmake/WindowsBuild.cmake.

# GoogleTest from Debian's sources (package googletest), built with the
# cross compiler.
set(LOMRE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# As a system library, so its headers warn as little as the installed ones
# do in the Linux build.
add_subdirectory(${LOMRE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

enable_testing()
include(GoogleTest)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
                                  ${CMAKE_BINARY_DIR}/wine-prefix)

set(tests_dir ${CMAKE_SOURCE_DIR}/tests)

# Shared test helpers: the portable ones and support/win32/. The tests run
# under Wine, whose drive Z: is the Linux root, so the build tree's and the
# sources' paths are given on Z:.
file(GLOB support_sources CONFIGURE_DEPENDS ${tests_dir}/support/*.cpp
     ${tests_dir}/support/win32/*.cpp)
add_library(lomre_test_support STATIC ${support_sources})
target_include_directories(lomre_test_support PUBLIC ${CMAKE_SOURCE_DIR} ${tests_dir}
                                                     ${tests_dir}/support)
target_link_libraries(lomre_test_support PUBLIC lomre_platform lomre_crypto GTest::gtest)
target_compile_definitions(lomre_test_support PUBLIC
  LOMRE_BIN_DIR="Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  LOMRE_TEST_DATA="Z:${tests_dir}/data"
  LOMRE_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}")
lomre_strict(lomre_test_support)

# Cases with "Slow" in their names get the label "slow", as on Linux.
set(LOMRE_SLOW_TESTS "*Slow*")
function(lomre_discover_tests target)
  gtest_discover_tests(${target} TEST_FILTER "-${LOMRE_SLOW_TESTS}" TEST_LIST ${target}_quick
                       DISCOVERY_TIMEOUT 120 PROPERTIES ${ARGN})
  gtest_discover_tests(${target} TEST_FILTER "${LOMRE_SLOW_TESTS}" TEST_LIST ${target}_slow
                       DISCOVERY_TIMEOUT 120 PROPERTIES LABELS slow ${ARGN})
endfunction()

# tests/<layer>/*.cpp becomes <layer>_tests, but for the files named after
# LEAVE_OUT (relative to tests/<layer>/), which cannot be built for Windows;
# the libraries to test follow LIBS.
function(lomre_windows_suite layer)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "" "LEAVE_OUT;LIBS")
  file(GLOB sources CONFIGURE_DEPENDS ${tests_dir}/${layer}/*.cpp)
  foreach(file ${suite_LEAVE_OUT})
    if(NOT ${tests_dir}/${layer}/${file} IN_LIST sources)
      message(FATAL_ERROR "lomre_windows_suite(${layer}): ${file} is not in tests/${layer}/")
    endif()
    list(REMOVE_ITEM sources ${tests_dir}/${layer}/${file})
  endforeach()
  add_executable(${layer}_tests ${sources})
  target_link_libraries(${layer}_tests PRIVATE lomre_test_support ${suite_LIBS} GTest::gtest_main
                                               Threads::Threads)
  lomre_strict(${layer}_tests)
  lomre_discover_tests(${layer}_tests TIMEOUT 1200)
endfunction()

# interrupt_cleanup_test.cpp: every case forks a child and ends it by a POSIX
# signal (Windows' console control events have their own cases in
# tests/platform/win32/).
lomre_windows_suite(platform LEAVE_OUT interrupt_cleanup_test.cpp LIBS lomre_platform)
# The DOS time cases in Oslo's zone: Wine takes the zone from TZ as the
# process starts, where the fixture's own TZ is too late for Windows' rules.
add_test(NAME DosTime.UnderTZ COMMAND platform_tests --gtest_filter=DosTime.*)
set_tests_properties(DosTime.UnderTZ PROPERTIES ENVIRONMENT TZ=Europe/Oslo TIMEOUT 300
                     SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
lomre_windows_suite(archive LIBS lomre_archive)
lomre_windows_suite(crypto LIBS lomre_crypto)
# Left out for now, each mostly POSIX: seal_system_test.cpp (other users'
# links, mount namespaces, FIFOs swapped in by RENAME_EXCHANGE),
# seal_one_pass_test.cpp (tmpfs mounts, sockets, device numbers, signals),
# lomre_install_test.cpp and lomre_open_test.cpp (signals, descriptor limits,
# sticky folders, tmpfs mounts).
lomre_windows_suite(jobs
                    LEAVE_OUT seal_system_test.cpp seal_one_pass_test.cpp lomre_install_test.cpp
                              lomre_open_test.cpp
                    LIBS lomre_jobs)
lomre_windows_suite(app LIBS lomre_app lomre_jobs)
# set_password_script_test.cpp tests scripts/set-password.sh, a POSIX shell
# script run by /bin/sh; settings_location_test.cpp the places Linux keeps
# settings in (HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS).
lomre_windows_suite(signin LEAVE_OUT set_password_script_test.cpp settings_location_test.cpp
                    LIBS lomre_signin)

# The command-line tests run the real executable.
add_dependencies(app_tests lomre)
add_dependencies(jobs_tests lomre)

# The platform layer's cases that exist only on Windows.
file(GLOB platform_win32_test_sources CONFIGURE_DEPENDS ${tests_dir}/platform/win32/*_test.cpp)
if(platform_win32_test_sources)
  add_executable(platform_win32_tests ${platform_win32_test_sources})
  target_link_libraries(platform_win32_tests PRIVATE lomre_platform GTest::gtest_main)
  lomre_strict(platform_win32_tests)
  gtest_discover_tests(platform_win32_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  # Local time in a zone with summer time: Wine takes the zone from TZ.
  add_test(NAME Win32DosTimeInOslo.UnderTZ
           COMMAND platform_win32_tests --gtest_filter=Win32DosTimeInOslo.*)
  set_tests_properties(Win32DosTimeInOslo.UnderTZ PROPERTIES ENVIRONMENT TZ=Europe/Oslo
                       TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
