// Chooses the inflater of the reader.
#include "archive/raw_inflate.h"

#include <atomic>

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

namespace {

// The environment's choice, read once; then the one a caller made.
std::atomic<Inflater>& Chosen() {
  // Set up by the first call, even one from ChooseReaderInflater(), whose store then overrides the
  // environment. Without ISA-L the variable is not looked up; with it, any value but exactly
  // "zlib" gives Isal.
  static std::atomic<Inflater> chosen{
      !IsalBuiltIn() || platform::EnvironmentVariable("LOMRE_INFLATE") == "zlib" ? Inflater::Zlib
                                                                                 : Inflater::Isal};
  return chosen;
}

}  // namespace

// Relaxed order is enough, as the value guards no other data.
Inflater ReaderInflater() { return Chosen().load(std::memory_order_relaxed); }

void ChooseReaderInflater(Inflater kind) {
  // Asking for Isal in a build without it stores Zlib, so MakeInflater(ReaderInflater()) does not
  // give nullptr.
  Chosen().store(IsalBuiltIn() ? kind : Inflater::Zlib, std::memory_order_relaxed);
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
