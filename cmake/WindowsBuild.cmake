# The Windows build: the console program `lomre.exe` and the window
# `lomre-gui.exe` from the same layers as
# on Linux, with Windows' own cipher library (CNG, bcrypt.dll; crypt32 for
# Base64) in place of OpenSSL, zlib linked in, and the tests under Wine
# (cmake/WindowsTests.cmake). Included by the top CMakeLists.txt when the
# toolchain targets Windows (cmake/mingw-w64-x86_64.cmake, or a Qt for
# Windows kit's own compiler).

# Windows 7 and later: CNG and crypt32's Base64 without line breaks.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
# Source paths in the program (file names of assertions) relative to the
# sources: a build from another folder gives the same bytes.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# zlib from libz-mingw-w64-dev, the static library: lomre.exe imports only
# Windows' own DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

set(LOMRE_HAVE_ISAL OFF)
set(LOMRE_CIPHER_SOURCE crypto/cng_library.cpp)
set(LOMRE_CIPHER_LIBRARIES bcrypt crypt32)
lomre_console_layers()
# No link time stamp in the header, so the same sources give the same
# programs. (The arguments are taken as UTF-16 from the C runtime by
# platform/win32/program_arguments.cpp, whatever the code page.) The
# application manifest, by windres: longPathAware, the supported Windows
# versions, asInvoker.
enable_language(RC)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/packaging/windows/lomre.rc APPEND PROPERTY
             OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows/lomre.manifest)
foreach(program lomre lomre-set-password)
  target_link_options(${program} PRIVATE -Wl,--no-insert-timestamp)
  target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/packaging/windows/lomre.rc)
endforeach()

# The window, a view in the Windows API over the same window core as the
# Qt window on Linux (ui_win32/).
if(LOMRE_BUILD_GUI)
  add_subdirectory(ui_win32)
endif()

if(LOMRE_BUILD_TESTS)
  include(cmake/WindowsTests.cmake)
endif()
