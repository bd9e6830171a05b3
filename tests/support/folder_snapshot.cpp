// How a folder's state shows in a failed test; taking the state is in
// posix/ and win32/.
#include "folder_snapshot.h"

namespace testing_support {

void PrintTo(const SnapshotItem& item, std::ostream* out) {
  *out << item.kind << " mode " << std::oct << item.mode << std::dec << " owner " << item.owner
       << " mtime " << item.mtimeNs << " ns, " << item.content.size() << " bytes";
  if (item.content.size() <= 64) {
    *out << " \"" << item.content << "\"";
  }
}

}  // namespace testing_support
