#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/codec.h"
#include "app/held_bytes.h"
#include "app/utf8_sequence.h"

namespace listlinks::app {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
constexpr char kUnicodeSide[] = "UTF-32LE";

// Owns one iconv descriptor.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    if (isOpen()) iconv_close(cd_);
  }
  bool isOpen() const { return cd_ != kNoConversion; }

  // One call of iconv; the error number when it fails, else 0.
  int convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    errno = 0;
    if (iconv(cd_, in, inLeft, out, outLeft) != kFailed) return 0;
    return errno;
  }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// Converts through UTF-32LE on the facility's side, so that our side is plain code points.
class IconvCodec final : public Codec {
 public:
  IconvCodec(std::unique_ptr<Conversion> toUnicode, std::unique_ptr<Conversion> fromUnicode)
      : toUnicode_(std::move(toUnicode)), fromUnicode_(std::move(fromUnicode)) {}

  CodingResult decode(std::string_view bytes, bool last, std::string& text) override {
    const std::string_view work = held_.join(bytes);
    const auto failAt = [this](std::size_t at) {
      toUnicode_->reset();
      return held_.failureAt(at);
    };

    char* in = const_cast<char*>(work.data());
    std::size_t inLeft = work.size();
    for (;;) {
      char* const callStart = in;
      char buffer[65536];
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const int error = toUnicode_->convert(&in, &inLeft, &out, &outLeft);
      // A value that is no character cannot be placed closer than the piece of input that
      // produced it.
      if (!appendCharacters(buffer, out, text)) return failAt(callStart - work.data());
      if (error == 0) break;
      if (error == E2BIG) continue;
      const std::size_t at = in - work.data();
      if (error == EINVAL && !last) {
        held_.hold(work.substr(at));
        return {};
      }
      return failAt(at);
    }
    if (last) {
      char buffer[64];
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const int error = toUnicode_->convert(nullptr, nullptr, &out, &outLeft);
      if (error != 0 || !appendCharacters(buffer, out, text)) return failAt(work.size());
    }
    return {};
  }

  CodingResult encode(std::string_view text, std::string& out) override {
    constexpr std::size_t kChunkCharacters = 4096;
    std::string units;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t chunkStart = i;
      units.clear();
      bool badText = false;
      while (i < text.size() && units.size() < 4 * kChunkCharacters) {
        const std::size_t at = i;
        const char32_t c = nextCharacter(text, i);
        if (c == kNoCharacter || (c >= 0xD800 && c <= 0xDFFF)) {
          i = at;
          badText = true;
          break;
        }
        for (int k = 0; k < 4; ++k) units.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
      }
      char* in = units.data();
      std::size_t inLeft = units.size();
      while (inLeft != 0) {
        char buffer[16384];
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        const int error = fromUnicode_->convert(&in, &inLeft, &o, &oLeft);
        out.append(buffer, o - buffer);
        if (error == 0) break;
        if (error == E2BIG) continue;
        fromUnicode_->reset();
        return {CodingError::unencodable,
                offsetOfCharacter(text, chunkStart, (in - units.data()) / 4)};
      }
      if (badText) {
        fromUnicode_->reset();
        return {CodingError::unencodable, i};
      }
    }
    // Back to the initial shift state, so that every piece of output stands on its own.
    char buffer[64];
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    fromUnicode_->convert(nullptr, nullptr, &o, &oLeft);
    out.append(buffer, o - buffer);
    return {};
  }

 private:
  // Appends the UTF-8 of the UTF-32LE values in [begin, end); false at one that is no character.
  // Written in place: no UTF-8 form is longer than its UTF-32 unit, so the room is known.
  static bool appendCharacters(const char* begin, const char* end, std::string& text) {
    const std::size_t old = text.size();
    text.resize(old + static_cast<std::size_t>(end - begin));
    char* out = text.data() + old;
    bool ok = true;
    const char* p = begin;
    while (p + 4 <= end) {
      if constexpr (std::endian::native == std::endian::little) {
        // Four ASCII characters at a time: each unit below 0x80, the rest of its bits clear.
        constexpr std::uint64_t kNotAscii = 0xFFFFFF80FFFFFF80u;
        std::uint64_t w0, w1;
        if (end - p >= 16) {
          std::memcpy(&w0, p, 8);
          std::memcpy(&w1, p + 8, 8);
          if (((w0 | w1) & kNotAscii) == 0) {
            out[0] = static_cast<char>(w0);
            out[1] = static_cast<char>(w0 >> 32);
            out[2] = static_cast<char>(w1);
            out[3] = static_cast<char>(w1 >> 32);
            out += 4;
            p += 16;
            continue;
          }
        }
      }
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      const char32_t c =
          char32_t{u[0]} | (char32_t{u[1]} << 8) | (char32_t{u[2]} << 16) | (char32_t{u[3]} << 24);
      if (c < 0x80) {
        *out++ = static_cast<char>(c);
      } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ok = false;
        break;
      } else {
        out = putUtf8(c, out);
      }
      p += 4;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return ok;
  }

  // The offset in `text` of the character `count` characters after the one at `from`.
  static std::size_t offsetOfCharacter(std::string_view text, std::size_t from, std::size_t count) {
    std::size_t at = from;
    for (std::size_t k = 0; k < count; ++k) nextCharacter(text, at);
    return at;
  }

  std::unique_ptr<Conversion> toUnicode_;
  std::unique_ptr<Conversion> fromUnicode_;
  HeldBytes held_;  // a sequence cut by the end of the previous piece
};

class IconvFacility final : public ConversionFacility {
 public:
  std::unique_ptr<Codec> open(const std::string& charset) override {
    auto toUnicode = std::make_unique<Conversion>(kUnicodeSide, charset.c_str());
    auto fromUnicode = std::make_unique<Conversion>(charset.c_str(), kUnicodeSide);
    if (!toUnicode->isOpen() || !fromUnicode->isOpen()) return nullptr;
    return std::make_unique<IconvCodec>(std::move(toUnicode), std::move(fromUnicode));
  }
};

}  // namespace

std::unique_ptr<ConversionFacility> systemConversionFacility() {
  return std::make_unique<IconvFacility>();
}

}  // namespace listlinks::app
