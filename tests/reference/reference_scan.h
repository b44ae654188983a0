#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A slow, literal model of the link listing, for checking the fast code against. It works on
// decoded code points and copies freely; nothing here is tuned.
namespace listlinks::reference {

// One character decoded from UTF-8 and the number of bytes it took.
struct DecodedChar {
  char32_t codePoint;
  std::size_t length;
};

// The character whose encoding starts at `bytes[at]`, when the bytes from there on begin with one
// of the rows of the Unicode Standard's table of well-formed UTF-8; nullopt otherwise (and at the
// end of `bytes`).
std::optional<DecodedChar> decodeUtf8Char(std::string_view bytes, std::size_t at);

// The outcome of decoding a whole byte string.
struct DecodedText {
  // The characters before the first ill-formed sequence.
  std::u32string text;
  // The offset of that sequence's first byte; nullopt when all of the bytes are well-formed.
  std::optional<std::size_t> badOffset;
};

// Decodes `bytes` character by character, stopping at the first ill-formed sequence.
DecodedText decodeUtf8(std::string_view bytes);

// The UTF-8 of `text`, which holds no surrogates and nothing above U+10FFFF.
std::string encodeUtf8(std::u32string_view text);

// The splitter's scan state: what has been stepped over, the most recently passed character
// first, and what remains from the position under test on.
struct ScanState {
  std::deque<char32_t> passedOver;
  std::u32string_view remaining;
};

// The split result: the text before the first occurrence of the pattern (all of it when there
// is none), in input order, and the text from that occurrence on (empty when there is none).
using Split = std::pair<std::u32string, std::u32string>;

// Steps through `state` one character at a time until `pattern` (not empty) is a prefix of what
// remains.
Split splitAtFirst(std::u32string_view pattern, ScanState state);

// The targets of the well-formed anchors, in document order, up to the first opening that does
// not begin one.
std::vector<std::u32string> extractLinks(std::u32string_view text);

// Everything the report writes for `text`: the distinct targets in ascending code-point order,
// each followed by a line feed, or "No links found" and a line feed.
std::u32string reportLinks(std::u32string_view text);

// reportLinks on the UTF-8 `text`, which must be well-formed, with the report as UTF-8.
std::string reportLinksUtf8(std::string_view text);

}  // namespace listlinks::reference
