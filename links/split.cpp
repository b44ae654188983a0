#include "links/split.h"

#include <cstring>

namespace listlinks::links {

namespace {

// Position of the leftmost occurrence of `pattern` in `text`, or text.size().
std::size_t findFirst(std::string_view pattern, std::string_view text) noexcept {
  const std::size_t n = pattern.size();
  if (n > text.size()) return text.size();
  const char first = pattern.front();
  const char* const begin = text.data();
  const char* const lastStart = begin + (text.size() - n);  // no occurrence can start later
  for (const char* p = begin; p <= lastStart;) {
    const void* hit = std::memchr(p, first, static_cast<std::size_t>(lastStart - p) + 1);
    if (hit == nullptr) break;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p + 1, pattern.data() + 1, n - 1) == 0) {
      return static_cast<std::size_t>(p - begin);
    }
    ++p;
  }
  return text.size();
}

}  // namespace

SplitResult splitAtFirst(std::string_view pattern, std::string_view text) noexcept {
  const std::size_t at = findFirst(pattern, text);
  return {text.substr(0, at), text.substr(at)};
}

}  // namespace listlinks::links
