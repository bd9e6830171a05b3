// Temporary files under fresh names, registered for interrupt cleanup.
#include "platform/temporary_file.h"

#include <utility>

#include "platform/random_number.h"

namespace platform {

namespace {

// With 64 random bits a taken name is already rare; this many in a row
// means something else is wrong.
constexpr int kNameAttempts = 64;

}  // namespace

std::error_code CreateTemporaryFile(const OpenFolder& folder, TemporaryFile& out) {
  std::error_code error = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < kNameAttempts && error == std::errc::file_exists; ++attempt) {
    std::string name = TemporaryFileName();
    auto onInterrupt = std::make_unique<RemoveOnInterrupt>(folder, name);
    File file;
    error = folder.CreateExclusive(name, file);
    if (!error) {
      if (const auto info = DescribeOpenFile(file)) {
        out.id = info->id;
      }
      out.file = std::move(file);
      out.name = std::move(name);
      out.onInterrupt = std::move(onInterrupt);
    }
  }
  return error;
}

}  // namespace platform
