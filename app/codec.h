#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace listlinks::app {

// What went wrong while converting between a character set and the program's UTF-8 text.
enum class CodingError {
  none,
  invalidSequence,  // decoding: bytes that are not a character of the set (a cut-off one included)
  unencodable,      // encoding: a character the set cannot represent
};

// The outcome of one conversion call.
struct CodingResult {
  CodingError error = CodingError::none;
  // On failure: the offset, in the bytes (decode) or text (encode) given to that call, of the first
  // byte of the sequence or character that failed. On success: 0.
  std::size_t offset = 0;

  bool ok() const noexcept { return error == CodingError::none; }
};

// One character set, both directions. A codec is stateful (a sequence cut between two pieces of
// input, whether a byte order mark has been read or written), so each stream direction is used
// through one instance in order.
class Codec {
 public:
  virtual ~Codec() = default;

  // Appends to `text` the UTF-8 of the characters in `bytes`, the next piece of the input. A
  // sequence cut off by the end of `bytes` is held and completed by the next call; with `last`
  // (the end of the input) it is a failure. Nothing is replaced or skipped: on failure `text`
  // holds what decoded before the bad sequence.
  virtual CodingResult decode(std::string_view bytes, bool last, std::string& text) = 0;

  // Appends to `out` the bytes of `text` (well-formed UTF-8) in this character set. The unmarked
  // UTF-16 and UTF-32 forms begin their first output with a byte order mark.
  virtual CodingResult encode(std::string_view text, std::string& out) = 0;

  // True when decoding leaves the bytes as they are (UTF-8): the reader may then keep the input
  // buffer as the text and check it with validateUtf8 instead of copying through decode.
  virtual bool passesBytesThrough() const noexcept { return false; }
};

// Checks that `bytes` is well-formed UTF-8 as the Unicode Standard defines it (no overlongs, no
// surrogates, nothing above U+10FFFF, no cut-off sequence at the end). On failure the offset is
// that of the first byte of the first ill-formed sequence.
CodingResult validateUtf8(std::string_view bytes) noexcept;

// The length of the longest prefix of `bytes` that does not end inside a multi-byte sequence: what
// can be validated now when more input may follow. At most 3 bytes shorter than `bytes`.
std::size_t utf8CompleteLength(std::string_view bytes) noexcept;

// The system's character-set conversion, behind a seam so tests can stand in for it.
class ConversionFacility {
 public:
  virtual ~ConversionFacility() = default;
  // A codec between the character set `charset` (as the locale reports it) and UTF-8, or null when
  // the facility cannot open both directions.
  virtual std::unique_ptr<Codec> open(const std::string& charset) = 0;
};

// The facility of the C library (iconv).
std::unique_ptr<ConversionFacility> systemConversionFacility();

// The codec for the character set named `charset`, or null when there is none: a built-in codec
// for the UTF-8, UTF-16 and UTF-32 families (hyphens and case ignored), else the facility's when
// it opens and "a" converts there and back unchanged, else built-in ASCII for ASCII's names.
std::unique_ptr<Codec> chooseCodec(const std::string& charset, ConversionFacility& facility);

// The name of the character set of the current character-type locale.
std::string localeCharset();

}  // namespace listlinks::app
