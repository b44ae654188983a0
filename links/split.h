#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace listlinks::links {

// The two halves of a text split at a pattern. Both view into the text that was split.
struct SplitResult {
  std::string_view before;  // the text ahead of the first occurrence, or all of it
  std::string_view rest;    // from the first occurrence on, the occurrence included; empty if none
};

namespace detail {
// Position of the leftmost occurrence of `pattern` (two bytes or more) in `text`, or text.size().
std::size_t findLongPattern(std::string_view pattern, std::string_view text) noexcept;
}  // namespace detail

// Splits `text` at the leftmost occurrence of `pattern`, a non-empty literal. Both are UTF-8:
// UTF-8 is self-synchronising, so a byte match is a match of whole characters. When the pattern
// does not occur, `before` is all of `text` and `rest` is empty (at the end of `text`).
// Inline: the scanner calls it three times per anchor, mostly over a few dozen bytes.
inline SplitResult splitAtFirst(std::string_view pattern, std::string_view text) noexcept {
  std::size_t at = text.size();
  if (pattern.size() == 1) {
    // An empty view may have no data at all, which memchr must not be given.
    if (text.empty()) return {text, text};
    if (const void* hit = std::memchr(text.data(), pattern.front(), text.size())) {
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
  } else {
    at = detail::findLongPattern(pattern, text);
  }
  return {std::string_view(text.data(), at), std::string_view(text.data() + at, text.size() - at)};
}

}  // namespace listlinks::links
