// The UTF-8 validators, utf8CompleteLength and the UTF-8 codec against the reference decoder and
// against the C library's iconv (UTF-8 to UTF-32LE). Any disagreement aborts with both answers.
//
// iconv must agree on accept or reject and on the offset of the first bad byte for every input.
// It also tells a sequence cut off by the end (EINVAL) from an ill-formed one (EILSEQ); that is
// compared too, except where glibc still follows the old definition of UTF-8 with sequences of up
// to six bytes: at the end of the input it calls "incomplete" a lead byte E0..FD followed only by
// continuation bytes, fewer than that old definition wants, even when the Standard already makes
// the sequence ill-formed (E0 80..9F, ED A0..BF, F0 80..8F, F4 90..BF, and F5..FD with anything).
// There the reference's verdict, ill-formed, is the one checked.

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "app/utf8_sequence.h"
#include "fuzz/codec_checks.h"
#include "tests/reference/reference_codecs.h"
#include "tests/reference/reference_scan.h"

namespace {

using listlinks::app::CodingError;
using listlinks::app::CodingResult;
using listlinks::fuzz::describe;
using listlinks::fuzz::disagree;

CodingResult expectedResult(const listlinks::reference::DecodedText& reference) {
  if (!reference.badOffset) return {};
  return {CodingError::invalidSequence, *reference.badOffset};
}

bool same(const CodingResult& a, const CodingResult& b) {
  return a.error == b.error && a.offset == b.offset;
}

void checkValidators(std::string_view bytes, const CodingResult& expected) {
  struct Named {
    const char* name;
    CodingResult (*validate)(std::string_view) noexcept;
  };
  std::vector<Named> validators = {
      {"validateUtf8", listlinks::app::validateUtf8},
      {"validateUtf8Scalar", listlinks::app::validateUtf8Scalar},
      {"validateUtf8Portable", listlinks::app::validateUtf8Portable},
  };
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    validators.push_back({"validateUtf8Avx2", listlinks::app::validateUtf8Avx2});
  }
#endif
  for (const Named& v : validators) {
    const CodingResult got = v.validate(bytes);
    if (!same(got, expected)) {
      disagree(std::string(v.name) + " disagrees with the reference", bytes, describe(expected),
               describe(got));
    }
  }
}

// What glibc says of a cut-off sequence that the Standard already makes ill-formed.
bool incompleteToGlibcOnly(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t oldLength = lead >= 0xFC   ? 6
                                : lead >= 0xF8 ? 5
                                : lead >= 0xF0 ? 4
                                : lead >= 0xE0 ? 3
                                               : 0;
  if (lead > 0xFD || rest.size() >= oldLength) return false;
  for (const char c : rest.substr(1)) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) return false;
  }
  return true;
}

void checkIconv(std::string_view bytes, const CodingResult& expected) {
  static const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) disagree("iconv_open UTF-8 to UTF-32LE", "", "", "");
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(4 * bytes.size() + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  const int errnum = errno;
  CodingResult got;
  std::string kind = "ok";
  if (r == static_cast<std::size_t>(-1)) {
    got = {CodingError::invalidSequence, static_cast<std::size_t>(in - bytes.data())};
    kind = errnum == EILSEQ   ? "EILSEQ"
           : errnum == EINVAL ? "EINVAL"
                              : "errno " + std::to_string(errnum);
    if (errnum != EILSEQ && errnum != EINVAL)
      disagree("iconv failed otherwise", bytes, describe(expected), kind);
  }
  if (!same(got, expected)) {
    disagree("iconv disagrees with the reference", bytes, describe(expected),
             describe(got) + " (" + kind + ")");
  }
  if (got.ok()) return;
  const std::string_view rest = bytes.substr(got.offset);
  const bool cutOff = listlinks::reference::isCutOffUtf8(rest);
  const bool incomplete = errnum == EINVAL;
  if (cutOff != incomplete && !(incomplete && incompleteToGlibcOnly(rest))) {
    disagree("iconv disagrees on a cut-off sequence", bytes,
             cutOff ? "cut off by the end (EINVAL)" : "ill-formed (EILSEQ)", kind);
  }
}

// utf8CompleteLength stops before a sequence cut off by the end and nowhere else.
void checkCompleteLength(std::string_view bytes,
                         const listlinks::reference::DecodedText& reference) {
  const std::size_t length = listlinks::app::utf8CompleteLength(bytes);
  std::size_t expected = bytes.size();
  if (reference.badOffset &&
      listlinks::reference::isCutOffUtf8(bytes.substr(*reference.badOffset))) {
    expected = *reference.badOffset;
  }
  // Past the first ill-formed sequence only the bound holds: the tail is never validated alone.
  const bool wellFormedUpToCut = !reference.badOffset || expected == *reference.badOffset;
  if ((wellFormedUpToCut && length != expected) || length > bytes.size() ||
      bytes.size() - length > 3) {
    disagree("utf8CompleteLength", bytes, std::to_string(expected), std::to_string(length));
  }
}

void checkCodec(std::span<const std::uint8_t> data, std::string_view bytes,
                const CodingResult& expected) {
  listlinks::fuzz::Decoded whole;
  whole.result = listlinks::app::makeUtf8Codec()->decode(bytes, true, whole.text);
  const std::string expectedText(bytes.substr(0, expected.ok() ? bytes.size() : expected.offset));
  if (!same(whole.result, expected) || whole.text != expectedText) {
    disagree("the UTF-8 codec disagrees with the reference", bytes, describe(expected),
             describe(whole.result));
  }
  for (const std::size_t count : {1, 3}) {
    const std::vector<std::size_t> cuts = listlinks::fuzz::cutsFrom(data, count);
    const auto codec = listlinks::app::makeUtf8Codec();
    listlinks::fuzz::checkStreamingMatches("UTF-8", bytes, cuts, whole,
                                           listlinks::fuzz::decodeInPieces(*codec, bytes, cuts));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const listlinks::reference::DecodedText reference = listlinks::reference::decodeUtf8(bytes);
  const CodingResult expected = expectedResult(reference);
  checkValidators(bytes, expected);
  checkIconv(bytes, expected);
  checkCompleteLength(bytes, reference);
  checkCodec({data, size}, bytes, expected);
  return 0;
}
