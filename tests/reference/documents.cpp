#include "tests/reference/documents.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "tests/reference/reference_scan.h"

namespace listlinks::reference {

namespace {

// Repeats weight a token: openings and closings must be common for anchors to form, and whole
// anchors keep the scan going past the first one.
// clang-format off
constexpr std::string_view kTokens[] = {
    "<a href=\"", "<a href=\"", "<a href=\"", "<a href=\"",
    "\">", "\">", "\">", "\">",
    ">", ">", "\"", "\"",
    "<a href=\"a\">", "<a href=\"b\">", "<a href=\"\">",
    "<a href='", "<A HREF=\"", "<a href=", "<a  href=\"", "<a\thref=\"", "<a href", "<", "<a",
    "a href=\"", "</a>",
    "\n", "\r", "\r\n", "\t", " ",
    "a", "b", "x", "A", "B", "/", "#", "'", "=", "0",
    std::string_view("\0", 1),
    "\xc3\xa9",          // U+00E9
    "e\xcc\x81",         // e and U+0301, the decomposed form of U+00E9
    "\xe2\x82\xac",      // U+20AC
    "\xee\x80\x80",      // U+E000, below the astral characters in code-point order only
    "\xef\xbb\xbf",      // U+FEFF
    "\xef\xbf\xbd",      // U+FFFD
    "\xf0\x9f\x98\x80",  // U+1F600
    "\xf4\x8f\xbf\xbf",  // U+10FFFF
};
// clang-format on

}  // namespace

std::string tokenDocument(std::span<const std::uint8_t> bytes) {
  std::string document;
  for (const std::uint8_t b : bytes) document += kTokens[b % std::size(kTokens)];
  return document;
}

std::string wellFormedFrom(std::span<const std::uint8_t> bytes) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string document;
  for (std::size_t at = 0; at < all.size();) {
    if (const std::optional<DecodedChar> c = decodeUtf8Char(all, at)) {
      document.append(all.substr(at, c->length));
      at += c->length;
    } else {
      ++at;
    }
  }
  return document;
}

std::string documentFrom(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "";
  const std::span<const std::uint8_t> rest = bytes.subspan(1);
  return bytes[0] % 2 == 0 ? tokenDocument(rest) : wellFormedFrom(rest);
}

std::string escaped(std::string_view bytes) {
  std::string out;
  bool afterHex = false;  // "\x41" then "b" must not read as "\x41b"
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (afterHex && std::isxdigit(u)) out += "\"\"";
    afterHex = false;
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
      afterHex = true;
    }
  }
  return out;
}

std::string hexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace listlinks::reference
