// The UTF-16 and UTF-32 codecs in each of their forms, as chooseCodec gives them, against the
// reference decoder and encoder. Any disagreement aborts with both answers.
//
// For every input and form: decoding at once gives the reference's text and first bad unit;
// decoding in pieces gives the same. For a well-formed input, encoding the text with a fresh
// codec of that form gives back, for UTF-16BE/LE and UTF-32BE/LE, the input's bytes; for the
// unmarked UTF-16 and UTF-32, a big-endian byte order mark and then the text's units big-endian
// (the input's own mark, of either order, left out): the input itself when it began with a
// big-endian mark. Encoding the fuzzer's bytes made well-formed UTF-8, at once or in two pieces,
// gives the reference's units, and decoding those gives the text back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/codec.h"
#include "fuzz/codec_checks.h"
#include "tests/reference/documents.h"
#include "tests/reference/reference_codecs.h"
#include "tests/reference/reference_scan.h"

namespace {

using listlinks::app::Codec;
using listlinks::app::CodingError;
using listlinks::app::CodingResult;
using listlinks::fuzz::describe;
using listlinks::fuzz::disagree;
using listlinks::fuzz::hexBytes;
using listlinks::reference::UnitOrder;

// A facility that opens nothing: only the built-in codecs are chosen.
class NoFacility final : public listlinks::app::ConversionFacility {
 public:
  std::unique_ptr<Codec> open(const std::string&) override { return nullptr; }
};

struct Form {
  const char* name;
  std::size_t width;
  UnitOrder order;
};

constexpr Form kForms[] = {
    {"UTF-16", 2, UnitOrder::unmarked},       {"UTF-16BE", 2, UnitOrder::bigEndian},
    {"UTF-16LE", 2, UnitOrder::littleEndian}, {"UTF-32", 4, UnitOrder::unmarked},
    {"UTF-32BE", 4, UnitOrder::bigEndian},    {"UTF-32LE", 4, UnitOrder::littleEndian},
};

std::unique_ptr<Codec> codecFor(const Form& form) {
  NoFacility none;
  std::unique_ptr<Codec> codec = listlinks::app::chooseCodec(form.name, none);
  if (!codec) disagree(std::string("chooseCodec(\"") + form.name + "\")", "", "a codec", "none");
  return codec;
}

// The byte order mark the unmarked forms write, and the units after it.
std::string markedBigEndian(const Form& form, std::u32string_view text) {
  return listlinks::reference::encodeUnicode(U"\uFEFF", form.width, false) +
         listlinks::reference::encodeUnicode(text, form.width, false);
}

// What encoding `text` in `form` must give.
std::string expectedEncoding(const Form& form, std::u32string_view text) {
  if (form.order == UnitOrder::unmarked) return markedBigEndian(form, text);
  return listlinks::reference::encodeUnicode(text, form.width,
                                             form.order == UnitOrder::littleEndian);
}

void checkDecoding(const Form& form, std::span<const std::uint8_t> data, std::string_view bytes) {
  const std::string what = form.name;
  const listlinks::reference::DecodedText reference =
      listlinks::reference::decodeUnicode(bytes, form.width, form.order);
  CodingResult expected;
  if (reference.badOffset) expected = {CodingError::invalidSequence, *reference.badOffset};
  const std::string expectedText = listlinks::reference::encodeUtf8(reference.text);

  listlinks::fuzz::Decoded whole;
  whole.result = codecFor(form)->decode(bytes, true, whole.text);
  if (whole.result.error != expected.error || whole.result.offset != expected.offset ||
      whole.text != expectedText) {
    disagree(what + " decoding disagrees with the reference", bytes,
             describe(expected) + ", text " + hexBytes(expectedText),
             describe(whole.result) + ", text " + hexBytes(whole.text));
  }
  for (const std::size_t count : {1, 3}) {
    const std::vector<std::size_t> cuts = listlinks::fuzz::cutsFrom(data, count);
    const auto codec = codecFor(form);
    listlinks::fuzz::checkStreamingMatches(what, bytes, cuts, whole,
                                           listlinks::fuzz::decodeInPieces(*codec, bytes, cuts));
  }
  if (!expected.ok()) return;

  std::string encoded;
  const CodingResult r = codecFor(form)->encode(whole.text, encoded);
  const std::string wanted = expectedEncoding(form, reference.text);
  if (!r.ok() || encoded != wanted) {
    disagree(what + " decoding then encoding does not give the bytes back", bytes, hexBytes(wanted),
             describe(r) + ", bytes " + hexBytes(encoded));
  }
}

// The largest character boundary of the UTF-8 `text` at or before `at`.
std::size_t boundaryBefore(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

void checkEncoding(const Form& form, std::span<const std::uint8_t> data) {
  const std::string what = form.name;
  const std::string text = listlinks::reference::wellFormedFrom(data);
  const std::u32string codePoints = listlinks::reference::decodeUtf8(text).text;
  const std::string wanted = expectedEncoding(form, codePoints);

  std::string encoded;
  const CodingResult r = codecFor(form)->encode(text, encoded);
  if (!r.ok() || encoded != wanted) {
    disagree(what + " encoding disagrees with the reference", text, hexBytes(wanted),
             describe(r) + ", bytes " + hexBytes(encoded));
  }
  const std::vector<std::size_t> cuts = listlinks::fuzz::cutsFrom(data, 1);
  const std::size_t cut = boundaryBefore(text, cuts.empty() ? 0 : cuts[0] % (text.size() + 1));
  std::string inPieces;
  const auto codec = codecFor(form);
  const CodingResult first = codec->encode(std::string_view(text).substr(0, cut), inPieces);
  const CodingResult second = codec->encode(std::string_view(text).substr(cut), inPieces);
  if (!first.ok() || !second.ok() || inPieces != wanted) {
    disagree(what + " encoding in two pieces, cut at " + std::to_string(cut) +
                 ", differs from encoding at once",
             text, hexBytes(wanted), hexBytes(inPieces));
  }
  std::string back;
  const CodingResult d = codecFor(form)->decode(encoded, true, back);
  if (!d.ok() || back != text) {
    disagree(what + " encoding then decoding does not give the text back", text, hexBytes(text),
             describe(d) + ", text " + hexBytes(back));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Form& form : kForms) {
    checkDecoding(form, {data, size}, bytes);
    checkEncoding(form, {data, size});
  }
  return 0;
}
