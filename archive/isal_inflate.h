// Owner of one ISA-L inflate state for raw Deflate data. Built only where
// the system has ISA-L (archive/raw_inflate.h chooses).
#pragma once

#include <cstddef>
#include <memory>

#include "archive/raw_inflate.h"

struct inflate_state;

namespace archive {

class IsalInflater final : public IRawInflater {
 public:
  IsalInflater();
  ~IsalInflater() override;

  void SetInput(const unsigned char* data, std::size_t size) override;
  std::size_t InputLeft() const override;
  Step Inflate(unsigned char* out, std::size_t outSize) override;

 private:
  // Some 20 KiB of decoding tables: kept off the stack.
  std::unique_ptr<inflate_state> state_;
};

}  // namespace archive
