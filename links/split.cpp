#include "links/split.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define LISTLINKS_X86 1
#endif

namespace listlinks::links {

namespace {

// Position of the leftmost occurrence of `pattern` (two bytes or more) at or after `from`, by
// trying each position in turn; text.size() when there is none.
std::size_t findFrom(std::string_view pattern, std::string_view text, std::size_t from) noexcept {
  const std::size_t n = pattern.size();
  if (n > text.size()) return text.size();
  const char* const begin = text.data();
  const char* const lastStart = begin + (text.size() - n);  // no occurrence can start later
  for (const char* p = begin + from; p <= lastStart;) {
    const void* hit = std::memchr(p, pattern.front(), static_cast<std::size_t>(lastStart - p) + 1);
    if (hit == nullptr) break;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p + 1, pattern.data() + 1, n - 1) == 0) {
      return static_cast<std::size_t>(p - begin);
    }
    ++p;
  }
  return text.size();
}

#ifdef LISTLINKS_X86

// The patterns are a few bytes long: a loop beats a call to memcmp.
inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// A position can start an occurrence only where both the pattern's first and its last byte stand
// at the right distance: one vector compare of each, ANDed, leaves few candidates to check in
// full. Candidates are taken lowest bit first, so the first one confirmed is the leftmost match.

[[gnu::target("avx2")]] std::size_t findAvx2(std::string_view pattern,
                                             std::string_view text) noexcept {
  const std::size_t n = pattern.size();
  if (n > text.size()) return text.size();
  const char* const p = text.data();
  const __m256i first = _mm256_set1_epi8(pattern.front());
  const __m256i last = _mm256_set1_epi8(pattern.back());
  std::size_t i = 0;
  // Each block tests the 32 starts i..i+31; its last byte read is i + 31 + n - 1 < text.size().
  for (; i + n + 31 <= text.size(); i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + n - 1));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (sameBytes(p + at + 1, pattern.data() + 1, n - 2)) return at;
      mask &= mask - 1;
    }
  }
  return findFrom(pattern, text, i);
}

std::size_t findSse2(std::string_view pattern, std::string_view text) noexcept {
  const std::size_t n = pattern.size();
  if (n > text.size()) return text.size();
  const char* const p = text.data();
  const __m128i first = _mm_set1_epi8(pattern.front());
  const __m128i last = _mm_set1_epi8(pattern.back());
  std::size_t i = 0;
  for (; i + n + 15 <= text.size(); i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (sameBytes(p + at + 1, pattern.data() + 1, n - 2)) return at;
      mask &= mask - 1;
    }
  }
  return findFrom(pattern, text, i);
}

// Asked during static initialisation, so the CPU model must be read first.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

#endif

}  // namespace

namespace detail {

std::size_t findLongPattern(std::string_view pattern, std::string_view text) noexcept {
#ifdef LISTLINKS_X86
  return kHasAvx2 ? findAvx2(pattern, text) : findSse2(pattern, text);
#else
  return findFrom(pattern, text, 0);
#endif
}

}  // namespace detail

}  // namespace listlinks::links
