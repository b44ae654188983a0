/*
 * Converts between UTF-8 text and UTF-16 or UTF-32 bytes with one class, told apart by the unit
 * width. Decoding settles the byte order first, then turns units into characters and holds an
 * incomplete end for the next piece; encoding writes a byte order mark once when the order is
 * unmarked. The object carries state between calls, so the pieces of a stream must come in order,
 * the final one with `last` set.
 */
#include <cstdint>
#include <memory>
#include <string>

#include "app/builtin_codecs.h"
#include "app/held_bytes.h"
#include "app/utf8_sequence.h"

namespace listlinks::app {

namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-16 (width 2) and UTF-32 (width 4) in one of three byte orders.
class UnicodeCodec final : public Codec {
 public:
  UnicodeCodec(std::size_t width, ByteOrder order)
      : width_(width),
        marked_(order != ByteOrder::unmarked),
        orderKnown_(marked_),
        readLittle_(order == ByteOrder::littleEndian),
        writeLittle_(order == ByteOrder::littleEndian) {}

  CodingResult decode(std::string_view bytes, bool last, std::string& text) override {
    const std::string_view work = held_.join(bytes);
    const auto failAt = [this](std::size_t at) { return held_.failureAt(at); };

    std::size_t i = 0;
    if (!orderKnown_) {
      // Too short to show a mark: wait for more, unless this is the end.
      if (work.size() < width_ && !last) {
        held_.hold(work);
        return {};
      }
      // Settled once: a later FEFF is decoded as an ordinary character. Without a mark the order
      // stays big-endian, as the constructor left it.
      orderKnown_ = true;
      if (work.size() >= width_) {
        if (unitAt(work, 0, false) == 0xFEFF) {
          i = width_;
        } else if (unitAt(work, 0, true) == 0xFEFF) {
          readLittle_ = true;
          i = width_;
        }
      }
    }

    while (work.size() - i >= width_) {
      const char32_t u = unitAt(work, i, readLittle_);
      if (width_ == 4) {
        if (isSurrogate(u) || u > 0x10FFFF) return failAt(i);
        appendUtf8(u, text);
        i += 4;
      } else if (u >= 0xD800 && u <= 0xDBFF) {
        if (work.size() - i < 4) break;  // its partner may come with the next piece
        const char32_t low = unitAt(work, i + 2, readLittle_);
        if (low < 0xDC00 || low > 0xDFFF) return failAt(i);
        // Each surrogate carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600.
        appendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), text);
        i += 4;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return failAt(i);
      } else {
        appendUtf8(u, text);
        i += 2;
      }
    }
    if (i < work.size()) {
      // At the end of the stream, a cut unit or a high surrogate without its partner is a failure.
      if (last) return failAt(i);
      held_.hold(work.substr(i));
    }
    return {};
  }

  CodingResult encode(std::string_view text, std::string& out) override {
    // Written at the first call even when `text` is empty, and big-endian, since `writeLittle_` is
    // false for the unmarked order.
    if (!marked_ && !markWritten_) {
      appendUnit(0xFEFF, out);
      markWritten_ = true;
    }
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t at = i;
      const char32_t c = nextCharacter(text, i);
      if (c == kNoCharacter || isSurrogate(c)) return {CodingError::unencodable, at};
      if (width_ == 2 && c >= 0x10000) {
        // The reverse of the pairing in `decode`: 1F600 less 10000 is F600, giving D800 + 3D and
        // DC00 + 200.
        appendUnit(0xD800 + ((c - 0x10000) >> 10), out);
        appendUnit(0xDC00 + ((c - 0x10000) & 0x3FF), out);
      } else {
        appendUnit(c, out);
      }
    }
    return {};
  }

 private:
  char32_t unitAt(std::string_view bytes, std::size_t at, bool little) const {
    char32_t u = 0;
    for (std::size_t k = 0; k < width_; ++k) {
      // The most significant byte is taken first: for little-endian UTF-16 that is `at + 1`, then
      // `at`.
      const auto b = static_cast<unsigned char>(bytes[at + (little ? width_ - 1 - k : k)]);
      u = (u << 8) | b;
    }
    return u;
  }

  void appendUnit(char32_t u, std::string& out) const {
    for (std::size_t k = 0; k < width_; ++k) {
      const std::size_t shift = 8 * (writeLittle_ ? k : width_ - 1 - k);
      out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  }

  const std::size_t width_;
  const bool marked_;
  bool orderKnown_;
  bool readLittle_;
  const bool writeLittle_;
  bool markWritten_ = false;
  HeldBytes held_;  // a code unit, or a high surrogate and part of its partner, cut by a piece
};

}  // namespace

std::unique_ptr<Codec> makeUtf16Codec(ByteOrder order) {
  return std::make_unique<UnicodeCodec>(2, order);
}

std::unique_ptr<Codec> makeUtf32Codec(ByteOrder order) {
  return std::make_unique<UnicodeCodec>(4, order);
}

}  // namespace listlinks::app
