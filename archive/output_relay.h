// Hands the decoded output of one entry from the thread that inflates it to
// a second thread, which checksums it and passes it to the sink in the order
// it was produced. A few fixed buffers bound the memory, and the inflater
// writes straight into them, so nothing is copied on the way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace archive {

class OutputRelay {
 public:
  using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
  static constexpr std::size_t kBuffers = 4;

  // Starts the second thread; raises platform::EThreadStart when it cannot.
  // `sink` must outlive the relay.
  explicit OutputRelay(const Sink& sink);
  // Stops the second thread once it is done with the piece it holds; output
  // not yet through the sink is dropped.
  ~OutputRelay();
  OutputRelay(const OutputRelay&) = delete;
  OutputRelay& operator=(const OutputRelay&) = delete;

  // The buffer to fill next, kBufferSize bytes; waits while every buffer is
  // with the second thread. Raises what the sink raised, once it has.
  unsigned char* Buffer();
  // Hands over the first `size` bytes of the buffer Buffer() gave last.
  // REQUIRES: Buffer() was called since the last Pass().
  void Pass(std::size_t size);
  // Waits until everything passed has been through the sink and returns the
  // CRC-32 of it all. Raises what the sink raised.
  std::uint32_t Finish();

 private:
  void Work();
  void RaiseFailure() const;  // REQUIRES: mutex_ held

  const Sink& sink_;
  std::unique_ptr<unsigned char[]> memory_;
  std::size_t sizes_[kBuffers] = {};
  std::size_t first_ = 0;   // the oldest buffer passed and not yet through the sink
  std::size_t passed_ = 0;  // buffers passed and not yet through the sink
  std::uint32_t crc_ = 0;   // of the output through the sink; written by the second thread
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
};

}  // namespace archive
