# The Windows build's tests, run by ctest under Wine (scripts/wine-run.sh, in
# a Wine prefix of the build tree). The same shared test sources as on
# Linux (tests/CMakeLists.txt), with each layer's win32/ cases in place of
# its posix/ ones; a shared case that needs what Windows lacks skips with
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

# The tests run under Wine, whose drive Z: is the Linux root, so the build
# tree's and the sources' paths are given on Z:; Wine starts slowly.
set(LOMRE_DISCOVERY_TIMEOUT 120)
include(${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake)
lomre_add_test_support(SYSTEM win32 PATH_PREFIX Z: LIBS lomre_platform lomre_crypto)

# Left out of the program's tests for now, each mostly POSIX:
# seal_system_test.cpp (other users' links, mount namespaces, FIFOs swapped
# in by RENAME_EXCHANGE), seal_one_pass_test.cpp (tmpfs mounts, sockets,
# device numbers, signals), lomre_install_test.cpp and lomre_open_test.cpp
# (signals, descriptor limits, sticky folders, tmpfs mounts),
# lomre_neighbours_test.cpp (a second user racing the job, sticky folders,
# SIGKILL), lomre_signal_cleanup_test.cpp (POSIX signals),
# lomre_thread_limit_test.cpp (process and address-space limits), and
# terminal_prompt_test.cpp, which runs the prompt on a pseudo-terminal with
# job control.
set(LOMRE_LEAVE_OUT_program seal_system_test.cpp seal_one_pass_test.cpp lomre_install_test.cpp
                            lomre_open_test.cpp lomre_neighbours_test.cpp
                            lomre_signal_cleanup_test.cpp lomre_thread_limit_test.cpp
                            terminal_prompt_test.cpp)
# set_password_script_test.cpp tests scripts/set-password.sh, a POSIX shell
# script run by /bin/sh; settings_location_test.cpp the places Linux keeps
# settings in (HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS).
set(LOMRE_LEAVE_OUT_signin set_password_script_test.cpp settings_location_test.cpp)
# The platform's Windows cases are a program of their own (below).
set(LOMRE_SYSTEM_CASES_APART_platform ON)
lomre_test_suites(win32)

# The DOS time cases in Oslo's zone: Wine takes the zone from TZ as the
# process starts, where the fixture's own TZ is too late for Windows' rules.
add_test(NAME DosTime.UnderTZ COMMAND platform_tests --gtest_filter=DosTime.*)
set_tests_properties(DosTime.UnderTZ PROPERTIES ENVIRONMENT TZ=Europe/Oslo TIMEOUT 300
                     SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# The platform layer's cases that exist only on Windows.
file(GLOB platform_win32_test_sources CONFIGURE_DEPENDS ${tests_dir}/platform/win32/*_test.cpp)
if(platform_win32_test_sources)
  add_executable(platform_win32_tests ${platform_win32_test_sources})
  target_link_libraries(platform_win32_tests PRIVATE lomre_test_support lomre_platform GTest::gtest_main)
  lomre_strict(platform_win32_tests)
  gtest_discover_tests(platform_win32_tests DISCOVERY_TIMEOUT ${LOMRE_DISCOVERY_TIMEOUT}
                       PROPERTIES TIMEOUT 300)
  # Local time in a zone with summer time: Wine takes the zone from TZ.
  add_test(NAME Win32DosTimeInOslo.UnderTZ
           COMMAND platform_win32_tests --gtest_filter=Win32DosTimeInOslo.*)
  set_tests_properties(Win32DosTimeInOslo.UnderTZ PROPERTIES ENVIRONMENT TZ=Europe/Oslo
                       TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()

# Under Wine a program has a console only when it runs on a terminal: the
# console cases (tests/program/win32/) run once more on a pseudo-terminal
# made by script(1), whose exit code is theirs.
find_program(LOMRE_SCRIPT_PROGRAM script)
if(LOMRE_SCRIPT_PROGRAM)
  add_test(NAME ConsoleText.OnATerminal
           COMMAND ${LOMRE_SCRIPT_PROGRAM} -qec
                   "stty rows 40 cols 160; ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:program_tests> --gtest_filter=ConsoleText.* --gtest_color=no"
                   /dev/null)
  # There a missing console fails the cases rather than skipping them.
  set_tests_properties(ConsoleText.OnATerminal PROPERTIES TIMEOUT 300
                       ENVIRONMENT LOMRE_TEST_CONSOLE=required)
endif()

# The window's tests (tests/ui_win32/): the real windows made, their controls
# found by id, clicked and typed into, in a Wine prefix of their own whose
# windows Wine's null display driver draws nowhere, so they need no X
# display.
if(TARGET lomre_ui_win32)
  file(GLOB ui_win32_test_sources CONFIGURE_DEPENDS ${tests_dir}/ui_win32/*.cpp)
  add_executable(ui_win32_tests ${ui_win32_test_sources})
  target_link_libraries(ui_win32_tests PRIVATE lomre_ui_win32 lomre_test_support GTest::gtest
                                               Threads::Threads)
  target_include_directories(ui_win32_tests PRIVATE ${tests_dir}/ui_win32)
  lomre_strict(ui_win32_tests)
  set_target_properties(ui_win32_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;LOMRE_WINE_GRAPHICS=null;${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix-windows")
  lomre_discover_tests(ui_win32_tests TIMEOUT 300)
endif()
