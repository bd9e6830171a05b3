// Reads a batch run's password from a variable, a file, a descriptor or the terminal.
#include "app/password_source.h"

#include <charconv>
#include <string_view>

#include "platform/environment.h"
#include "platform/secret_input.h"

namespace app {

namespace {

// Picks a reader by the prefix of the source text and brings its answer to one form: a password,
// or an error sentence that names the source. Lines from a file, a descriptor or the terminal pass
// through FromLine, and refusals are worded by Refused. An empty password counts as read, so the
// caller must check for it.
PasswordFromSource Refused(const std::string& source, const std::string& reason) {
  return {std::nullopt, "Cannot read the password from " + source + ": " + reason};
}

PasswordFromSource FromLine(const std::string& source, platform::SecretLine line) {
  if (!line.text) {
    return Refused(source, line.reason);
  }
  return {WithoutLineEnd(std::move(*line.text)), {}};
}

// A descriptor number: decimal digits only.
std::optional<int> DescriptorNumber(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops quietly at the first character it cannot use, so the end is checked too: "3"
  // gives 3, while "3x", "-1" and a number too large for int give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0) {
    return std::nullopt;
  }
  return number;
}

PasswordFromSource FromTerminal(const std::string& source, bool confirm) {
  PasswordFromSource first = FromLine(source, platform::AskOnTerminal("Password: "));
  // A failed or empty first answer is returned at once, with no second question.
  if (!first.password || first.password->empty() || !confirm) {
    return first;
  }
  PasswordFromSource again = FromLine(source, platform::AskOnTerminal("Repeat password: "));
  if (!again.password) {
    return again;
  }
  if (*again.password != *first.password) {
    return Refused(source, "the two passwords differ");
  }
  return first;
}

}  // namespace

// Removes one line end at most: "abc\r\n" gives "abc", "abc\n\n" keeps its first "\n", and a "\r"
// with no "\n" after it stays.
std::string WithoutLineEnd(std::string text) {
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
  }
  return text;
}

PasswordFromSource ReadPasswordFrom(const std::string& source, bool confirm) {
  const std::string_view text(source);
  if (text.starts_with("env:")) {
    const std::optional<std::string> value =
        platform::EnvironmentVariable(std::string(text.substr(4)));
    if (!value) {
      return Refused(source, "the variable is not set");
    }
    // Unlike the line readers, this takes the variable's whole value, so line breaks inside it
    // stay in the password.
    return {WithoutLineEnd(*value), {}};
  }
  if (text.starts_with("file:")) {
    return FromLine(source, platform::ReadFirstLineOfFile(std::string(text.substr(5))));
  }
  if (text.starts_with("fd:")) {
    const std::optional<int> fd = DescriptorNumber(text.substr(3));
    if (!fd) {
      return Refused(source, "not a descriptor number");
    }
    return FromLine(source, platform::ReadFirstLineOfDescriptor(*fd));
  }
  if (text == "stdin") {
    return FromLine(source, platform::ReadFirstLineOfDescriptor(0));
  }
  if (text == "tty") {
    // `confirm` has an effect only here; the other sources are read once.
    return FromTerminal(source, confirm);
  }
  return Refused(source, "not a password source (env:NAME, file:PATH, fd:N, stdin or tty)");
}

}  // namespace app
