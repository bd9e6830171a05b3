# The test support library and one test program per layer, for both builds:
# tests/CMakeLists.txt (Linux) and cmake/WindowsTests.cmake (Windows, under
# Wine). Each includes this after GoogleTest is found, then calls
# lomre_test_suites().

# Cases that take minutes under the sanitizers (several GiB through Zip64,
# 65,535 entries, the 200 MiB round trip) have "Slow" in their names; ctest
# gives them the label "slow", so `ctest -LE slow` (scripts/test.sh --quick)
# leaves them out.
set(LOMRE_SLOW_TESTS "*Slow*")
# Cases that time what they watch (a bar that must keep moving through a
# long seal) end their names in "_Alone": they run with no other
# case beside them, so another case's gigabytes on the same disk are not
# what they measure.
set(LOMRE_ALONE_TESTS "*_Alone")

# Shared test helpers: temporary folders, running processes, reading files.
# What calls the system is in tests/support/<SYSTEM>/ (posix or win32).
# PATH_PREFIX goes before the paths the tests are given (Wine's Z: drive is
# the Linux root); LIBS are what the helpers call.
function(lomre_add_test_support)
  cmake_parse_arguments(PARSE_ARGV 0 support "" "SYSTEM;PATH_PREFIX" "LIBS")
  set(tests_dir ${CMAKE_SOURCE_DIR}/tests)
  file(GLOB sources CONFIGURE_DEPENDS ${tests_dir}/support/*.cpp
       ${tests_dir}/support/${support_SYSTEM}/*.cpp)
  add_library(lomre_test_support STATIC ${sources})
  target_include_directories(lomre_test_support PUBLIC ${CMAKE_SOURCE_DIR} ${tests_dir}
                                                       ${tests_dir}/support)
  target_link_libraries(lomre_test_support PUBLIC ${support_LIBS} GTest::gtest)
  target_compile_definitions(lomre_test_support PUBLIC
    LOMRE_BIN_DIR="${support_PATH_PREFIX}${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    LOMRE_TEST_DATA="${support_PATH_PREFIX}${tests_dir}/data"
    LOMRE_SOURCE_DIR="${support_PATH_PREFIX}${CMAKE_SOURCE_DIR}")
  lomre_strict(lomre_test_support)
endfunction()

# Seconds that listing a test program's cases may take; a build whose
# programs start slowly (under Wine) sets more before it includes this.
if(NOT DEFINED LOMRE_DISCOVERY_TIMEOUT)
  set(LOMRE_DISCOVERY_TIMEOUT 60)
endif()

# Registers the GoogleTest cases of `target` with ctest, the slow ones
# labelled. Further arguments are ctest properties for every case.
function(lomre_discover_tests target)
  gtest_discover_tests(${target} TEST_FILTER "-${LOMRE_SLOW_TESTS}:${LOMRE_ALONE_TESTS}"
                       TEST_LIST ${target}_quick DISCOVERY_TIMEOUT ${LOMRE_DISCOVERY_TIMEOUT}
                       PROPERTIES ${ARGN})
  gtest_discover_tests(${target} TEST_FILTER "${LOMRE_SLOW_TESTS}-${LOMRE_ALONE_TESTS}"
                       TEST_LIST ${target}_slow DISCOVERY_TIMEOUT ${LOMRE_DISCOVERY_TIMEOUT}
                       PROPERTIES LABELS slow ${ARGN})
  gtest_discover_tests(${target} TEST_FILTER "${LOMRE_ALONE_TESTS}" TEST_LIST ${target}_alone
                       DISCOVERY_TIMEOUT ${LOMRE_DISCOVERY_TIMEOUT}
                       PROPERTIES LABELS slow RUN_SERIAL TRUE ${ARGN})
endfunction()

# One test program per layer: tests/<layer>/*.cpp, and the cases of SYSTEM
# alone in tests/<layer>/<SYSTEM>/*_test.cpp (posix or win32, each file named
# after the unit it tests), become <layer>_tests, but for the files named
# after LEAVE_OUT (relative to tests/<layer>/), which cannot be built for
# this system; the libraries to test follow LIBS.
function(lomre_test_suite layer)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "SYSTEM" "LEAVE_OUT;LIBS")
  lomre_sources(sources tests/${layer} ${suite_LEAVE_OUT})
  if(NOT LOMRE_SYSTEM_CASES_APART_${layer})
    file(GLOB system_sources CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/tests/${layer}/${suite_SYSTEM}/*_test.cpp)
    list(APPEND sources ${system_sources})
  endif()
  add_executable(${layer}_tests ${sources})
  target_link_libraries(${layer}_tests PRIVATE lomre_test_support ${suite_LIBS} GTest::gtest_main
                                               Threads::Threads)
  lomre_strict(${layer}_tests)
  lomre_discover_tests(${layer}_tests TIMEOUT 1200)
endfunction()

# Every layer's test program, the one list for both builds; `system` (posix
# or win32) names the folder of each layer's cases for that system alone. A
# build leaves out of a layer's program the files that cannot be built for
# its system by setting LOMRE_LEAVE_OUT_<layer> (file names relative to
# tests/<layer>/) before the call, each with its reason; one whose
# system's cases make a program of their own sets
# LOMRE_SYSTEM_CASES_APART_<layer>.
function(lomre_test_suites system)
  lomre_test_suite(platform SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_platform} LIBS lomre_platform)
  lomre_test_suite(archive SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_archive} LIBS lomre_archive)
  lomre_test_suite(crypto SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_crypto} LIBS lomre_crypto)
  lomre_test_suite(jobs SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_jobs} LIBS lomre_jobs)
  lomre_test_suite(app SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_app} LIBS lomre_app lomre_jobs)
  lomre_test_suite(signin SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_signin} LIBS lomre_signin)
  lomre_test_suite(window SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_window} LIBS lomre_window)
  # The tests that run the real console program, as a process, in a folder
  # of their own: the layers' suites need only their layers.
  lomre_test_suite(program SYSTEM ${system} LEAVE_OUT ${LOMRE_LEAVE_OUT_program} LIBS lomre_app lomre_jobs)
  add_dependencies(program_tests lomre lomre-set-password)
endfunction()
