/*
 * Checks the codecs opened by systemConversionFacility, with ISO-8859-1 as a single-byte set and
 * EUC-JP as one with sequences of up to three bytes. The tables convert each input in one call, in
 * either direction. The later tests feed one codec piece by piece, send a long text there and
 * back, and reach the facility through chooseCodec. The system must know both character sets for
 * the tests to pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/codec.h"
#include "tests/app/codec_test_support.h"

namespace listlinks::app {
namespace {

constexpr std::size_t kOk = static_cast<std::size_t>(-1);

struct IconvCase {
  const char* name;
  const char* charset;
  const char* input;      // hexadecimal pairs
  std::size_t badOffset;  // kOk when the conversion succeeds
  const char* output;     // hexadecimal pairs: all of it, or what comes before the failure
};

void PrintTo(const IconvCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<IconvCase>& info) { return info.param.name; }

std::unique_ptr<Codec> open(const char* charset) {
  // The facility is not kept here, so the codec has to go on working without it.
  std::unique_ptr<Codec> codec = systemConversionFacility()->open(charset);
  // ASSERT_NE cannot be used in a function that returns a value. This check adds the character set
  // to the report, and the callers repeat it with ASSERT_NE to stop before they use a null codec.
  EXPECT_NE(codec, nullptr) << charset;
  return codec;
}

class IconvDecodeTest : public testing::TestWithParam<IconvCase> {};

TEST_P(IconvDecodeTest, DecodesToUtf8) {
  const IconvCase& c = GetParam();
  const std::unique_ptr<Codec> codec = open(c.charset);
  ASSERT_NE(codec, nullptr);
  const Decoded d = decodeWhole(*codec, hex(c.input));
  EXPECT_EQ(d.error, c.badOffset == kOk ? CodingError::none : CodingError::invalidSequence);
  if (c.badOffset != kOk) {
    EXPECT_EQ(d.offset, c.badOffset);
  }
  EXPECT_EQ(toHex(d.text), toHex(hex(c.output)));
}

// A failure is placed at the start of the bad sequence, not at the byte that spoils it: in 61 C6
// FC A1 41 the 41 cannot follow A1, and the offset is 3, where A1 stands. A sequence cut off by
// the end of the input counts as invalid as well.
const IconvCase kDecodeCases[] = {
    {"Latin1", "ISO-8859-1", "3C 61 E9 FF", kOk, "3C 61 C3 A9 C3 BF"},
    {"Latin1Empty", "ISO-8859-1", "", kOk, ""},
    {"EucJpKanji", "EUC-JP", "61 C6 FC CB DC", kOk, "61 E6 97 A5 E6 9C AC"},
    {"EucJpThreeBytes", "EUC-JP", "8F B0 A1 8E B1", kOk, "E4 B8 82 EF BD B1"},
    {"EucJpBadSecondByte", "EUC-JP", "61 C6 FC A1 41", 3, "61 E6 97 A5"},
    {"EucJpBadLead", "EUC-JP", "61 FF 41", 1, "61"},
    {"EucJpCutAtEnd", "EUC-JP", "61 C6", 1, "61"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IconvDecodeTest, testing::ValuesIn(kDecodeCases), caseName);

class IconvEncodeTest : public testing::TestWithParam<IconvCase> {};

TEST_P(IconvEncodeTest, EncodesFromUtf8) {
  const IconvCase& c = GetParam();
  const std::unique_ptr<Codec> codec = open(c.charset);
  ASSERT_NE(codec, nullptr);
  std::string out;
  const CodingResult r = codec->encode(hex(c.input), out);
  EXPECT_EQ(r.error, c.badOffset == kOk ? CodingError::none : CodingError::unencodable);
  if (c.badOffset != kOk) {
    EXPECT_EQ(r.offset, c.badOffset);
  }
  EXPECT_EQ(toHex(out), toHex(hex(c.output)));
}

// Offsets count UTF-8 bytes: before the euro sign stand 61 (one byte) and C3 A9 (two), so it fails
// at 3. ED A0 80 spells a surrogate, which is not valid UTF-8, and is reported as unencodable too.
const IconvCase kEncodeCases[] = {
    {"Latin1", "ISO-8859-1", "3C 61 C3 A9 C3 BF", kOk, "3C 61 E9 FF"},
    {"Latin1EuroSign", "ISO-8859-1", "61 C3 A9 E2 82 AC 62", 3, "61 E9"},
    {"Latin1Surrogate", "ISO-8859-1", "61 ED A0 80", 1, "61"},
    {"EucJpKanji", "EUC-JP", "61 E6 97 A5 E6 9C AC", kOk, "61 C6 FC CB DC"},
    {"EucJpEmoji", "EUC-JP", "E6 97 A5 F0 9F 98 80", 3, "C6 FC"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IconvEncodeTest, testing::ValuesIn(kEncodeCases), caseName);

TEST(IconvFacility, RefusesAnUnknownCharacterSet) {
  EXPECT_EQ(systemConversionFacility()->open("NO-SUCH-CHARSET-X"), nullptr);
}

TEST(IconvFacility, HoldsASequenceSplitAcrossPieces) {
  const std::unique_ptr<Codec> codec = open("EUC-JP");
  ASSERT_NE(codec, nullptr);
  std::string text;
  // C6 opens a two-byte character. As this is not the last piece, the codec holds it and reports
  // success, with only 61 written.
  ASSERT_TRUE(codec->decode(hex("61 C6"), false, text).ok());
  EXPECT_EQ(toHex(text), "61");
  // FC completes the held C6 to E6 97 A5, and 8F opens a three-byte character that B0 A1 finishes
  // in the next call.
  ASSERT_TRUE(codec->decode(hex("FC 8F"), false, text).ok());
  ASSERT_TRUE(codec->decode(hex("B0 A1"), true, text).ok());
  EXPECT_EQ(toHex(text), "61 E6 97 A5 E4 B8 82");
}

TEST(IconvFacility, CutSequenceFailsAtTheEnd) {
  const std::unique_ptr<Codec> codec = open("EUC-JP");
  ASSERT_NE(codec, nullptr);
  std::string text;
  ASSERT_TRUE(codec->decode(hex("61 8F"), false, text).ok());
  const CodingResult r = codec->decode(hex("B0"), true, text);
  EXPECT_EQ(r.error, CodingError::invalidSequence);
  // The sequence began with 8F in the previous call, which an offset into this piece cannot
  // express, so the failure is placed at the piece's start.
  EXPECT_EQ(r.offset, 0u);
  EXPECT_EQ(toHex(text), "61");
}

TEST(IconvFacility, LongInputPassesThroughManyBuffers) {
  const std::unique_ptr<Codec> codec = open("ISO-8859-1");
  ASSERT_NE(codec, nullptr);
  std::string bytes;
  std::string want;
  // Each round adds two bytes of input and three of UTF-8, so 200000 bytes become 300000 and the
  // output outgrows the input.
  for (int i = 0; i < 100000; ++i) {
    bytes += hex("61 E9");
    want += hex("61 C3 A9");
  }
  std::string text;
  ASSERT_TRUE(codec->decode(bytes, true, text).ok());
  // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of bytes.
  EXPECT_TRUE(text == want);
  std::string back;
  // The codec that has just decoded now encodes, so one direction must not disturb the other.
  ASSERT_TRUE(codec->encode(text, back).ok());
  EXPECT_TRUE(back == bytes);
}

TEST(IconvFacility, ChosenForACharacterSetGlibcKnows) {
  const auto facility = systemConversionFacility();
  const std::unique_ptr<Codec> codec = chooseCodec("ISO-8859-1", *facility);
  ASSERT_NE(codec, nullptr);
  std::string text;
  ASSERT_TRUE(codec->decode(hex("E9"), true, text).ok());
  EXPECT_EQ(toHex(text), "C3 A9");
  // The name is neither Unicode nor one of the ASCII names, so the facility's refusal leaves no
  // codec to choose.
  EXPECT_EQ(chooseCodec("NO-SUCH-CHARSET-X", *facility), nullptr);
}

}  // namespace
}  // namespace listlinks::app
