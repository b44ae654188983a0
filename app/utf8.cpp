/*
 * Checks, reads and builds UTF-8. `examineUtf8Sequence` holds the rules for a single sequence; the
 * scalar and portable validators and `nextCharacter` rest on it, and `validateUtf8` picks the
 * validator for the processor. The codec at the end passes well-formed bytes on unchanged: it
 * completes a sequence held from the previous piece, validates the rest up to any unfinished end,
 * and holds that end for the next call.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "app/utf8_sequence.h"

namespace listlinks::app {

// `bytes` must not be empty: the lead is read unchecked. Bytes after the first sequence are not
// looked at.
Utf8Step examineUtf8Sequence(std::string_view bytes) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Step::complete, 1};
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte; later ones are always 80..BF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by less than A0 would encode a value that fits two bytes; ED followed by more
    // than 9F would encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 needs 90 or more to reach 10000, and F4 at most 8F to stay within 10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Step::illFormed, 0};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Reached only when the bytes present are acceptable: E2 82 is truncated, but E0 80 is already
    // ill-formed, as no further byte could mend it.
    if (k >= bytes.size()) return {Utf8Step::truncated, 0};
    const auto b = static_cast<unsigned char>(bytes[k]);
    if (b < low || b > high) return {Utf8Step::illFormed, 0};
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Step::complete, length};
}

CodingResult validateUtf8Scalar(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = examineUtf8Sequence(bytes.substr(i));
    if (step.kind != Utf8Step::complete) return {CodingError::invalidSequence, i};
    i += step.length;
  }
  return {};
}

CodingResult validateUtf8Portable(std::string_view bytes) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      // Copied rather than read through a cast pointer, because `p + i` need not be aligned for a
      // 64-bit load.
      std::memcpy(&word, p + i, 8);
      const std::uint64_t high = word & kHighBits;
      if (high == 0) {
        i += 8;
        continue;
      }
      // Straight to the first byte above 7F.
      if constexpr (std::endian::native == std::endian::little) {
        // In 61 62 63 C3 the first high bit is bit 31 of the word, and 31 / 8 skips the three
        // ASCII bytes.
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
      } else {
        // Here the first byte is the most significant, so the same example has 24 leading zeros,
        // again 3 bytes.
        i += static_cast<std::size_t>(std::countl_zero(high)) / 8;
      }
    } else if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      continue;
    }
    // `i` is now at a byte above 7F on both paths, so a step of at least two bytes or a failure
    // follows.
    const Utf8Step step = examineUtf8Sequence(bytes.substr(i));
    if (step.kind != Utf8Step::complete) return {CodingError::invalidSequence, i};
    i += step.length;
  }
  return {};
}

CodingResult validateUtf8(std::string_view bytes) noexcept {
#if defined(__x86_64__)
  // The processor does not change under a running program: ask once.
  static const auto validate =
      __builtin_cpu_supports("avx2") ? validateUtf8Avx2 : validateUtf8Portable;
  return validate(bytes);
#else
  return validateUtf8Portable(bytes);
#endif
}

std::size_t utf8CompleteLength(std::string_view bytes) noexcept {
  const std::size_t n = bytes.size();
  // Only a lead byte among the last three can begin a sequence that runs past the end.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for its lead
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // With E2 82 at the end, the lead is found at `back` 2 but needs 3 bytes, so the cut falls
    // before it; C3 A9 needs just the 2 it has, so nothing is cut.
    return need > back ? n - back : n;
  }
  // Empty input, or no lead within reach: the whole length is returned and validation judges the
  // bytes.
  return n;
}

// `at` must lie before the end of `text`. It moves past the character on success and stays put on
// failure, so a caller that loops must stop at `kNoCharacter`.
char32_t nextCharacter(std::string_view text, std::size_t& at) noexcept {
  const Utf8Step step = examineUtf8Sequence(text.substr(at));
  if (step.kind != Utf8Step::complete) return kNoCharacter;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
  char32_t c;
  switch (step.length) {
    case 1:
      c = p[0];
      break;
    case 2:
      c = (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
      break;
    case 3:
      // E2 82 AC gives 2 << 12, 2 << 6 and 2C, together 20AC.
      c = (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
      break;
    default:
      c = (char32_t{p[0] & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
          (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
      break;
  }
  at += step.length;
  return c;
}

// Needs room for up to four bytes at `out` and returns the position after the last one written.
// The range of `c` is not checked; the branches write the leading bytes and the shared line at the
// end the final one.
char* putUtf8(char32_t c, char* out) noexcept {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
    return out;
  }
  if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

void appendUtf8(char32_t c, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(putUtf8(c, bytes) - bytes));
}

namespace {

class Utf8Codec final : public Codec {
 public:
  CodingResult decode(std::string_view bytes, bool last, std::string& text) override {
    std::size_t start = 0;
    if (!held_.empty()) {
      // Complete the sequence cut at the end of the previous piece; a failure in it lies before
      // this piece, so it is reported at 0.
      const std::size_t need = sequenceLength(held_) - held_.size();
      const std::size_t take = std::min(need, bytes.size());
      held_.append(bytes.substr(0, take));
      const Utf8Step step = examineUtf8Sequence(held_);
      if (step.kind == Utf8Step::illFormed || (step.kind == Utf8Step::truncated && last)) {
        held_.clear();
        return {CodingError::invalidSequence, 0};
      }
      // The piece was used up without completing the sequence, so `held_` waits for more.
      if (step.kind == Utf8Step::truncated) return {};
      text.append(held_);
      held_.clear();
      start = take;
    }
    const std::string_view rest = bytes.substr(start);
    // In the last piece nothing can follow, so a cut sequence stays in and fails validation.
    const std::size_t complete = last ? rest.size() : utf8CompleteLength(rest);
    const CodingResult r = validateUtf8(rest.substr(0, complete));
    if (!r.ok()) {
      // The well-formed part before the fault is still delivered; the offset returned counts from
      // the start of this piece, including bytes used to complete `held_`.
      text.append(rest.substr(0, r.offset));
      return {r.error, start + r.offset};
    }
    text.append(rest.substr(0, complete));
    const std::string_view tail = rest.substr(complete);
    if (!tail.empty()) {
      // The cut is made on the lead's size alone, so the tail may be something no further byte can
      // complete, such as F5 or E0 80. It is refused now, which also keeps the lead in `held_`
      // valid for `sequenceLength`.
      if (examineUtf8Sequence(tail).kind != Utf8Step::truncated) {
        return {CodingError::invalidSequence, start + complete};
      }
      held_.assign(tail);
    }
    return {};
  }

  CodingResult encode(std::string_view text, std::string& out) override {
    out.append(text);
    return {};
  }

  bool passesBytesThrough() const noexcept override { return true; }

 private:
  // The full length of the sequence whose lead byte (a valid one) begins `held`.
  static std::size_t sequenceLength(std::string_view held) {
    const auto lead = static_cast<unsigned char>(held[0]);
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  }

  std::string held_;  // the start of a sequence cut by the end of the previous piece
};

}  // namespace

std::unique_ptr<Codec> makeUtf8Codec() { return std::make_unique<Utf8Codec>(); }

}  // namespace listlinks::app
