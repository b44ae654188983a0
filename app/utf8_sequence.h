#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/codec.h"

namespace listlinks::app {

// How the UTF-8 sequence that begins at the first of some bytes stands.
struct Utf8Step {
  enum Kind { complete, truncated, illFormed };
  Kind kind;
  std::size_t length;  // complete: the length of the sequence; otherwise 0
};

// Examines the sequence that begins at bytes[0] (`bytes` is not empty): complete, with its length;
// truncated when every byte present is right but more must follow; ill-formed otherwise.
Utf8Step examineUtf8Sequence(std::string_view bytes) noexcept;

// The reference validator, one byte at a time: the same contract as validateUtf8.
CodingResult validateUtf8Scalar(std::string_view bytes) noexcept;

// The validator for CPUs without AVX2: a word at a time over ASCII, otherwise as
// validateUtf8Scalar. The same contract as validateUtf8.
CodingResult validateUtf8Portable(std::string_view bytes) noexcept;

#if defined(__x86_64__)
// The AVX2 validator: the same contract as validateUtf8. Call it only where the CPU has AVX2.
CodingResult validateUtf8Avx2(std::string_view bytes) noexcept;
#endif

// Marks "not a character" where a code point is returned.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The scalar value of the well-formed sequence at text[at] (at < text.size()), advancing `at` past
// it; kNoCharacter, `at` unchanged, when the bytes there are not one (an encoded surrogate
// included), so that encoders refuse it.
char32_t nextCharacter(std::string_view text, std::size_t& at) noexcept;

// Writes the UTF-8 form of the scalar value `c` at `out` (room for 4 bytes); returns its end.
char* putUtf8(char32_t c, char* out) noexcept;

// Appends the UTF-8 form of the scalar value `c`.
void appendUtf8(char32_t c, std::string& out);

}  // namespace listlinks::app
