// A container written in one pass: the archive's bytes go through the
// cipher straight into a temporary file beside the container, which takes
// the container's place only when it is complete.
#pragma once

#include "crypto/crypto_error.h"
#include "interfaces/archive_sink.h"

namespace crypto {

class IEncryptStream : public interfaces::IArchiveSink {
 public:
  // Raises EContainerWrite when the bytes cannot be stored.
  void Write(const void* data, std::size_t size) override = 0;
  // Ends the cipher stream and puts the file in place of the container.
  // Raises EContainerWrite on failure; the container is then unchanged.
  virtual void Commit() = 0;
};

}  // namespace crypto
