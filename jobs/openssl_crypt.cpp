/*
 * Encrypts and decrypts whole files with AES-CBC through OpenSSL, and hashes texts and encodes
 * bytes as hex or base64. The setters only store values in the shared Impl; SelectCipher checks
 * them together when a cipher operation starts, so they may be called in any order, but key and IV
 * must be set by then. CipherFile then reads the source chunk by chunk, passes it through one
 * cipher context and commits the target last. Cipher and hash failures come back as 0, null or an
 * empty result, with the reason in the shared `error` that ErrorText returns.
 */
#include "jobs/openssl_crypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "jobs/aes_file_stream.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace jobs {

namespace {

// These deleters let unique_ptr release OpenSSL objects with their matching free function, on
// early returns and exceptions too.
struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct MdFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The AES block size in bytes, which is also the length of a CBC initialisation vector whatever
// the key length.
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kBufferAlignment = 4096;

// A page-aligned byte buffer, so whole chunks go to and from the kernel
// without straddling pages.
class AlignedBuffer {
 public:
  // Throws std::bad_alloc when memory runs out. The bytes start uninitialised, so read only what a
  // read or a cipher call has filled in.
  explicit AlignedBuffer(std::size_t size)
      : data_(static_cast<unsigned char*>(
            ::operator new (size, std::align_val_t{kBufferAlignment}))) {}
  // Memory from the aligned operator new must go back through the delete that takes the same
  // alignment.
  ~AlignedBuffer() { ::operator delete (data_, std::align_val_t{kBufferAlignment}); }
  // The buffer has one owner; a copy would free the same memory twice.
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  unsigned char* get() const { return data_; }

 private:
  unsigned char* data_;
};

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string ToHex(const unsigned char* data, std::size_t size) {
  if (size == 0) {
    return {};
  }
  // Two digits per byte and room for the terminating zero: 32 bytes need 65 characters, and the
  // resize below leaves 64.
  std::string text(size * 2 + 1, '\0');
  std::size_t length = 0;
  if (OPENSSL_buf2hexstr_ex(text.data(), text.size(), &length, data, size, '\0') != 1) {
    return {};
  }
  text.resize(length > 0 ? length - 1 : 0);  // length counts the terminating zero
  return text;
}

std::string ToBase64(const unsigned char* data, std::size_t size) {
  // Each started group of three bytes becomes four characters, plus the zero that EVP_EncodeBlock
  // writes but does not count. For 32 bytes that is 4 * 11 + 1 = 45, cut to 44 below.
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

// An empty text is a valid empty value, while nullopt means that the text is not hexadecimal, for
// example because it has an odd number of digits.
std::optional<std::string> FromHex(const std::string& text) {
  if (text.empty()) {
    return std::string();
  }
  std::string bytes(text.size() / 2 + 1, '\0');
  std::size_t length = 0;
  if (OPENSSL_hexstr2buf_ex(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), &length,
                            text.c_str(), '\0') != 1) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.empty()) {
    return std::string();
  }
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  // Room for three bytes per four characters, padding included, since EVP_DecodeBlock writes whole
  // groups.
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the bytes that the "=" padding stands for.
  std::size_t padding = 0;
  // Valid base64 ends in at most two "=". A 32-byte key has 44 characters, one of them "=": the
  // decoder reports 33 bytes and 33 - 1 = 32 remain.
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) {
    ++padding;
  }
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// Encoding names match in any letter case. "ascii" takes the text's bytes as they are; an unknown
// name gives nullopt, just as malformed text does.
std::optional<std::string> DecodeText(const std::string& text, const std::string& encoding) {
  const std::string name = Lower(encoding);
  if (name == "hex") {
    return FromHex(text);
  }
  if (name == "base64") {
    return FromBase64(text);
  }
  if (name == "ascii") {
    return text;
  }
  return std::nullopt;
}

// Unlike DecodeText this has no "ascii" form, so that name gives nullopt here.
std::optional<std::string> EncodeData(const unsigned char* data, std::size_t size,
                                      const std::string& encoding) {
  const std::string name = Lower(encoding);
  if (name == "hex") {
    return ToHex(data, size);
  }
  if (name == "base64") {
    return ToBase64(data, size);
  }
  return std::nullopt;
}

// Translates a setting into the name OpenSSL knows the digest by; nullptr marks an unsupported
// one.
const char* DigestName(const std::string& hashAlgorithm) {
  const std::string name = Lower(hashAlgorithm);
  if (name == "sha256") {
    return "SHA2-256";
  }
  if (name == "md5") {
    return "MD5";
  }
  return nullptr;
}

// Raised inside a file operation when the target took fewer bytes than given.
struct TargetFull {};

bool IsNoRoom(const std::error_code& code) {
  // A used-up disk quota has no std::errc value, so its raw errno number is compared.
  return code == std::errc::no_space_on_device || code == std::errc::file_too_large ||
         code.value() == EDQUOT;
}

}  // namespace

struct TOpenSslCrypt::Impl {
  // Fetched once at creation: proof that the library provides them.
  CipherPtr aes256Cbc;
  // Digest hands these out as bare pointers, so they must live as long as the component.
  MdPtr sha256;
  MdPtr md5;

  // The defaults amount to AES-256-CBC, SHA-256 and base64. Key and IV have no default, so a
  // cipher operation fails until both are set.
  std::string algorithm = "aes";
  std::string mode = "cbc";
  std::string hashAlgorithm = "sha256";
  std::string encodingMode = "base64";
  bool utf8Only = false;
  int keyBits = 256;
  std::optional<std::string> key;
  std::optional<std::string> iv;
  std::string error;
  archive::ProgressCallback progress;

  // The bytes of a text before hashing: Windows-1252 when every character
  // has a byte there, otherwise UTF-8.
  std::string TextBytes(const std::string& text) const {
    // The choice changes the hash, and with it any key made from it: "ø" is the single byte F8 in
    // Windows-1252 but C3 B8 in UTF-8. One character without a Windows-1252 byte turns the whole
    // text to UTF-8, not just that character.
    if (!utf8Only) {
      if (auto ansi = platform::Utf8ToAnsi(text)) {
        return *std::move(ansi);
      }
    }
    return text;
  }

  const EVP_MD* Digest() const {
    const char* name = DigestName(hashAlgorithm);
    if (name == nullptr) {
      return nullptr;
    }
    return std::string(name) == "MD5" ? md5.get() : sha256.get();
  }

  // Returns the raw digest bytes, which may include zeros, so go by the string's size and never
  // treat it as a C string.
  std::optional<std::string> Hash(const std::string& text) {
    const EVP_MD* md = Digest();
    if (md == nullptr) {
      error = "Ukjent hash-algoritme: " + hashAlgorithm;
      return std::nullopt;
    }
    const std::string bytes = TextBytes(text);
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1) {
      error = "Hash feilet: " + OpenSslErrorText();
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
  }

  // The cipher that the settings name, or nullptr with `error` set.
  CipherPtr SelectCipher() {
    if (Lower(algorithm) != "aes" || Lower(mode) != "cbc") {
      error = "Krypteringsinnstillingene støttes ikke: " + algorithm + "/" + mode;
      return nullptr;
    }
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
      error = "Ugyldig nøkkellengde: " + std::to_string(keyBits);
      return nullptr;
    }
    // OpenSSL gets only a pointer to the key and reads as many bytes as the cipher needs, so a
    // short key would be read past its end. 256 bits require exactly 32 bytes. A key text that
    // could not be decoded also stops here, because it left `key` empty.
    if (!key || key->size() != static_cast<std::size_t>(keyBits / 8)) {
      error = "Nøkkelen er ikke satt, eller den har feil lengde";
      return nullptr;
    }
    if (!iv || iv->size() != kBlockSize) {
      error = "Initialiseringsvektoren er ikke satt, eller den har feil lengde";
      return nullptr;
    }
    const std::string name = "AES-" + std::to_string(keyBits) + "-CBC";
    // Fetched anew for the key length in force, since `aes256Cbc` covers only 256 bits. The caller
    // owns the result.
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
    if (!cipher) {
      error = name + " er ikke tilgjengelig: " + OpenSslErrorText();
    }
    return cipher;
  }

  int CipherFile(bool encrypt, const std::string& source, const std::string& target);
};

int TOpenSslCrypt::Impl::CipherFile(bool encrypt, const std::string& source,
                                    const std::string& target) {
  error.clear();
  // Drops entries left in the thread's OpenSSL error queue, so that a text quoted below belongs to
  // this run.
  ERR_clear_error();
  const CipherPtr cipher = SelectCipher();
  if (!cipher) {
    return 0;
  }
  const CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(),
                                 reinterpret_cast<const unsigned char*>(key->data()),
                                 reinterpret_cast<const unsigned char*>(iv->data()),
                                 encrypt ? 1 : 0, nullptr) != 1) {
    error = "Krypteringen kunne ikke startes: " + OpenSslErrorText();
    return 0;
  }

  // Declared outside the try block so that the handler can read it: the same system error needs
  // another message depending on which file was in use.
  enum class Stage { OpenSource, Read, Write } stage = Stage::OpenSource;
  try {
    // The source is opened before the target is created, so a missing source leaves the target
    // alone.
    platform::File in(source, platform::File::Mode::Read);
    const std::uint64_t total = in.Size();
    stage = Stage::Write;
    // The container is kept, so it gets the usual mode and reaches the disk
    // before it replaces anything; the decrypted archive is plain data that
    // lives for one job, so it stays private and is never forced out.
    platform::AtomicFile out(target, encrypt ? platform::AtomicFile::Visibility::Default
                                             : platform::AtomicFile::Visibility::OwnerOnly);
    const auto put = [&out](const unsigned char* data, int length) {
      const auto size = static_cast<std::size_t>(length);
      // A short write is turned into an exception to leave the loop from any depth; the handler
      // below reports it as a full disk.
      if (size > 0 && out.Stream().Write(data, size) != size) {
        throw TargetFull{};
      }
    };

    // Encryption works in place: whole blocks go straight through, so the
    // output never outruns the input. Decryption holds back a block for the
    // padding check and so needs a second buffer.
    const AlignedBuffer input(kChunkSize);
    // A decrypting update can return the block held back earlier on top of the new data, hence the
    // extra block. Encryption writes into `input` and does not use this buffer.
    const AlignedBuffer output(encrypt ? kBlockSize : kChunkSize + kBlockSize);
    unsigned char* const sink = encrypt ? input.get() : output.get();
    std::uint64_t done = 0;
    for (;;) {
      stage = Stage::Read;
      // A count below a full chunk means the end of the file. A source that is an exact multiple
      // of the chunk size is found to be finished by one more read, which returns 0.
      const std::size_t count = in.ReadFull(input.get(), kChunkSize);
      if (count == 0) {
        break;
      }
      stage = Stage::Write;
      int produced = 0;
      if (EVP_CipherUpdate(ctx.get(), sink, &produced, input.get(), static_cast<int>(count)) != 1) {
        error = "Krypteringen feilet: " + OpenSslErrorText();
        return 0;
      }
      put(sink, produced);
      // Counts source bytes, not bytes written, so it can be set against `total`. An empty source
      // makes no report at all.
      done += count;
      if (progress) {
        // The callback may throw to stop the job. Such an exception matches neither handler below
        // and goes on to the caller, before the target is committed.
        progress(done, total);
      }
      if (count < kChunkSize) {
        break;
      }
    }
    unsigned char last[2 * kBlockSize] = {};
    int produced = 0;
    // Encryption adds 1 to 16 bytes of padding here, so 32 source bytes give 48. Decryption checks
    // and strips the padding; an empty source, or one that is not whole blocks, fails here too.
    if (EVP_CipherFinal_ex(ctx.get(), last, &produced) != 1) {
      error = encrypt ? "Krypteringen feilet: " + OpenSslErrorText()
                      : "Feil passord, eller filen er skadet: " + source;
      // The failure is already described in `error`; left in the queue, OpenSSL's entry could turn
      // up in the message of a later, unrelated failure.
      ERR_clear_error();
      return 0;
    }
    put(last, produced);
    // Must stay after the final block: the padding check has passed by now, and a failure above
    // returns without committing. The flag is true for a container, which has to reach the disk
    // first.
    out.Commit(encrypt);
    return 1;
  } catch (const TargetFull&) {
    error = "Ikke nok plass på disken til filen " + target;
  } catch (const platform::FileError& failure) {
    const std::error_code code = failure.code();
    switch (stage) {
      case Stage::OpenSource:
        error = code == std::errc::no_such_file_or_directory ? "Finner ikke filen " + source
                                                             : "Kan ikke lese filen " + source;
        break;
      case Stage::Read:
        error = "Kan ikke lese filen " + source;
        break;
      case Stage::Write:
        if (IsNoRoom(code)) {
          error = "Ikke nok plass på disken til filen " + target;
        } else if (code == std::errc::no_such_file_or_directory) {
          error = "Mappen finnes ikke: " + platform::FolderPart(target);
        } else {
          error = "Kan ikke skrive filen " + target;
        }
        break;
    }
  }
  return 0;
}

// All three algorithms must be available, or the result is nullptr and the error queue is emptied.
// Callers must test for null before use.
std::unique_ptr<TOpenSslCrypt> TOpenSslCrypt::Create() {
  auto impl = std::make_unique<Impl>();
  impl->aes256Cbc.reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  impl->sha256.reset(EVP_MD_fetch(nullptr, "SHA2-256", nullptr));
  impl->md5.reset(EVP_MD_fetch(nullptr, "MD5", nullptr));
  if (!impl->aes256Cbc || !impl->sha256 || !impl->md5) {
    ERR_clear_error();
    return nullptr;
  }
  return std::unique_ptr<TOpenSslCrypt>(new TOpenSslCrypt(std::move(impl)));
}

TOpenSslCrypt::TOpenSslCrypt(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Wipes the key before its memory is released; OPENSSL_cleanse is used because a compiler may drop
// a plain memset on memory about to be freed.
TOpenSslCrypt::~TOpenSslCrypt() {
  if (impl_->key) {
    OPENSSL_cleanse(impl_->key->data(), impl_->key->size());
  }
}

void TOpenSslCrypt::SetCryptAlgorithm(const std::string& name) { impl_->algorithm = name; }
void TOpenSslCrypt::SetCipherMode(const std::string& name) { impl_->mode = name; }
void TOpenSslCrypt::SetHashAlgorithm(const std::string& name) { impl_->hashAlgorithm = name; }
void TOpenSslCrypt::SetEncodingMode(const std::string& name) { impl_->encodingMode = name; }
// Any name other than the two UTF-8 spellings, in any letter case, lets TextBytes try Windows-1252
// first.
void TOpenSslCrypt::SetCharset(const std::string& name) {
  const std::string lower = Lower(name);
  impl_->utf8Only = lower == "utf-8" || lower == "utf8";
}
void TOpenSslCrypt::SetKeyBits(int bits) { impl_->keyBits = bits; }

std::vector<std::uint8_t> TOpenSslCrypt::HashToBytes(const std::string& text) {
  const auto digest = impl_->Hash(text);
  if (!digest) {
    return {};
  }
  return {digest->begin(), digest->end()};
}

// Fails with an empty string either in the hash or in the encoding, and `error` tells which. With
// the defaults the result is 44 base64 characters.
std::string TOpenSslCrypt::HashToText(const std::string& text) {
  const auto digest = impl_->Hash(text);
  if (!digest) {
    return {};
  }
  auto encoded = EncodeData(reinterpret_cast<const unsigned char*>(digest->data()), digest->size(),
                            impl_->encodingMode);
  if (!encoded) {
    impl_->error = "Ukjent koding: " + impl_->encodingMode;
    return {};
  }
  return *std::move(encoded);
}

std::string TOpenSslCrypt::EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                       const std::string& encoding) {
  auto encoded = EncodeData(bytes.data(), bytes.size(), encoding);
  if (!encoded) {
    impl_->error = "Ukjent koding: " + encoding;
    return {};
  }
  return *std::move(encoded);
}

// The old key is wiped first, since the assignment may release or shorten its buffer without
// clearing it. Text that cannot be decoded leaves no key at all, never the previous one; this is
// reported only when a cipher operation starts.
void TOpenSslCrypt::SetKeyFromText(const std::string& text, const std::string& encoding) {
  if (impl_->key) {
    OPENSSL_cleanse(impl_->key->data(), impl_->key->size());
  }
  impl_->key = DecodeText(text, encoding);
}

void TOpenSslCrypt::SetIvFromText(const std::string& text, const std::string& encoding) {
  impl_->iv = DecodeText(text, encoding);
}

int TOpenSslCrypt::EncryptFileToFile(const std::string& source, const std::string& target) {
  return impl_->CipherFile(true, source, target);
}

int TOpenSslCrypt::DecryptFileToFile(const std::string& source, const std::string& target) {
  return impl_->CipherFile(false, source, target);
}

std::string TOpenSslCrypt::ErrorText() const { return impl_->error; }

// Uses the same settings and checks as EncryptFileToFile but hands back a stream to write to. A
// null result means failure, with the reason in `error`.
std::unique_ptr<TEncryptStream> TOpenSslCrypt::OpenEncryptStream(const std::string& target) {
  impl_->error.clear();
  ERR_clear_error();
  const CipherPtr cipher = impl_->SelectCipher();
  if (!cipher) {
    return nullptr;
  }
  try {
    // SelectCipher has made sure that key and IV are set, so both can be dereferenced. `cipher` is
    // released when this function returns, so the stream must not rely on the bare pointer after
    // that.
    return OpenAesFileStream(cipher.get(), *impl_->key, *impl_->iv, target);
  } catch (const EContainerWrite& failure) {
    impl_->error = failure.what();
  }
  return nullptr;
}

// The callback stays in place for later file operations until it is replaced; an empty one turns
// reports off.
void TOpenSslCrypt::SetProgress(archive::ProgressCallback progress) {
  impl_->progress = std::move(progress);
}

std::unique_ptr<TCryptComponent> CreateCryptComponent() { return TOpenSslCrypt::Create(); }

}  // namespace jobs
