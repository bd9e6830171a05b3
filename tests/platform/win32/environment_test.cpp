// The environment, the home folder and the program's own path on Windows.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/win32/wide_text.h"

namespace {

using platform::EnvironmentVariable;

// Sets (or with nullptr, removes) a variable for one test.
class ScopedVariable {
 public:
  // Keeps the old value before setting the new one. The last error is cleared first because a
  // returned length of 0 can mean an empty variable as well as a missing one.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    // Room for the longest value Windows allows, so one call is enough and no size has to be asked
    // for first.
    std::wstring old(32768, L'\0');
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(name, old.data(), 32768);
    if (length > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
      old.resize(length);
      saved_ = old;
      hadValue_ = true;
    }
    ::SetEnvironmentVariableW(name, value);
  }
  // A null value removes the variable, so one that did not exist before is gone again, while one
  // that was empty is set back to empty.
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, hadValue_ ? saved_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const wchar_t* name_;
  std::wstring saved_;
  bool hadValue_ = false;
};

TEST(Win32Environment, VariablesAsUtf8) {
  const ScopedVariable set(L"LOMRE_TEST_SET", L"bl\u00E5b\u00E6r \u03A9");
  const ScopedVariable empty(L"LOMRE_TEST_EMPTY", L"");
  const ScopedVariable unset(L"LOMRE_TEST_UNSET", nullptr);
  // Far longer than a small fixed buffer would hold, so a reader that cuts long values is caught.
  const std::wstring longValue(5000, L'x');
  const ScopedVariable longOne(L"LOMRE_TEST_LONG", longValue.c_str());

  EXPECT_EQ(EnvironmentVariable("LOMRE_TEST_SET"), "bl\u00E5b\u00E6r \u03A9");
  EXPECT_EQ(EnvironmentVariable("LOMRE_TEST_EMPTY"), std::string());
  // Unset gives no value at all, unlike the empty variable above, which gives an empty string.
  EXPECT_EQ(EnvironmentVariable("LOMRE_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(EnvironmentVariable("LOMRE_TEST_LONG"), std::string(5000, 'x'));
  EXPECT_EQ(EnvironmentVariable(""), std::nullopt);
}

TEST(Win32Environment, HomeIsTheProfileElseHomeDriveAndPath) {
  {
    const ScopedVariable profile(L"USERPROFILE", L"C:\\Users\\\u00C5se");
    EXPECT_EQ(platform::HomeFolder(), "C:\\Users\\\u00C5se");
  }
  {
    const ScopedVariable profile(L"USERPROFILE", nullptr);
    const ScopedVariable drive(L"HOMEDRIVE", L"D:");
    const ScopedVariable path(L"HOMEPATH", L"\\Home\\ola");
    EXPECT_EQ(platform::HomeFolder(), "D:\\Home\\ola");
  }
  {
    // An empty profile counts as none, and with drive and path missing too the answer is an empty
    // string.
    const ScopedVariable profile(L"USERPROFILE", L"");
    const ScopedVariable drive(L"HOMEDRIVE", nullptr);
    const ScopedVariable path(L"HOMEPATH", nullptr);
    EXPECT_EQ(platform::HomeFolder(), "");
  }
}

TEST(Win32Environment, ExecutablePathNamesThisProgram) {
  const std::string path = platform::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.ends_with("\\platform_win32_tests.exe")) << path;
  const DWORD attributes = ::GetFileAttributesW(platform::Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it is ruled out
  // before that bit is tested.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
}

}  // namespace
