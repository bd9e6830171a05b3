// The names of containers made from the window.
#include "jobs/container.h"

#include <cstdio>
#include <string>

#include "platform/file_system.h"

namespace jobs {

std::string ContainerName(const std::string& folder, const std::string& sourceFile,
                          const std::tm& localTime) {
  char stamp[64] = {};
  // `tm_year` counts from 1900 and `tm_mon` from 0: year 124, month 2, day 5 at 9:07:03 gives
  // "_2024.03.05.09.07.03". Two calls for one file within the same second give the same name.
  std::snprintf(stamp, sizeof stamp, "_%04d.%02d.%02d.%02d.%02d.%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return folder + platform::kPathSeparator + platform::FileNamePart(sourceFile) + stamp +
         kContainerExtension;
}

}  // namespace jobs
