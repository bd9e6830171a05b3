// Temporary files under fresh names, registered for interrupt cleanup.
#include "platform/temporary_file.h"

#include <utility>

#include "platform/fresh_name.h"

namespace platform {

// Makes an exclusively created file under a numbered name, with the interrupt cleanup told of the
// number before the file exists. Inside the callback an empty result asks for another number,
// while any error code, success included, ends the search. The two overloads differ in who holds
// the registration: the file itself or a shared batch.
std::error_code CreateTemporaryFile(const OpenFolder& folder, TemporaryFile& out) {
  return WithFreshNumber([&](std::uint64_t number) -> std::optional<std::error_code> {
    std::string name = TemporaryFileName(number);
    auto onInterrupt = std::make_unique<RemoveOnInterrupt>(folder, number);
    File file;
    const std::error_code error = folder.CreateExclusive(name, file);
    if (error == std::errc::file_exists) {
      return std::nullopt;
    }
    if (!error) {
      // A failed description does not fail the creation; the id just keeps its former value.
      if (const auto info = DescribeOpenFile(file)) {
        out.id = info->id;
      }
      // The output is filled only after success, so a failed attempt leaves it alone.
      out.file = std::move(file);
      out.name = std::move(name);
      out.number = number;
      out.onInterrupt = std::move(onInterrupt);
    }
    return error;
  });
}

std::error_code CreateTemporaryFile(const OpenFolder& folder, RemoveBatchOnInterrupt& batch,
                                    TemporaryFile& out) {
  return WithFreshNumber([&](std::uint64_t number) -> std::optional<std::error_code> {
    std::string name = TemporaryFileName(number);
    // Added before creation, so an interrupt in between finds the number.
    batch.Add(number);
    File file;
    const std::error_code error = folder.CreateExclusive(name, file);
    if (error) {
      // Never ours: an interrupt must not remove what another made.
      batch.DropLast();
      if (error == std::errc::file_exists) {
        return std::nullopt;
      }
      return error;
    }
    if (const auto info = DescribeOpenFile(file)) {
      out.id = info->id;
    }
    out.file = std::move(file);
    out.name = std::move(name);
    out.number = number;
    return std::error_code();
  });
}

}  // namespace platform
