// Chooses the inflater of the reader.
#include "archive/raw_inflate.h"

#include "archive/zlib_inflate.h"
#include "platform/environment.h"

#if defined(LOMRE_HAVE_ISAL)
#include "archive/isal_inflate.h"
#endif

namespace archive {

bool IsalBuiltIn() {
#if defined(LOMRE_HAVE_ISAL)
  return true;
#else
  return false;
#endif
}

Inflater ReaderInflater() {
  static const Inflater chosen = [] {
    if (!IsalBuiltIn() || platform::EnvironmentVariable("LOMRE_INFLATE") == "zlib") {
      return Inflater::Zlib;
    }
    return Inflater::Isal;
  }();
  return chosen;
}

std::unique_ptr<IRawInflater> MakeInflater(Inflater kind) {
  if (kind == Inflater::Zlib) {
    return std::make_unique<ZlibInflater>();
  }
#if defined(LOMRE_HAVE_ISAL)
  return std::make_unique<IsalInflater>();
#else
  return nullptr;
#endif
}

}  // namespace archive
