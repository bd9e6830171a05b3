// Raw Inflate through ISA-L.
#include "archive/isal_inflate.h"

#include <isa-l/igzip_lib.h>

#include <cstdint>

#include "archive/archive_error.h"

namespace archive {

IsalInflater::IsalInflater() : state_(std::make_unique<inflate_state>()) {
  isal_inflate_init(state_.get());
  state_->crc_flag = ISAL_DEFLATE;  // raw Deflate, no wrapper, no checksum
}

IsalInflater::~IsalInflater() = default;

void IsalInflater::SetInput(const unsigned char* data, std::size_t size) {
  // ISA-L never writes through next_in; its type is only missing the const.
  state_->next_in = const_cast<unsigned char*>(data);  // NOLINT
  state_->avail_in = static_cast<std::uint32_t>(size);
}

std::size_t IsalInflater::InputLeft() const { return state_->avail_in; }

IsalInflater::Step IsalInflater::Inflate(unsigned char* out, std::size_t outSize) {
  if (state_->block_state == ISAL_BLOCK_FINISH) {
    return Step{0, true};
  }
  state_->next_out = out;
  state_->avail_out = static_cast<std::uint32_t>(outSize);
  const int result = isal_inflate(state_.get());
  if (result < 0 || result == ISAL_NEED_DICT) {
    // Raw Deflate never asks for a dictionary; the other codes are invalid data.
    throw EZCompressionError();
  }
  Step step;
  step.produced = outSize - state_->avail_out;
  step.streamEnd = state_->block_state == ISAL_BLOCK_FINISH;
  return step;
}

}  // namespace archive
