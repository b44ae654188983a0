/*
 * Extracts link targets from text by repeated splitting and builds the sorted report, with its own
 * UTF-8 decoder and encoder around it. reportLinksUtf8 decodes the bytes, passes the code points
 * through extractLinks, sorting and deduplication, and encodes the result. splitAtFirst does all
 * the searching: each anchor takes three splits, at the opening, at the tag end and at the quote.
 * No state outlives a call.
 */
#include "tests/reference/reference_scan.h"

#include <algorithm>
#include <stdexcept>

namespace listlinks::reference {

namespace {

struct ByteRange {
  unsigned char low;
  unsigned char high;
};

// One row of the table of well-formed UTF-8 byte sequences: the lead byte's range, then the range
// of each following byte.
struct WellFormedRow {
  ByteRange lead;
  std::size_t length;
  // Only the first length - 1 entries are used.
  ByteRange next[3];
};

constexpr ByteRange kTail = {0x80, 0xBF};

// Narrowed second bytes carry the special rules: E0 and F0 start higher to exclude overlong forms,
// ED stops at 9F to exclude surrogates, and F4 stops at 8F to exclude values above U+10FFFF. C0,
// C1 and F5 to FF have no row. Lead ranges do not overlap, so the first matching row decides.
constexpr WellFormedRow kWellFormed[] = {
    {{0x00, 0x7F}, 1, {}},
    {{0xC2, 0xDF}, 2, {kTail}},
    {{0xE0, 0xE0}, 3, {{0xA0, 0xBF}, kTail}},
    {{0xE1, 0xEC}, 3, {kTail, kTail}},
    {{0xED, 0xED}, 3, {{0x80, 0x9F}, kTail}},
    {{0xEE, 0xEF}, 3, {kTail, kTail}},
    {{0xF0, 0xF0}, 4, {{0x90, 0xBF}, kTail, kTail}},
    {{0xF1, 0xF3}, 4, {kTail, kTail, kTail}},
    {{0xF4, 0xF4}, 4, {{0x80, 0x8F}, kTail, kTail}},
};

bool within(unsigned char byte, ByteRange range) { return byte >= range.low && byte <= range.high; }

}  // namespace

std::optional<DecodedChar> decodeUtf8Char(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[at]);
  for (const WellFormedRow& row : kWellFormed) {
    if (!within(lead, row.lead)) continue;
    // Checked before any following byte is read, so a sequence cut off by the end counts as
    // ill-formed.
    if (bytes.size() - at < row.length) return std::nullopt;
    // Indexed by sequence length: the bits of the lead byte that belong to the code point.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = lead & kLeadBits[row.length];
    for (std::size_t i = 1; i < row.length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + i]);
      if (!within(byte, row.next[i - 1])) return std::nullopt;
      // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return DecodedChar{codePoint, row.length};
  }
  return std::nullopt;
}

DecodedText decodeUtf8(std::string_view bytes) {
  DecodedText decoded;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::optional<DecodedChar> c = decodeUtf8Char(bytes, at);
    if (!c) {
      decoded.badOffset = at;
      break;
    }
    decoded.text.push_back(c->codePoint);
    at += c->length;
  }
  return decoded;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) {
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}

// The state is taken by value, so stepping through it leaves the caller's text alone.
Split splitAtFirst(std::u32string_view pattern, ScanState state) {
  // Characters are pushed to the front, so reading the deque backwards restores input order.
  const auto inInputOrder = [](const std::deque<char32_t>& passedOver) {
    return std::u32string(passedOver.rbegin(), passedOver.rend());
  };
  for (;;) {
    if (state.remaining.empty()) return {inInputOrder(state.passedOver), std::u32string()};
    // A remainder shorter than the pattern cannot match, but it is still stepped over, so that
    // without a match the whole text ends up in the first part.
    if (state.remaining.size() >= pattern.size()) {
      std::size_t i = 0;
      while (i < pattern.size() && state.remaining[i] == pattern[i]) ++i;
      if (i == pattern.size()) {
        return {inInputOrder(state.passedOver), std::u32string(state.remaining)};
      }
    }
    state.passedOver.push_front(state.remaining.front());
    state.remaining.remove_prefix(1);
  }
}

std::vector<std::u32string> extractLinks(std::u32string_view text) {
  const std::u32string opening = U"<a href=\"";
  const std::u32string tagEnd = U">";
  const std::u32string quote = U"\"";
  // The number of characters in the opening. openingRest begins with the opening, so the substr
  // below cannot go out of range.
  const std::size_t skipCount = 9;

  std::vector<std::u32string> links;
  std::u32string remaining(text);
  for (;;) {
    const std::u32string openingRest = splitAtFirst(opening, {{}, remaining}).second;
    if (openingRest.empty()) break;
    // Without a ">" the tag text runs to the end and tagRest is empty. The target is still taken
    // if that text ends in its first quote, and the next round then finds no opening.
    const auto [tagText, tagRest] =
        splitAtFirst(tagEnd, {{}, std::u32string_view(openingRest).substr(skipCount)});
    const auto [target, closingPart] = splitAtFirst(quote, {{}, tagText});
    // The first quote must be the last character before the ">". For `x" id="i"` the closing part
    // is `" id="i"`, which ends the whole scan, not just this anchor.
    if (closingPart != quote) break;
    links.push_back(target);
    // Still starts with the ">", which cannot begin an opening.
    remaining = tagRest;
  }
  return links;
}

std::u32string reportLinks(std::u32string_view text) {
  std::vector<std::u32string> links = extractLinks(text);
  // u32string compares char32_t values one by one, a proper prefix first: code-point order.
  std::sort(links.begin(), links.end());
  // unique removes only adjacent repeats, so it depends on the sort above.
  links.erase(std::unique(links.begin(), links.end()), links.end());
  if (links.empty()) return U"No links found\n";
  std::u32string written;
  for (const std::u32string& link : links) written += link + U"\n";
  return written;
}

std::string reportLinksUtf8(std::string_view text) {
  const DecodedText decoded = decodeUtf8(text);
  if (decoded.badOffset) {
    throw std::invalid_argument("ill-formed UTF-8 at byte " + std::to_string(*decoded.badOffset));
  }
  return encodeUtf8(reportLinks(decoded.text));
}

}  // namespace listlinks::reference
