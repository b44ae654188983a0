/*
 * Converts between ASCII and UTF-8, which coincide for bytes up to 7F. Both directions therefore
 * copy the input up to the first higher byte and report that byte's offset as the failure.
 */
#include <memory>

#include "app/builtin_codecs.h"

namespace listlinks::app {

namespace {

std::size_t firstNonAscii(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) > 0x7F) return i;
  }
  return s.size();
}

class AsciiCodec final : public Codec {
 public:
  // Each character is one byte, so nothing is held between calls and the end-of-input flag makes
  // no difference.
  CodingResult decode(std::string_view bytes, bool, std::string& text) override {
    const std::size_t bad = firstNonAscii(bytes);
    text.append(bytes.substr(0, bad));
    if (bad != bytes.size()) return {CodingError::invalidSequence, bad};
    return {};
  }

  // In UTF-8 every character above U+007F begins with a byte above 7F.
  CodingResult encode(std::string_view text, std::string& out) override {
    const std::size_t bad = firstNonAscii(text);
    out.append(text.substr(0, bad));
    if (bad != text.size()) return {CodingError::unencodable, bad};
    return {};
  }
};

}  // namespace

std::unique_ptr<Codec> makeAsciiCodec() { return std::make_unique<AsciiCodec>(); }

}  // namespace listlinks::app
