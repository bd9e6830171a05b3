// Temporary files under fresh names, registered for interrupt cleanup.
#include "platform/temporary_file.h"

#include <utility>

#include "platform/fresh_name.h"

namespace platform {

std::error_code CreateTemporaryFile(const OpenFolder& folder, TemporaryFile& out) {
  return WithFreshName([&](std::string name) -> std::optional<std::error_code> {
    auto onInterrupt = std::make_unique<RemoveOnInterrupt>(folder, name);
    File file;
    const std::error_code error = folder.CreateExclusive(name, file);
    if (error == std::errc::file_exists) {
      return std::nullopt;
    }
    if (!error) {
      if (const auto info = DescribeOpenFile(file)) {
        out.id = info->id;
      }
      out.file = std::move(file);
      out.name = std::move(name);
      out.onInterrupt = std::move(onInterrupt);
    }
    return error;
  });
}

}  // namespace platform
