// -password_from, run as the real console build: every source seals a file
// that -password= with the same text opens again, and every source that
// cannot be read ends the run with exit code 1 and one line that names it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch_texts.h"
#include "folder_snapshot.h"
#include "platform_skips.h"
#include "system_values.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunOnTerminal;
using testing_support::RunProcess;
using testing_support::RunShell;
using testing_support::TempDir;
using testing_support::TerminalExchange;
using testing_support::WriteFile;

namespace {

using batch_texts::kNoPassword;
const std::string kSealed = "sealed.orvlomre";

// Single quotes for /bin/sh.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

class PasswordFromTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(work_ / "a.txt", "alpha\n"); }

  ProcessOptions Options(std::vector<std::string> env = {}) const {
    ProcessOptions options;
    options.workingDir = work_.path();
    env.push_back("TMPDIR=" + tmp_.path());
    options.extraEnv = std::move(env);
    return options;
  }

  // "lomre ARGS..." as a shell command, for redirections.
  static std::string Command(const std::vector<std::string>& args) {
    std::string command = Quoted(BuiltProgram("lomre"));
    for (const auto& arg : args) {
      command += " " + Quoted(arg);
    }
    return command;
  }

  static std::vector<std::string> Seal(const std::string& source) {
    return {"-encrypt", "-password_from=" + source, "-files=a.txt", "-to_file=" + kSealed};
  }

  // Opens the sealed file with the password on the command line; true when
  // it gives back a.txt as it was.
  bool OpensWith(const std::string& password) {
    TempDir out;
    const ProcessResult r = RunProcess({BuiltProgram("lomre"), "-decrypt", "-password=" + password,
                                        "-file=" + (work_ / kSealed), "-to_folder=" + out.path()},
                                       Options());
    return r.exitCode == 0 && ReadFile(out / "a.txt") == "alpha\n";
  }

  TempDir work_;
  TempDir tmp_;
};

TEST_F(PasswordFromTest, EachSourceSealsWhatTheSamePasswordOpens) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh redirections and descriptors");
  WriteFile(work_ / "pw-lf", "Filø-lf\nsecond line\n");
  WriteFile(work_ / "pw-none", "Fil-none");
  WriteFile(work_ / "pw-crlf", "Fil-crlf\r\nsecond line\r\n");
  WriteFile(work_ / "pw-oe",
            "blå"
            "bær-grøt\n");                          // ø: a Windows-1252 letter
  WriteFile(work_ / "pw-omega", "\xCE\xA9mega\n");  // Ω: none in Windows-1252

  struct Case {
    const char* name;
    std::string command;
    std::string password;  // the text that -password= opens it with
  };
  const std::vector<Case> cases = {
      {"env", "LOMRE_PW='Env pass' " + Command(Seal("env:LOMRE_PW")), "Env pass"},
      {"env drops a trailing LF", "LOMRE_PW='envlf\n' " + Command(Seal("env:LOMRE_PW")), "envlf"},
      {"file with a trailing LF, first line only", Command(Seal("file:pw-lf")), "Filø-lf"},
      {"file without a line end", Command(Seal("file:pw-none")), "Fil-none"},
      {"file with CR LF", Command(Seal("file:pw-crlf")), "Fil-crlf"},
      {"file with ø", Command(Seal("file:pw-oe")),
       "blå"
       "bær-grøt"},
      {"file with \xCE\xA9", Command(Seal("file:pw-omega")), "\xCE\xA9mega"},
      {"fd through a pipe",
       "printf 'Pipe pw\\nrest\\n' | " + Command(Seal("fd:3")) + " 3<&0 0</dev/null", "Pipe pw"},
      {"stdin", "printf 'Stdin pw\\r\\n' | " + Command(Seal("stdin")), "Stdin pw"},
      {"key in any letter case",
       "LOMRE_PW=Upper " + Command({"-encrypt", "-PASSWORD_FROM=env:LOMRE_PW", "-files=a.txt",
                                    "-to_file=" + kSealed}),
       "Upper"},
      {"-password_from after -password wins",
       "LOMRE_PW=later " + Command({"-encrypt", "-password=earlier", "-password_from=env:LOMRE_PW",
                                    "-files=a.txt", "-to_file=" + kSealed}),
       "later"},
      {"-password after -password_from wins",
       Command({"-encrypt", "-password_from=env:LOMRE_UNSET_VARIABLE", "-password=later",
                "-files=a.txt", "-to_file=" + kSealed}),
       "later"},
      {"the source is cut at its first =", Command(Seal("file:pw-none=ignored")), "Fil-none"},
      // A FIFO named as the file is read once its writer comes.
      {"file that is a FIFO, its writer late",
       "mkfifo pw-fifo && { (sleep 1; printf 'Fifo pw\\n' > pw-fifo) & " +
           Command(Seal("file:pw-fifo")) + "; }; status=$?; rm -f pw-fifo; wait; exit $status",
       "Fifo pw"},
      {"file that is a process substitution",
       "bash -c " + Quoted(Command({"-encrypt", "-files=a.txt", "-to_file=" + kSealed}) +
                           " -password_from=file:<(printf 'Sub pw\\n')"),
       "Sub pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunShell(c.command, Options());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(OpensWith(c.password));
    std::remove((work_ / kSealed).c_str());
  }
}

// The bytes of UTF-16 text, each unit little- or big-endian.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// A password file as editors and shells save it (CR LF, a UTF-8 byte-order
// mark, UTF-16 with its mark in either byte order) holds the same text as
// typed: each opens a container sealed with the typed password, the one that
// Windows-1252 spells as well as the one it cannot (its key from UTF-8).
TEST_F(PasswordFromTest, PasswordFilesInEachEncodingOpenWhatTheTypedPasswordSealed) {
  const std::string le = "\xFF\xFE";
  const std::string be = "\xFE\xFF";
  struct Password {
    std::string typed;
    std::u16string utf16;  // the same text
  };
  const Password passwords[] = {
      {"blåbær", u"blåbær"},
      {"\xCE\xA9 \xF0\x9F\x98\x80", u"\u03A9 \U0001F600"},  // Ω and an emoji: a surrogate pair
  };
  for (const Password& password : passwords) {
    SCOPED_TRACE(password.typed);
    const std::string& t = password.typed;
    const std::u16string& w = password.utf16;
    ASSERT_EQ(RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=" + t, "-files=a.txt",
                          "-to_file=" + kSealed},
                         Options())
                  .exitCode,
              0);
    struct Form {
      const char* name;
      std::string bytes;
    };
    const Form forms[] = {
        {"plain, LF", t + "\n"},
        {"no line end", t},
        {"CR LF", t + "\r\nsecond\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF" + t + "\r\n"},
        {"UTF-16 LE mark, CR LF", le + Utf16Bytes(w + u"\r\nsecond\r\n", false)},
        {"UTF-16 BE mark, LF", be + Utf16Bytes(w + u"\n", true)},
        {"UTF-16 LE mark, no line end", le + Utf16Bytes(w, false)},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(form.name);
      WriteFile(work_ / "pw.txt", form.bytes);
      const ProcessResult r =
          RunProcess({BuiltProgram("lomre"), "-decrypt", "-password_from=file:pw.txt",
                      "-file=" + kSealed, "-to_folder=out"},
                     Options());
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "alpha\n");
      std::remove((work_ / "out/a.txt").c_str());
    }
    std::remove((work_ / kSealed).c_str());
  }

  // UTF-16 that does not decode is refused, not taken as some other text.
  const std::string notUtf16 =
      "Cannot read the password from file:pw.txt: the first line is not valid UTF-16\r\n";
  for (const std::string& bytes : {le + std::string("\x00\xD8\x41\x00", 4),  // a lone surrogate
                                   be + std::string("\x00\x41\x00", 3)}) {   // half a unit
    WriteFile(work_ / "pw.txt", bytes);
    const ProcessResult r =
        RunProcess({BuiltProgram("lomre"), "-encrypt", "-password_from=file:pw.txt", "-files=a.txt",
                    "-to_file=" + kSealed},
                   Options());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, notUtf16);
  }
  EXPECT_EQ(testing_support::ListFolder(work_.path()),
            (std::vector<std::string>{"a.txt", "out", "pw.txt"}));
}

// A device named as the password file is refused before a byte is read
// from it: one without end, or an empty one. (A terminal or the console,
// which would show what is typed, is a device too; without one at hand the
// open fails first.)
TEST_F(PasswordFromTest, DeviceNamedAsThePasswordFileIsRefused) {
  const std::vector<std::string> devices = testing_support::DeviceNames();
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    const ProcessResult r =
        RunProcess({BuiltProgram("lomre"), "-encrypt", "-password_from=file:" + device,
                    "-files=a.txt", "-to_file=" + kSealed},
                   Options());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Cannot read the password from file:" + device +
                         ": not a regular file or a pipe\r\n");
  }
  EXPECT_EQ(testing_support::ListFolder(work_.path()), (std::vector<std::string>{"a.txt"}));
}

// Only a value on the command line is cut at its first "="; a password read
// from a source is taken whole.
TEST_F(PasswordFromTest, SourceKeepsAnEqualsSign) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh");
  WriteFile(work_ / "pw-eq", "with=equals\n");
  ASSERT_EQ(RunShell(Command(Seal("file:pw-eq")), Options()).exitCode, 0);
  EXPECT_FALSE(OpensWith("with=equals"));
  const ProcessResult opened = RunShell(
      Command({"-decrypt", "-password_from=env:LOMRE_PW", "-file=" + kSealed, "-to_folder=x"}),
      Options({"LOMRE_PW=with=equals"}));
  EXPECT_EQ(opened.exitCode, 0);
  EXPECT_EQ(ReadFile(work_ / "x/a.txt"), "alpha\n");
}

TEST_F(PasswordFromTest, DecryptingReadsTheSourceToo) {
  ASSERT_EQ(RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=Søt", "-files=a.txt",
                        "-to_file=" + kSealed},
                       Options())
                .exitCode,
            0);
  ProcessOptions options = Options();
  options.input = "Søt\n";
  const ProcessResult r = RunProcess({BuiltProgram("lomre"), "-decrypt", "-password_from=stdin",
                                      "-file=" + kSealed, "-to_folder=out"},
                                     options);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "alpha\n");
}

TEST_F(PasswordFromTest, SourcesThatCannotBeReadEndWithExitCodeOne) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh redirections and descriptors");
  WriteFile(work_ / "empty", "");
  WriteFile(work_ / "blank-line", "\nsecond\n");
  ASSERT_EQ(testing_support::MakeFolder(work_ / "folder", 0755), 0);

  struct Case {
    const char* name;
    std::string command;
    std::string out;
  };
  const std::string cannot = "Cannot read the password from ";
  const std::vector<Case> cases = {
      {"unset variable", "unset LOMRE_PW; " + Command(Seal("env:LOMRE_PW")),
       cannot + "env:LOMRE_PW: the variable is not set\r\n"},
      {"missing file", Command(Seal("file:nope")),
       cannot + "file:nope: No such file or directory\r\n"},
      {"a folder", Command(Seal("file:folder")), cannot + "file:folder: Is a directory\r\n"},
      {"closed descriptor", Command(Seal("fd:7")) + " 7<&-",
       cannot + "fd:7: Bad file descriptor\r\n"},
      // No descriptor of the program's own may take the closed one's place
      // and be read instead; `timeout` ends the run if one is waited on.
      {"closed standard input", "timeout -s KILL 20 " + Command(Seal("stdin")) + " <&-",
       cannot + "stdin: Bad file descriptor\r\n"},
      {"descriptor that is no number", Command(Seal("fd:x1")),
       cannot + "fd:x1: not a descriptor number\r\n"},
      {"no terminal", "setsid -w " + Command(Seal("tty")) + " </dev/null",
       cannot + "tty: no terminal\r\n"},
      {"unknown source", Command(Seal("keyring")),
       cannot + "keyring: not a password source (env:NAME, file:PATH, fd:N, stdin or tty)\r\n"},
      {"empty variable", "LOMRE_PW= " + Command(Seal("env:LOMRE_PW")), kNoPassword},
      {"empty file", Command(Seal("file:empty")), kNoPassword},
      {"empty first line", Command(Seal("file:blank-line")), kNoPassword},
      {"nothing on stdin", Command(Seal("stdin")) + " </dev/null", kNoPassword},
      {"empty source", Command(Seal("")), kNoPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunShell(c.command, Options());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(testing_support::ListFolder(work_.path()),
            (std::vector<std::string>{"a.txt", "blank-line", "empty", "folder"}));
}

// Descriptor 3 closed when the program starts: its own signal pipe takes
// that number, and is never read as the password (the run would wait for
// ever and swallow what a signal handler writes). Every mode refuses at
// once, with exit code 1, and writes nothing; `timeout` ends a run that
// waits.
TEST_F(PasswordFromTest, DescriptorClosedAtStartIsNeverTheProgramsOwn) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh redirections and descriptors");
  ASSERT_EQ(RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=pw", "-files=a.txt",
                        "-to_file=" + kSealed},
                       Options())
                .exitCode,
            0);
  const testing_support::FolderSnapshot before = testing_support::SnapshotOf(work_.path());
  const std::vector<std::vector<std::string>> runs = {
      {"-decrypt", "-password_from=fd:3", "-file=" + kSealed, "-to_folder=out"},
      {"-test", "-password_from=fd:3", "-file=" + kSealed},
      {"-list", "-password_from=fd:3", "-file=" + kSealed},
      {"-encrypt", "-password_from=fd:3", "-files=a.txt", "-to_file=other.orvlomre"},
      {"-decrypt", "-password_from=fd:4", "-file=" + kSealed, "-to_folder=out"},
  };
  for (const auto& args : runs) {
    const std::string source = args[1].substr(std::string("-password_from=").size());
    SCOPED_TRACE(args[0] + " " + source);
    const ProcessResult r =
        RunShell("timeout -s KILL 20 " + Command(args) + " 3<&- 4<&-", Options());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Cannot read the password from " + source + ": Bad file descriptor\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(testing_support::SnapshotOf(work_.path()) == before) << "the folder changed";
  }
}

// The terminal asks with echo off: the typed password never shows, and
// sealing asks twice.
TEST_F(PasswordFromTest, TerminalAsksWithoutEcho) {
  LOMRE_SKIP_ON_WINDOWS("a pseudo-terminal");
  const std::string secret = "Tty-pøss";
  const ProcessResult sealed =
      RunOnTerminal({BuiltProgram("lomre"), "-encrypt", "-password_from=tty", "-files=a.txt",
                     "-to_file=" + kSealed},
                    {{"Password: ", secret}, {"Repeat password: ", secret}}, Options());
  EXPECT_EQ(sealed.exitCode, 0) << sealed.out;
  EXPECT_NE(sealed.out.find("Repeat password: "), std::string::npos) << sealed.out;
  EXPECT_EQ(sealed.out.find("Tty-p"), std::string::npos) << sealed.out;
  EXPECT_TRUE(OpensWith(secret));

  const ProcessResult opened =
      RunOnTerminal({BuiltProgram("lomre"), "-decrypt", "-password_from=tty", "-file=" + kSealed,
                     "-to_folder=out"},
                    {{"Password: ", secret}}, Options());
  EXPECT_EQ(opened.exitCode, 0) << opened.out;
  EXPECT_EQ(opened.out.find("Repeat"), std::string::npos) << "opening asks once";
  EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "alpha\n");
}

TEST_F(PasswordFromTest, TerminalAnswersThatDifferAreRefused) {
  LOMRE_SKIP_ON_WINDOWS("a pseudo-terminal");
  const ProcessResult r =
      RunOnTerminal({BuiltProgram("lomre"), "-encrypt", "-password_from=tty", "-files=a.txt",
                     "-to_file=" + kSealed},
                    {{"Password: ", "one"}, {"Repeat password: ", "two"}}, Options());
  EXPECT_EQ(r.exitCode, 1);
  // The terminal shows the message's CR LF as CR CR LF.
  EXPECT_NE(r.out.find("\nCannot read the password from tty: the two passwords differ\r\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(testing_support::ListFolder(work_.path()), (std::vector<std::string>{"a.txt"}));
}

}  // namespace
