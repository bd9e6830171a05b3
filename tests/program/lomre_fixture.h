// The fixture of the console build's end-to-end cases: runs of the real
// `lomre`, each with its own temporary folder that must be empty again
// afterwards, and the pieces of the shell scripts some cases run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tmpdir_test.h"

namespace lomre_tests {

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RunShell;

template <typename... Parts>
inline std::string Concat(const Parts&... parts) {
  std::string text;
  (text += ... += parts);
  return text;
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

class LomreTest : public testing_support::TmpdirTest {
 protected:
  ProcessOptions Options() const { return TmpdirOptions(); }

  ProcessResult Lomre(const std::vector<std::string>& args) const { return Lomre(args, Options()); }
  static ProcessResult Lomre(const std::vector<std::string>& args, const ProcessOptions& options) {
    return testing_support::RunLomre(args, options);
  }

  ProcessResult Encrypt(const std::string& password, const std::string& files,
                        const std::string& target) const {
    return Lomre({"-encrypt", "-password=" + password, "-files=" + files, "-to_file=" + target});
  }
  ProcessResult Decrypt(const std::string& password, const std::string& container,
                        const std::string& folder) const {
    return Lomre(
        {"-decrypt", "-password=" + password, "-file=" + container, "-to_folder=" + folder});
  }

  // SHA-256 of the password's bytes as a shell printf gives them, in hex.
  static std::string KeyHex(const std::string& printfBytes) {
    const ProcessResult r =
        RunShell("printf '" + printfBytes + "' | openssl dgst -sha256 -r | cut -c1-64");
    EXPECT_EQ(r.exitCode, 0);
    return r.out.substr(0, 64);
  }
};

}  // namespace lomre_tests
