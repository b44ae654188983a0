/*
 * Decodes and encodes UTF-16 and UTF-32 one code unit at a time, and recognizes UTF-8 that stops
 * inside a character. Decoding settles the byte order first, then assembles units from bytes and
 * stops at the first ill-formed one, keeping the text before it. Encoding is the reverse step and
 * adds no byte order mark. The UTF-8 check leaves the rules to decodeUtf8Char.
 */
#include "tests/reference/reference_codecs.h"

namespace listlinks::reference {

bool isCutOffUtf8(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 3) return false;
  // Only the second byte's range depends on the lead: one completion per second byte, the rest
  // continuation bytes, tries them all.
  for (int second = 0x80; second <= 0xBF; ++second) {
    std::string completed(bytes);
    // Longer input already has its second byte, so all rounds then try the same completion.
    if (completed.size() == 1) completed.push_back(static_cast<char>(second));
    while (completed.size() < 4) completed.push_back('\x80');
    const std::optional<DecodedChar> c = decodeUtf8Char(completed, 0);
    // The character must need bytes that were added: E2 82 becomes E2 82 80 80 and decodes with
    // length 3, so it is cut off. A lone "A" decodes with length 1 and is not.
    if (c && c->length > bytes.size()) return true;
  }
  return false;
}

namespace {

char32_t unitAt(std::string_view bytes, std::size_t at, std::size_t width, bool littleEndian) {
  char32_t unit = 0;
  for (std::size_t k = 0; k < width; ++k) {
    // The most significant byte is taken first: FF FE read little-endian gives 0xFEFF.
    const std::size_t from = littleEndian ? at + width - 1 - k : at + k;
    unit = (unit << 8) | static_cast<unsigned char>(bytes[from]);
  }
  return unit;
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

DecodedText decodeUnicode(std::string_view bytes, std::size_t width, UnitOrder order) {
  DecodedText decoded;
  bool little = order == UnitOrder::littleEndian;
  std::size_t at = 0;
  // Only unmarked input loses a leading U+FEFF; with a stated order it stays in the text.
  if (order == UnitOrder::unmarked && bytes.size() >= width) {
    if (unitAt(bytes, 0, width, false) == 0xFEFF) {
      at = width;
    } else if (unitAt(bytes, 0, width, true) == 0xFEFF) {
      little = true;
      at = width;
    }
  }
  while (at < bytes.size()) {
    if (bytes.size() - at < width) {
      decoded.badOffset = at;
      break;
    }
    const char32_t unit = unitAt(bytes, at, width, little);
    if (width == 4) {
      if (isHighSurrogate(unit) || isLowSurrogate(unit) || unit > 0x10FFFF) {
        decoded.badOffset = at;
        break;
      }
      decoded.text.push_back(unit);
      at += 4;
      continue;
    }
    // Pairs are consumed together below, so a low surrogate met here has no partner.
    if (isLowSurrogate(unit)) {
      decoded.badOffset = at;
      break;
    }
    if (!isHighSurrogate(unit)) {
      decoded.text.push_back(unit);
      at += 2;
      continue;
    }
    // The size test must come first, as it keeps unitAt inside the bytes.
    if (bytes.size() - at < 4 || !isLowSurrogate(unitAt(bytes, at + 2, 2, little))) {
      decoded.badOffset = at;
      break;
    }
    const char32_t low = unitAt(bytes, at + 2, 2, little);
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    decoded.text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    at += 4;
  }
  return decoded;
}

std::string encodeUnicode(std::u32string_view text, std::size_t width, bool littleEndian) {
  std::string bytes;
  const auto unit = [&](char32_t u) {
    for (std::size_t k = 0; k < width; ++k) {
      const std::size_t shift = 8 * (littleEndian ? k : width - 1 - k);
      bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  };
  for (const char32_t c : text) {
    if (width == 2 && c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return bytes;
}

}  // namespace listlinks::reference
