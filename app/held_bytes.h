#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/codec.h"

namespace listlinks::app {

// The start of a sequence that the end of one piece of input cut off, put in front of the next
// piece by a streaming decoder.
class HeldBytes {
 public:
  // `piece` with what is held in front of it; the hold is then let go. The view lasts until the
  // next call.
  std::string_view join(std::string_view piece) {
    count_ = held_.size();
    if (count_ == 0) return piece;
    joined_.assign(held_).append(piece);
    held_.clear();
    return joined_;
  }

  // Keeps `rest` (which may view the last join) for the next piece.
  void hold(std::string_view rest) { held_.assign(rest); }

  // A decoding failure at `at` in the last join, placed in the caller's piece: a failure inside
  // the held bytes began in an earlier piece and is reported at its start.
  CodingResult failureAt(std::size_t at) const noexcept {
    return {CodingError::invalidSequence, at >= count_ ? at - count_ : 0};
  }

 private:
  std::string held_;
  std::string joined_;
  std::size_t count_ = 0;
};

}  // namespace listlinks::app
