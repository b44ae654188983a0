#include "bench/doc_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace listlinks::bench {

namespace {

constexpr std::string_view kHeader =
    "<!DOCTYPE html>\n<html><head><title>Generated</title></head><body>\n";
constexpr std::string_view kFooter = "\n</body></html>\n";

// Near misses of the opening: none of them holds `<a href="`.
constexpr std::array<std::string_view, 6> kDecoys = {
    "<A HREF=\"/upper\">",       "<a href='/single'>",
    "<a  href=\"/two-spaces\">", "<a class=\"x\" href=\"/attribute-first\">",
    "<a href=/unquoted>",        "< a href=\"/space-first\">",
};

// Ordinary markup between the words; '<' is frequent in real pages, which is what makes a
// search that stops at every '<' slow.
constexpr std::array<std::string_view, 12> kTags = {
    "<p>",      "</p>\n",  "<div class=\"note\">",
    "</div>\n", "<span>",  "</span>",
    "<b>",      "</b>",    "<img src=\"pic.png\" alt=\"x\">",
    "<li>",     "</li>\n", "<br>\n",
};

constexpr std::array<std::string_view, 6> kPrefixes = {
    "/", "/docs/", "https://example.org/", "#", "../", "mailto:",
};
constexpr std::array<std::string_view, 5> kSuffixes = {"", ".html", "?q=1&amp;b=2", "#sec", "/"};

constexpr std::array<char32_t, 12> kNonAscii = {
    U'\u00e9', U'\u00fc', U'\u00df', U'\u0436', U'\u03bb',     U'\u05d0',
    U'\u4e2d', U'\u6587', U'\u20ac', U'\u2014', U'\U0001F600', U'\U00010348',
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void appendBase36(std::string& out, std::uint64_t n) {
  char digits[16];
  int len = 0;
  do {
    const auto d = static_cast<int>(n % 36);
    digits[len++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    n /= 36;
  } while (n != 0);
  while (len > 0) out.push_back(digits[--len]);
}

}  // namespace

DocGenerator::DocGenerator(const DocShape& shape)
    : shape_(shape), state_(shape.seed), letterShare_(shape.nonAsciiShare) {}

// Markup and spaces are ASCII, so letters must be non-ASCII more often than the share asked of
// the whole document; steer the letters' share after each piece.
void DocGenerator::steer(std::string_view piece) {
  for (const char c : piece) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++characters_;
    if (b >= 0xC0) ++nonAscii_;
  }
  const double share = static_cast<double>(nonAscii_) / static_cast<double>(characters_);
  letterShare_ =
      std::min(1.0, share < shape_.nonAsciiShare ? letterShare_ * 1.02 : letterShare_ / 1.02);
  if (shape_.nonAsciiShare == 0.0) letterShare_ = 0.0;
}

// splitmix64: small, fast and fully determined by the seed.
std::uint64_t DocGenerator::random() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

bool DocGenerator::chance(double p) { return static_cast<double>(random() >> 11) * 0x1.0p-53 < p; }

// Words are letters only (some of them non-ASCII), never '-': that keeps new targets distinct.
void DocGenerator::appendWord(std::string& out) {
  const std::uint64_t len = 2 + below(8);
  for (std::uint64_t i = 0; i < len; ++i) {
    if (chance(letterShare_)) {
      appendUtf8(out, kNonAscii[below(kNonAscii.size())]);
    } else {
      out.push_back(static_cast<char>('a' + below(26)));
    }
  }
}

void DocGenerator::appendFiller(std::string& out, std::uint64_t bytes) {
  const std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    const std::uint64_t pick = below(16);
    if (pick < 3) {
      out.append(kTags[below(kTags.size())]);
    } else if (pick == 3 && chance(0.1)) {
      appendDecoy(out);
    } else {
      appendWord(out);
      out.push_back(' ');
    }
  }
}

void DocGenerator::appendDecoy(std::string& out) { out.append(kDecoys[below(kDecoys.size())]); }

std::string DocGenerator::newTarget() {
  std::string t(kPrefixes[below(kPrefixes.size())]);
  const std::uint64_t words = 1 + below(3);
  for (std::uint64_t i = 0; i < words; ++i) {
    if (i > 0) t.push_back(chance(0.1) ? ' ' : '/');
    appendWord(t);
  }
  // The number after the last '-' makes every new target distinct.
  t.push_back('-');
  appendBase36(t, targets_.size());
  t.append(kSuffixes[below(kSuffixes.size())]);
  return t;
}

void DocGenerator::appendAnchor(std::string& out) {
  std::string_view target;
  if (!targets_.empty() && chance(shape_.repeatShare)) {
    target = targets_[below(targets_.size())];
  } else {
    targets_.push_back(newTarget());
    target = targets_.back();
  }
  out.append("<a href=\"").append(target).append("\">");
  appendWord(out);
  out.append("</a> ");
}

bool DocGenerator::next(std::string& out) {
  if (written_ >= shape_.size) return false;
  std::string piece;
  if (!started_) {
    started_ = true;
    piece = kHeader;
  } else if (shape_.density == 0) {
    appendFiller(piece, 4096);
  } else {
    const std::size_t before = targets_.size();
    std::string anchor;
    appendAnchor(anchor);
    // The gap between anchor starts averages `density` bytes, the anchor included.
    const std::uint64_t gap = shape_.density / 2 + below(shape_.density);
    if (gap > anchor.size()) appendFiller(piece, gap - anchor.size());
    piece.append(anchor);
    if (written_ + piece.size() + kFooter.size() > shape_.size && targets_.size() > before) {
      targets_.pop_back();  // the anchor does not fit: its target was never written
    }
  }
  const std::uint64_t left = shape_.size - written_;
  if (piece.size() + kFooter.size() <= left) {
    written_ += piece.size();
    steer(piece);
    out.append(piece);
    return true;
  }
  // Close with ASCII padding and, when it fits, the footer; both are safe to cut anywhere.
  const std::uint64_t footer = std::min<std::uint64_t>(kFooter.size(), left);
  out.append(static_cast<std::size_t>(left - footer), ' ');
  out.append(kFooter.substr(0, static_cast<std::size_t>(footer)));
  written_ = shape_.size;
  return true;
}

std::vector<std::string> DocGenerator::sortedTargets() const {
  std::vector<std::string> sorted = targets_;
  std::sort(sorted.begin(), sorted.end());  // std::string compares bytes as unsigned char
  return sorted;
}

std::string generateDoc(const DocShape& shape, std::vector<std::string>* sortedTargets) {
  DocGenerator gen(shape);
  std::string doc;
  doc.reserve(static_cast<std::size_t>(shape.size));
  while (gen.next(doc)) {
  }
  if (sortedTargets != nullptr) *sortedTargets = gen.sortedTargets();
  return doc;
}

bool parseSize(const std::string& text, std::uint64_t& size) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  std::size_t used = 0;
  const unsigned long long n = std::stoull(text, &used);
  std::uint64_t unit = 1;
  const std::string suffix = text.substr(used);
  if (suffix == "K" || suffix == "KiB") {
    unit = 1ULL << 10;
  } else if (suffix == "M" || suffix == "MiB") {
    unit = 1ULL << 20;
  } else if (suffix == "G" || suffix == "GiB") {
    unit = 1ULL << 30;
  } else if (!suffix.empty()) {
    return false;
  }
  size = n * unit;
  return true;
}

}  // namespace listlinks::bench
