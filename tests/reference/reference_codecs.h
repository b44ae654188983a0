#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/reference/reference_scan.h"

// Plain models of the Unicode encoding forms, for checking the codecs against: one code unit at
// a time, nothing held between calls.
namespace listlinks::reference {

// True when `bytes` (not empty) is a proper prefix of a well-formed UTF-8 sequence: what the end
// of the input cuts off.
bool isCutOffUtf8(std::string_view bytes);

// How the units of a UTF-16 or UTF-32 byte string are ordered. Unmarked: a leading U+FEFF read
// big-endian or little-endian picks that order and is not part of the text; big-endian without.
enum class UnitOrder { unmarked, bigEndian, littleEndian };

// Decodes UTF-16 (`width` 2) or UTF-32 (`width` 4) up to the first ill-formed unit: an unpaired
// surrogate, in UTF-32 also a surrogate or a value above U+10FFFF, or an incomplete unit or pair
// at the end. badOffset is the offset of that unit's first byte (of the high surrogate's when a
// pair is cut off).
DecodedText decodeUnicode(std::string_view bytes, std::size_t width, UnitOrder order);

// The code units of `text` (no surrogates, nothing above U+10FFFF), without a byte order mark.
std::string encodeUnicode(std::u32string_view text, std::size_t width, bool littleEndian);

}  // namespace listlinks::reference
