// Stand-in for the codecs until they land: UTF-8 only, no conversion facility.
#include <langinfo.h>

#include "app/codec.h"

namespace listlinks::app {

namespace {

class Utf8Stub final : public Codec {
 public:
  CodingResult decode(std::string_view bytes, bool last, std::string& text) override {
    held_.append(bytes);
    // At the end of the input all that is held gets checked, so a cut-off sequence fails; before
    // that, only whole characters do. Held E2 82 gives 0 and waits; once AC follows, it gives 3
    // and the character is appended.
    const std::size_t complete = last ? held_.size() : utf8CompleteLength(held_);
    const CodingResult r = validateUtf8(std::string_view(held_).substr(0, complete));
    if (!r.ok()) return r;
    text.append(held_, 0, complete);
    held_.erase(0, complete);
    return {};
  }
  CodingResult encode(std::string_view text, std::string& out) override {
    out.append(text);
    return {};
  }
  bool passesBytesThrough() const noexcept override { return true; }

 private:
  std::string held_;
};

class NoFacility final : public ConversionFacility {
 public:
  std::unique_ptr<Codec> open(const std::string&) override { return nullptr; }
};

// The length a lead byte calls for, or 0 for one that cannot begin a sequence: a continuation
// byte, C0 and C1 (overlong forms only), F5 and up (past U+10FFFF).
std::size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

CodingResult validateUtf8(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    const std::size_t len = sequenceLength(b);
    // This comes before the later bytes are read, which keeps those reads inside the input.
    if (len == 0 || i + len > n) return {CodingError::invalidSequence, i};
    if (len >= 2) {
      // The lead narrows only the second byte's range: E0 and F0 to shut out overlongs, ED
      // surrogates, F4 values above U+10FFFF. ED A0 80 (U+D800) fails because A0 is above 9F.
      unsigned char lo = 0x80, hi = 0xBF;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
      if (p[i + 1] < lo || p[i + 1] > hi) return {CodingError::invalidSequence, i};
      for (std::size_t k = 2; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return {CodingError::invalidSequence, i};
      }
    }
    i += len;
  }
  return {};
}

std::size_t utf8CompleteLength(std::string_view bytes) noexcept {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t len = sequenceLength(b);
    // An invalid lead has length 0 and so counts as complete, which lets validateUtf8 reject it
    // now instead of waiting for more input.
    return len > back ? n - back : n;
  }
  return n;
}

std::unique_ptr<ConversionFacility> systemConversionFacility() {
  return std::make_unique<NoFacility>();
}

std::unique_ptr<Codec> chooseCodec(const std::string& charset, ConversionFacility&) {
  if (charset == "UTF-8") return std::make_unique<Utf8Stub>();
  return nullptr;
}

std::string localeCharset() { return nl_langinfo(CODESET); }

}  // namespace listlinks::app
