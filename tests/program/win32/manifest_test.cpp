// The console program carries its application manifest: paths of any
// length, the Windows versions it was made for, and no request to run
// elevated.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"
#include "test_support.h"

namespace {

// The manifest resource of the program at `path`; empty when it has none.
std::string ManifestOf(const std::string& path) {
  HMODULE program = ::LoadLibraryExW(platform::Widen(path).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (program == nullptr) {
    return {};
  }
  std::string text;
  if (HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = ::LoadResource(program, found)) {
      text.assign(static_cast<const char*>(::LockResource(loaded)),
                  ::SizeofResource(program, found));
    }
  }
  ::FreeLibrary(program);
  return text;
}

TEST(ConsoleProgramManifest, DeclaresLongPathsVersionsAndNoElevation) {
  const std::string manifest = ManifestOf(testing_support::BuiltProgram("lomre"));
  ASSERT_FALSE(manifest.empty()) << "no manifest in lomre.exe";
  EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                          "WindowsSettings\">true</longPathAware>"),
            std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  // Windows 10 and 11, and Windows 7, the oldest the program runs on.
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);
}

}  // namespace
