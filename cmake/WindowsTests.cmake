# The Windows build's tests, run by ctest under Wine (scripts/wine-run.sh, in
# a Wine prefix of the build tree). Included by cmake/WindowsBuild.cmake.

# GoogleTest from Debian's sources (package googletest), built with the
# cross compiler.
set(LOMRE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${LOMRE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
include(GoogleTest)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
                                  ${CMAKE_BINARY_DIR}/wine-prefix)

# The cipher pieces that need no files, over CNG.
add_executable(crypto_core_tests
  tests/crypto/cbc_encryptor_test.cpp
  tests/crypto/cipher_library_test.cpp
  tests/crypto/encodings_test.cpp)
target_link_libraries(crypto_core_tests PRIVATE lomre_crypto GTest::gtest_main)
lomre_strict(crypto_core_tests)
gtest_discover_tests(crypto_core_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)

# The platform layer's cases that exist only on Windows.
file(GLOB platform_win32_test_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/platform/win32/*_test.cpp)
if(platform_win32_test_sources)
  add_executable(platform_win32_tests ${platform_win32_test_sources})
  target_link_libraries(platform_win32_tests PRIVATE lomre_platform GTest::gtest_main)
  lomre_strict(platform_win32_tests)
  gtest_discover_tests(platform_win32_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endif()
