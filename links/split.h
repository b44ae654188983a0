#pragma once

#include <string_view>

namespace listlinks::links {

// The two halves of a text split at a pattern. Both view into the text that was split.
struct SplitResult {
  std::string_view before;  // the text ahead of the first occurrence, or all of it
  std::string_view rest;    // from the first occurrence on, the occurrence included; empty if none
};

// Splits `text` at the leftmost occurrence of `pattern`, a non-empty literal. Both are UTF-8:
// UTF-8 is self-synchronising, so a byte match is a match of whole characters. When the pattern
// does not occur, `before` is all of `text` and `rest` is empty (at the end of `text`).
SplitResult splitAtFirst(std::string_view pattern, std::string_view text) noexcept;

}  // namespace listlinks::links
