/*
 * Turns hexadecimal text into bytes and back, and runs a codec over whole or cut-up input,
 * gathering the outcome in a Decoded. The decode helpers use the codec in whatever state it
 * arrives, so a caller that wants an independent run must pass a new one.
 */
#include "tests/app/codec_test_support.h"

#include <stdexcept>

#include "tests/reference/documents.h"

namespace listlinks::app {

std::string hex(std::string_view pairs) {
  std::string bytes;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("not a hexadecimal digit");
  };
  for (std::size_t i = 0; i < pairs.size();) {
    if (pairs[i] == ' ') {
      ++i;
      continue;
    }
    // Refuses a lone digit at the end. A space inside a pair, as in "C 3", gets past this check
    // and is refused by digit instead.
    if (i + 1 >= pairs.size()) throw std::invalid_argument("odd hexadecimal digit");
    // "C3" becomes 12 * 16 + 3 = 195.
    bytes.push_back(static_cast<char>(digit(pairs[i]) * 16 + digit(pairs[i + 1])));
    i += 2;
  }
  return bytes;
}

std::string toHex(std::string_view bytes) { return reference::hexBytes(bytes); }

Decoded decodeWhole(Codec& codec, std::string_view bytes) {
  Decoded d;
  const CodingResult r = codec.decode(bytes, true, d.text);
  d.error = r.error;
  d.offset = r.offset;
  return d;
}

Decoded decodeInPieces(Codec& codec, std::string_view bytes, const std::vector<std::size_t>& cuts,
                       bool emptyLast) {
  Decoded d;
  std::size_t start = 0;
  // Decodes the bytes from start up to end. Only success moves start on, so after a failure it
  // still marks the piece that failed.
  const auto piece = [&](std::size_t end, bool last) {
    const CodingResult r = codec.decode(bytes.substr(start, end - start), last, d.text);
    if (!r.ok()) {
      d.error = r.error;
      // The codec counts from the start of its piece: a failure at 1 in a piece that begins at 2
      // is at 3 overall.
      d.offset = start + r.offset;
      d.pieceStart = start;
      return false;
    }
    start = end;
    return true;
  };
  for (const std::size_t cut : cuts) {
    if (!piece(cut, false)) return d;
  }
  if (emptyLast) {
    if (!piece(bytes.size(), false)) return d;
  }
  // The result needs no check, because piece has already put a failure into d. After emptyLast,
  // start equals bytes.size(), so this piece is empty.
  piece(bytes.size(), true);
  return d;
}

void PrintTo(CodingError error, std::ostream* os) {
  switch (error) {
    case CodingError::none:
      *os << "none";
      break;
    case CodingError::invalidSequence:
      *os << "invalidSequence";
      break;
    case CodingError::unencodable:
      *os << "unencodable";
      break;
  }
}

}  // namespace listlinks::app
