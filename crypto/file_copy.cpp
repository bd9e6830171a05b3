// Whole files through the encrypting stream and the decrypting view.
#include "crypto/file_copy.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/aes_file_stream.h"
#include "crypto/cipher_errors.h"
#include "crypto/crypto_error.h"
#include "interfaces/byte_source.h"
#include "platform/atomic_file.h"
#include "platform/file_handle.h"
#include "platform/open_file_info.h"

namespace crypto {

// Copies a whole file chunk by chunk, either into the component's encrypting stream or out of its
// decrypting view, so the ciphering itself stays behind the component. In both directions the
// source is opened and checked before the target is touched, and the target is committed only
// after the last chunk. Platform file errors caught on the way become ECryptoError texts.
void EncryptFileToFile(ICryptComponent& crypt, const std::string& source,
                       const std::string& target) {
  // Opened without waiting on a FIFO or device, which is then refused.
  platform::File in;
  try {
    in = platform::File(source, platform::File::Mode::ReadWithoutWaiting);
  } catch (const platform::EFileError& error) {
    throw ECryptoError(FileFailureText(FileStage::OpenSource, error.code(), source, target));
  }
  if (const auto opened = platform::DescribeOpenFile(in); !opened || !opened->regular) {
    throw ECryptoError(ReadFailureText(source));
  }
  const std::unique_ptr<IEncryptStream> out = crypt.OpenEncryptStream(target);
  std::vector<unsigned char> buffer(kStreamChunkSize);
  // A short read marks the end: a source of exactly two chunks takes a third round that reads and
  // writes zero bytes, and an empty one still passes through Write once before Commit.
  for (;;) {
    std::size_t count = 0;
    try {
      count = in.ReadFull(buffer.data(), buffer.size());
    } catch (const platform::EFileError& error) {
      throw ECryptoError(FileFailureText(FileStage::Read, error.code(), source, target));
    }
    out->Write(buffer.data(), count);
    if (count < buffer.size()) {
      break;
    }
  }
  out->Commit();
}

void DecryptFileToFile(ICryptComponent& crypt, const std::string& source,
                       const std::string& target) {
  const std::unique_ptr<interfaces::IByteSource> in = crypt.OpenDecryptView(source);
  // Source and target raise the same exception type, so the stage records which one was in use;
  // creating the target counts as writing.
  FileStage stage = FileStage::Write;
  try {
    platform::AtomicFile out(target, platform::AtomicFile::Visibility::OwnerOnly);
    std::vector<unsigned char> buffer(kStreamChunkSize);
    for (std::uint64_t at = 0; at < in->Size();) {
      stage = FileStage::Read;
      const std::size_t count = in->ReadAt(at, buffer.data(), buffer.size());
      // Without this, a read that makes no progress before Size() is reached would loop forever.
      if (count == 0) {
        throw ECryptoError(ReadFailureText(source));
      }
      stage = FileStage::Write;
      if (out.Stream().Write(buffer.data(), count) != count) {
        throw ECryptoError(NoRoomText(target));
      }
      at += count;
    }
    out.Commit(false);
  } catch (const platform::EFileError& error) {
    throw ECryptoError(FileFailureText(stage, error.code(), source, target));
  }
}

}  // namespace crypto
