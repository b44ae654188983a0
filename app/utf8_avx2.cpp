#include "app/utf8_sequence.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace listlinks::app {

namespace {

#define LISTLINKS_AVX2 __attribute__((target("avx2")))

// Each byte pair (previous byte, current byte) is classified by three nibbles: the high and low
// nibble of the previous byte and the high nibble of the current one. Each nibble looks up the
// set of faults it is compatible with; a fault is present when all three agree on it.
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0..C1 80..BF
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F; shares its bit: the low nibbles differ
constexpr std::uint8_t kTwoContinuations = 1 << 7;  // cleared where a third or fourth byte is due
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

LISTLINKS_AVX2 inline __m256i table16(std::uint8_t v0, std::uint8_t v1, std::uint8_t v2,
                                      std::uint8_t v3, std::uint8_t v4, std::uint8_t v5,
                                      std::uint8_t v6, std::uint8_t v7, std::uint8_t v8,
                                      std::uint8_t v9, std::uint8_t v10, std::uint8_t v11,
                                      std::uint8_t v12, std::uint8_t v13, std::uint8_t v14,
                                      std::uint8_t v15) {
  const __m128i half = _mm_setr_epi8(
      static_cast<char>(v0), static_cast<char>(v1), static_cast<char>(v2), static_cast<char>(v3),
      static_cast<char>(v4), static_cast<char>(v5), static_cast<char>(v6), static_cast<char>(v7),
      static_cast<char>(v8), static_cast<char>(v9), static_cast<char>(v10), static_cast<char>(v11),
      static_cast<char>(v12), static_cast<char>(v13), static_cast<char>(v14),
      static_cast<char>(v15));
  return _mm256_broadcastsi128_si256(half);
}

// The 32 bytes ending N bytes before the end of `current`, `previous` being the 32 before it.
template <int N>
LISTLINKS_AVX2 inline __m256i shiftedIn(__m256i current, __m256i previous) {
  return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(previous, current, 0x21), 16 - N);
}

struct Tables {
  __m256i previousHigh;
  __m256i previousLow;
  __m256i currentHigh;
};

LISTLINKS_AVX2 inline Tables makeTables() {
  return {
      table16(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
              kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
              kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
              kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
      table16(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000),
      table16(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
              kTooShort,
              kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
              kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
              kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
              kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge, kTooShort,
              kTooShort, kTooShort, kTooShort),
  };
}

// Non-zero bytes where the 32 bytes of `current` break UTF-8, given the 32 before them.
LISTLINKS_AVX2 inline __m256i faults(const Tables& t, __m256i current, __m256i previous) {
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i prev1 = shiftedIn<1>(current, previous);
  const __m256i prevHigh =
      _mm256_shuffle_epi8(t.previousHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), lowNibble));
  const __m256i prevLow = _mm256_shuffle_epi8(t.previousLow, _mm256_and_si256(prev1, lowNibble));
  const __m256i curHigh = _mm256_shuffle_epi8(
      t.currentHigh, _mm256_and_si256(_mm256_srli_epi16(current, 4), lowNibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(prevHigh, prevLow), curHigh);
  // Two bytes back an E0..FF lead, or three back an F0..FF lead: this byte must continue it.
  const __m256i third = _mm256_subs_epu8(shiftedIn<2>(current, previous), _mm256_set1_epi8(0x60));
  const __m256i fourth = _mm256_subs_epu8(shiftedIn<3>(current, previous), _mm256_set1_epi8(0x70));
  const __m256i mustContinue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(mustContinue, special);
}

// Non-zero when the last bytes of `block` begin a sequence that runs past it.
LISTLINKS_AVX2 inline __m256i unfinished(__m256i block) {
  const __m256i limits =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                       static_cast<char>(0xDF), static_cast<char>(0xBF));
  return _mm256_subs_epu8(block, limits);
}

inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The exact place of a fault found at or after `at`, everything before `at` being well-formed
// but for a sequence that may run into it: the reference validator from the start of that one.
CodingResult locate(std::string_view bytes, std::size_t at) noexcept {
  std::size_t from = at;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    if (!isContinuation(bytes[at - back])) {
      from = at - back;
      break;
    }
  }
  CodingResult r = validateUtf8Scalar(bytes.substr(from));
  r.offset += r.ok() ? 0 : from;
  return r;
}

}  // namespace

LISTLINKS_AVX2 CodingResult validateUtf8Avx2(std::string_view bytes) noexcept {
  const Tables tables = makeTables();
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  __m256i previous = _mm256_setzero_si256();
  __m256i pending = _mm256_setzero_si256();  // the previous block's unfinished sequence
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      // Only a sequence cut off by this ASCII can be wrong here.
      if (!_mm256_testz_si256(pending, pending)) return locate(bytes, i);
      pending = _mm256_setzero_si256();
    } else {
      const __m256i e = _mm256_or_si256(faults(tables, a, previous), faults(tables, b, a));
      if (!_mm256_testz_si256(e, e)) return locate(bytes, i);
      pending = unfinished(b);
    }
    previous = b;
  }
  // The rest, padded with NULs: a sequence cut by the end meets a NUL and shows as a fault.
  alignas(32) char tail[64] = {};
  if (n > i) std::memcpy(tail, p + i, n - i);
  const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
  const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail + 32));
  const __m256i e = _mm256_or_si256(faults(tables, a, previous), faults(tables, b, a));
  if (!_mm256_testz_si256(e, e)) return locate(bytes, i);
  return {};
}

}  // namespace listlinks::app

#endif
