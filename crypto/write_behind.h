// Hands the ciphertext of a container to a thread of its own, which puts it
// into the file, so that the cipher (serial by nature: each block chains on
// the one before) never waits for the system's copy of the bytes into its
// cache. The cipher writes straight into a few fixed buffers, which bound
// the memory. Output that fits in one buffer never starts the thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "crypto/cbc_encryptor.h"

namespace crypto {

class WriteBehind final : public ICipherRoom {
 public:
  using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
  static constexpr std::size_t kBuffers = 4;

  // `sink` runs on the second thread once there is one, else on the
  // caller's; it must outlive this object.
  explicit WriteBehind(const Sink& sink) : sink_(sink) {}
  // Stops the second thread once it is done with the piece it holds;
  // bytes not yet through the sink are dropped.
  ~WriteBehind() override;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Room in the buffer being filled; when it is full, it goes to the
  // second thread first, and this waits while every buffer is with it.
  // Raises what the sink raised, once it has. Where no thread can be
  // started, the sink takes each full buffer at once.
  unsigned char* Room(std::size_t& size) override;
  void Filled(std::size_t size) override;
  // Waits until everything filled has been through the sink. Raises what
  // the sink raised.
  void Flush();

 private:
  void Pass();  // hands the buffer being filled on
  void Work();
  void RaiseFailure() const;  // REQUIRES: mutex_ held

  const Sink& sink_;
  std::unique_ptr<unsigned char[]> memory_;
  std::size_t sizes_[kBuffers] = {};
  std::size_t filling_ = 0;  // the buffer being filled, which no thread holds
  std::size_t used_ = 0;     // bytes in it
  std::size_t first_ = 0;    // the oldest buffer passed and not yet through the sink
  std::size_t passed_ = 0;   // buffers passed and not yet through the sink
  bool direct_ = false;      // no thread could be started: the sink is called at once
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
};

}  // namespace crypto
