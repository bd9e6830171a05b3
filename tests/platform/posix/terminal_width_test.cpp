// The width of a terminal, followed as it is resized: read once, and again
// only after SIGWINCH says the size changed.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/terminal.h"

namespace {

// A pseudo-terminal whose far end is open as a stream.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    const winsize size{24, 60, 0, 0};
    int far = -1;
    if (::openpty(&master_, &far, nullptr, nullptr, &size) == 0) {
      stream_ = ::fdopen(far, "w");
    }
  }
  ~PseudoTerminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  std::FILE* stream() const { return stream_; }
  // Resizes the terminal; the kernel signals only the terminal's own
  // processes, which this test is not one of.
  bool Resize(unsigned short columns) const {
    const winsize size{24, columns, 0, 0};
    return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
  }

 private:
  int master_ = -1;
  std::FILE* stream_ = nullptr;
};

TEST(TerminalWidthTest, ReadAgainOnlyAfterSigwinch) {
  const PseudoTerminal terminal;
  ASSERT_NE(terminal.stream(), nullptr);
  EXPECT_EQ(platform::TerminalColumns(terminal.stream()), 60U);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &before), 0);
  {
    platform::TerminalWidth width(terminal.stream());
    EXPECT_EQ(width.Columns(), 60U);
    ASSERT_TRUE(terminal.Resize(1));
    EXPECT_EQ(width.Columns(), 60U) << "no signal yet: the width is not asked for again";
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(width.Columns(), 1U);
    ASSERT_TRUE(terminal.Resize(2));
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(width.Columns(), 2U);
    EXPECT_EQ(width.Columns(), 2U);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the handling before comes back";
}

TEST(TerminalWidthTest, NoTerminalHasNoWidth) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    platform::TerminalWidth width(file);
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(width.Columns(), 0U);
  }
  std::fclose(file);
}

}  // namespace
