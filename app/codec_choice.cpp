#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app/builtin_codecs.h"
#include "app/codec.h"

namespace listlinks::app {

namespace {

// The names under which ASCII may be reported, matched exactly.
constexpr std::array<std::string_view, 11> kAsciiNames = {
    "ANSI_X3.4-1968", "iso-ir-6", "ANSI_X3.4-1986", "ISO_646.irv:1991", "US-ASCII", "us", "IBM367",
    "cp367",          "csASCII",  "ASCII",          "ISO646-US",
};

std::string keyOf(std::string_view charset) {
  std::string key;
  for (const char c : charset) {
    if (c == '-') continue;
    key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return key;
}

std::unique_ptr<Codec> builtinCodec(const std::string& key) {
  if (key == "UTF8") return makeUtf8Codec();
  if (key == "UTF16") return makeUtf16Codec(ByteOrder::unmarked);
  if (key == "UTF16BE") return makeUtf16Codec(ByteOrder::bigEndian);
  if (key == "UTF16LE") return makeUtf16Codec(ByteOrder::littleEndian);
  if (key == "UTF32") return makeUtf32Codec(ByteOrder::unmarked);
  if (key == "UTF32BE") return makeUtf32Codec(ByteOrder::bigEndian);
  if (key == "UTF32LE") return makeUtf32Codec(ByteOrder::littleEndian);
  return nullptr;
}

// A codec that opens but cannot carry "a" there and back is no codec for our text.
bool carriesLetterA(Codec& codec) {
  std::string bytes;
  if (!codec.encode("a", bytes).ok()) return false;
  std::string text;
  return codec.decode(bytes, true, text).ok() && text == "a";
}

}  // namespace

std::unique_ptr<Codec> chooseCodec(const std::string& charset, ConversionFacility& facility) {
  if (std::unique_ptr<Codec> builtin = builtinCodec(keyOf(charset))) return builtin;
  // The probe leaves its codec mid-stream (a mark written, a state shifted), so the codec that
  // is handed out is a fresh one.
  if (std::unique_ptr<Codec> probe = facility.open(charset); probe && carriesLetterA(*probe)) {
    if (std::unique_ptr<Codec> codec = facility.open(charset)) return codec;
  }
  for (const std::string_view name : kAsciiNames) {
    if (charset == name) return makeAsciiCodec();
  }
  return nullptr;
}

}  // namespace listlinks::app
