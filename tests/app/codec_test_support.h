#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/codec.h"

namespace listlinks::app {

// The bytes written as space-separated hexadecimal pairs: "C3 A9" is the two bytes C3, A9.
std::string hex(std::string_view pairs);

// The bytes as space-separated hexadecimal pairs, for failure messages.
std::string toHex(std::string_view bytes);

// What a run of decode calls gave: the failure (offset counted from the start of all the bytes)
// and the text appended.
struct Decoded {
  CodingError error = CodingError::none;
  std::size_t offset = 0;
  std::size_t pieceStart = 0;  // where the piece that failed begins
  std::string text;
};

// Decodes `bytes` in one call with `last`.
Decoded decodeWhole(Codec& codec, std::string_view bytes);

// Decodes `bytes` in pieces ending at the given cut positions (ascending), then the rest as the
// last piece; with `emptyLast` the rest goes without `last` and an empty last piece follows.
// A failure is placed at the start of its piece plus the offset reported for it.
Decoded decodeInPieces(Codec& codec, std::string_view bytes, const std::vector<std::size_t>& cuts,
                       bool emptyLast = false);

void PrintTo(CodingError error, std::ostream* os);

}  // namespace listlinks::app
