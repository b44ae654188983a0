/*
 * Checks the codec from makeAsciiCodec in both directions against tables of hexadecimal cases.
 * Each case goes through a newly made codec in one call, and the tests compare the error, the
 * offset of the refused byte and the output written before it. The same kind of table serves both
 * directions; only the expected error differs, invalidSequence for decoding and unencodable for
 * encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/builtin_codecs.h"
#include "app/codec.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

// The largest std::size_t marks success, so that 0 stays free for a failure at the very first
// byte, as in ByteFF.
constexpr std::size_t kOk = static_cast<std::size_t>(-1);

struct AsciiCase {
  const char* name;
  const char* input;      // hexadecimal pairs
  std::size_t badOffset;  // kOk when the conversion succeeds
  const char* output;     // hexadecimal pairs: all of it, or what comes before the failure
};

void PrintTo(const AsciiCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<AsciiCase>& info) { return info.param.name; }

class AsciiDecodeTest : public testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiDecodeTest, RefusesBytesAbove7F) {
  const AsciiCase& c = GetParam();
  const Decoded d = decodeWhole(*makeAsciiCodec(), hex(c.input));
  EXPECT_EQ(d.error, c.badOffset == kOk ? CodingError::none : CodingError::invalidSequence);
  if (c.badOffset != kOk) {
    EXPECT_EQ(d.offset, c.badOffset);
  }
  // Compared after a failure too, so what precedes the bad byte must be kept: First80 expects 61
  // from 61 80 62.
  EXPECT_EQ(toHex(d.text), toHex(hex(c.output)));
}

const AsciiCase kDecodeCases[] = {
    {"Empty", "", kOk, ""},
    {"WholeRange", "00 0A 0D 20 3C 61 7E 7F", kOk, "00 0A 0D 20 3C 61 7E 7F"},
    {"First80", "61 80 62", 1, "61"},
    {"ByteFF", "FF", 0, ""},
    {"Utf8Bytes", "61 62 C3 A9", 2, "61 62"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AsciiDecodeTest, testing::ValuesIn(kDecodeCases), caseName);

class AsciiEncodeTest : public testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiEncodeTest, RefusesCharactersAbove7F) {
  const AsciiCase& c = GetParam();
  std::string out;
  const CodingResult r = makeAsciiCodec()->encode(hex(c.input), out);
  EXPECT_EQ(r.error, c.badOffset == kOk ? CodingError::none : CodingError::unencodable);
  if (c.badOffset != kOk) {
    EXPECT_EQ(r.offset, c.badOffset);
  }
  EXPECT_EQ(toHex(out), toHex(hex(c.output)));
}

// Offsets count bytes of the UTF-8 input and point at the first byte of the refused character: in
// 61 62 E2 82 AC 63 that is E2, at 2.
const AsciiCase kEncodeCases[] = {
    {"Empty", "", kOk, ""},
    {"WholeRange", "00 0A 20 61 7F", kOk, "00 0A 20 61 7F"},
    {"FirstAbove", "61 C2 80", 1, "61"},
    {"ThreeByteCharacter", "61 62 E2 82 AC 63", 2, "61 62"},
    {"FourByteCharacterFirst", "F0 9F 98 80", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, AsciiEncodeTest, testing::ValuesIn(kEncodeCases), caseName);

}  // namespace
}  // namespace listlinks::app
